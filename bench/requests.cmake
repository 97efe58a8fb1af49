# A one-shot request's round trip on loopback against a bare HTTP POST of the same body.
kalvex_add_bench(bench_requests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RequestsBench.cpp
  LIBS server test_double)

# The stream's parse and dispatch against the JSON parser alone.
kalvex_add_bench(bench_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StreamBench.cpp
  LIBS server test_double)

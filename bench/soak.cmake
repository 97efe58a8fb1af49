# 1,000 scripted reconnect cycles against the double: what stays behind, and the resident memory before and after.
kalvex_add_bench(bench_soak
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoakBench.cpp
  LIBS server test_soak)

# The albums master of a 10,000-album library: cold load and warm start against their baselines, and its resident size.
kalvex_add_bench(bench_lists
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ListsBench.cpp
  LIBS browse_models test_double)

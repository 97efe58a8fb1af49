# The Albums tab over a 10,000-album master: the first paint from its cache, and scrolling it top to bottom.
kalvex_add_bench(bench_browse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowseBench.cpp
  LIBS browse app_resources Qt6::Widgets)

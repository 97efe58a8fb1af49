# The cover memory cache: what arriving covers hold in memory, and a lookup of a cached cover.
kalvex_add_bench(bench_covers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CoversBench.cpp
  LIBS browse_models app_resources Qt6::Gui)

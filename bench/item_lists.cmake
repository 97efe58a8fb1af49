# A plug-in item menu of 5,000 items loaded to the complete state and sectioned, against its pages fetched alone.
kalvex_add_bench(bench_item_lists
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ItemListsBench.cpp
  LIBS browse_models test_double)

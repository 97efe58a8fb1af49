# The widget layer: scrolling a long table and the first paint of a list screen, offscreen.
kalvex_add_bench(bench_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_table.cpp
  LIBS platform_ui app_resources Qt6::Widgets)

# Menus: a complete main menu (registry and tab rebuild) and a pushed change, against parsing them alone.
kalvex_add_bench(bench_menus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MenusBench.cpp
  LIBS menus app_shell app_resources Qt6::Widgets)

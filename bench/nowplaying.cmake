# Now Playing: a status push applied to the shown screen, and scrolling a long playlist page.
kalvex_add_bench(bench_nowplaying
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/NowPlayingBench.cpp
  LIBS nowplaying app_resources Qt6::Widgets)

# The built-in player through its streamer against its decoder libraries alone,
# and the time from a stream's start to its first buffer.
pkg_check_modules(BENCH_FLAC REQUIRED IMPORTED_TARGET flac)
kalvex_add_bench(bench_player
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayerBench.cpp ${CMAKE_SOURCE_DIR}/tests/player/PcmChecks.cpp
  LIBS player test_double test_media PkgConfig::BENCH_FLAC)
target_include_directories(bench_player PRIVATE ${CMAKE_SOURCE_DIR}/tests/player)

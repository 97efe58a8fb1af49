# The list models' page digestion under libFuzzer: the list sources are built
# instrumented; the seed corpus is fuzz/corpus/lists.
file(GLOB list_model_sources ${CMAKE_SOURCE_DIR}/src/browse/models/*.cpp)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-i18n icu-uc)
kalvex_add_fuzzer(fuzz_lists
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ListPageFuzzEntry.cpp ${list_model_sources}
  LIBS server platform_core PkgConfig::ICU Qt6::Core Qt6::Gui)
target_include_directories(fuzz_lists PRIVATE ${CMAKE_SOURCE_DIR}/src/browse/models)

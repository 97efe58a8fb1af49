# Menu pages and pushed main menus under libFuzzer; the seed corpus is fuzz/corpus/menu.
kalvex_add_fuzzer(fuzz_menu SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MenuFuzzEntry.cpp LIBS menus_models)

# Menu pages and pushed main menus under libFuzzer: the menu models are built
# instrumented; the seed corpus is fuzz/corpus/menu.
file(GLOB menu_model_sources ${CMAKE_SOURCE_DIR}/src/menus/models/*.cpp)
kalvex_add_fuzzer(fuzz_menu
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MenuFuzzEntry.cpp ${menu_model_sources}
  LIBS browse_models server platform_core Qt6::Core)
target_include_directories(fuzz_menu PRIVATE ${CMAKE_SOURCE_DIR}/src/menus/models)

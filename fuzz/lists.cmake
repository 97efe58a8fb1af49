# The list models' page digestion under libFuzzer; the seed corpus is fuzz/corpus/lists.
kalvex_add_fuzzer(fuzz_lists SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ListPageFuzzEntry.cpp LIBS browse_models)

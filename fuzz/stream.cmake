# The stream parser under libFuzzer; the seed corpus is fuzz/corpus/stream.
kalvex_add_fuzzer(fuzz_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StreamFuzzEntry.cpp LIBS server)

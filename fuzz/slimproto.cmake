# The second SlimProto client's frame reader and decoders under libFuzzer;
# the seed corpus is fuzz/corpus/slimproto.
kalvex_add_fuzzer(fuzz_slimproto SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SlimProtoFuzzEntry.cpp LIBS player)

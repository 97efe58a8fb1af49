# The second SlimProto client's frame reader and decoders under libFuzzer;
# the seed corpus is fuzz/corpus/slimproto.
kalvex_add_fuzzer(fuzz_slimproto
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SlimProtoFuzzEntry.cpp
    ${CMAKE_SOURCE_DIR}/src/player/ZVSlimProtoCodec.cpp
    ${CMAKE_SOURCE_DIR}/src/player/ZVSlimProtoFrameReader.cpp
    ${CMAKE_SOURCE_DIR}/src/server/DataSlimProto.cpp
    ${CMAKE_SOURCE_DIR}/src/server/DictionaryZorvo.cpp
  LIBS platform_core Qt6::Core)
target_include_directories(fuzz_slimproto PRIVATE ${CMAKE_SOURCE_DIR}/src/player ${CMAKE_SOURCE_DIR}/src/server)

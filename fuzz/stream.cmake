# The stream parser under libFuzzer: the parser's own sources are built
# instrumented; the seed corpus is fuzz/corpus/stream.
kalvex_add_fuzzer(fuzz_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StreamFuzzEntry.cpp
    ${CMAKE_SOURCE_DIR}/src/server/StreamParser.cpp
    ${CMAKE_SOURCE_DIR}/src/server/DictionaryZorvo.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/net/HttpMessage.cpp
  LIBS platform_core Qt6::Core)
target_include_directories(fuzz_stream PRIVATE ${CMAKE_SOURCE_DIR}/src/server ${CMAKE_SOURCE_DIR}/src/platform/net)

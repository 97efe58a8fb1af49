# The HTTP header parser, the JSON reader and the property-list reader under
# libFuzzer, each built from its own sources (instrumented); their seed
# corpora are fuzz/corpus/http_header, json and plist.
kalvex_add_fuzzer(fuzz_http_header
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpHeaderFuzzEntry.cpp ${CMAKE_SOURCE_DIR}/src/platform/net/HttpMessage.cpp
  LIBS Qt6::Core)
target_include_directories(fuzz_http_header PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/net)

kalvex_add_fuzzer(fuzz_json
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonFuzzEntry.cpp ${CMAKE_SOURCE_DIR}/src/platform/core/Json.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Value.cpp
  LIBS Qt6::Core)
target_include_directories(fuzz_json PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/core)

kalvex_add_fuzzer(fuzz_plist
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PropertyListFuzzEntry.cpp ${CMAKE_SOURCE_DIR}/src/platform/core/PropertyList.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/core/Value.cpp ${CMAKE_SOURCE_DIR}/src/platform/core/Json.cpp
  LIBS Qt6::Core PkgConfig::PLIST)
target_include_directories(fuzz_plist PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/core)

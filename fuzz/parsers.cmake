# The HTTP header parser, the JSON reader and the property-list reader under
# libFuzzer; their seed corpora are fuzz/corpus/http_header, json and plist.
kalvex_add_fuzzer(fuzz_http_header SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/HttpHeaderFuzzEntry.cpp LIBS platform_net)
kalvex_add_fuzzer(fuzz_json SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/JsonFuzzEntry.cpp LIBS platform_core)
kalvex_add_fuzzer(fuzz_plist SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PropertyListFuzzEntry.cpp LIBS platform_core)

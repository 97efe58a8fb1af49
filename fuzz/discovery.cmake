# Discovery replies and UDAP packets under libFuzzer: their readers are built
# instrumented; the seed corpora are fuzz/corpus/discovery and fuzz/corpus/udap.
foreach(area Discovery Udap)
  string(TOLOWER ${area} name)
  kalvex_add_fuzzer(fuzz_${name}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${area}FuzzEntry.cpp
      ${CMAKE_SOURCE_DIR}/src/server/${area}Packet.cpp
      ${CMAKE_SOURCE_DIR}/src/server/DataSlimProto.cpp
      ${CMAKE_SOURCE_DIR}/src/server/DictionaryZorvo.cpp
    LIBS platform_core Qt6::Core)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/server)
endforeach()

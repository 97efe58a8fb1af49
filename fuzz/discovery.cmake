# Discovery replies and UDAP packets under libFuzzer; the seed corpora are
# fuzz/corpus/discovery and fuzz/corpus/udap.
foreach(area Discovery Udap)
  string(TOLOWER ${area} name)
  kalvex_add_fuzzer(fuzz_${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${area}FuzzEntry.cpp LIBS server)
endforeach()

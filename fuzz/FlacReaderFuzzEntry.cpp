// Fuzzing entry of the FLAC reader: the first byte chooses how the stream is
// cut into reads, the rest is the stream's body.
#include "FlacReader.h"
#include "ReaderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReader<FlacReader>(data, size); }

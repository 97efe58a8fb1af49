// Fuzzing entry of the Ogg Vorbis reader: the first byte chooses how the
// stream is cut into reads, the rest is the stream's body.
#include "OGGReader.h"
#include "ReaderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzReader<OGGReader>(data, size); }

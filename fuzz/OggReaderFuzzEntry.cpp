// Fuzzing entry of the Ogg Vorbis reader: the first byte chooses how the
// stream is cut into reads, the rest is the stream's body.
#include "FuzzInput.h"
#include "OGGReader.h"
#include "ReaderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    if (size == 0)
        return 0;
    SlicedStream stream(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), qsizetype(FuzzInput::sliceSize(data, size)));
    OGGReader reader;
    CheckingFeed feed;
    feed.drive(reader, stream);
    return 0;
}

// Fuzzing entry of the local player's server frames: the first byte chooses
// how the rest is cut into frames' bodies by their length fields; each frame
// is read as the client reads it (opcode, "strm" fields, the reader choice).
#include "FuzzInput.h"
#include "PacketUtilities.h"
#include "ReaderChoice.h"
#include "SlimProtoPackets.h"
#include "StreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype at = 0;
    while (at + 2 <= bytes.size()) {
        const qsizetype length = PacketUtilities::unpackN2(bytes, int(at));
        at += 2;
        const QByteArray frame = bytes.mid(at, length);
        at += length;
        const std::optional<QByteArray> op = SlimProtoPackets::opcode(frame);
        if (!op || *op != "strm")
            continue;
        QString why;
        if (const auto strm = SlimProtoPackets::parseStrm(frame, &why)) {
            if (strm->request.size() > SlimProtoPackets::kMaxRequest)
                std::abort();
            if (strm->command == 's')
                ReaderChoice::forStrmFrame(strm->frame);
        }
    }
    return 0;
}

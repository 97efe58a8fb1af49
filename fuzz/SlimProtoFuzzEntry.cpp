// Fuzzing entry of the second SlimProto client's frame reader and decoders:
// the first byte chooses how the rest is cut into reads (0: all at once),
// the rest is what the server sent.
#include "FuzzInput.h"
#include "ZVSlimProtoCodec.h"
#include "ZVSlimProtoFrameReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    if (size == 0)
        return 0;
    const auto slice = qint64(FuzzInput::sliceSize(data, size));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ZVSlimProtoFrameReader frames;
    uint64_t touched = 0;
    for (qsizetype at = 0; at < bytes.size(); at += slice) {
        QByteArray arrived = bytes.mid(at, slice);
        frames.read(
            [&](qint64 max) {
                const QByteArray b = arrived.left(max);
                arrived.remove(0, b.size());
                return b;
            },
            [&](const QByteArray& frame) {
                const ZVSlimProtoCodec::Decoded d = ZVSlimProtoCodec::decode(frame);
                if (d.outcome == ZVSlimProtoCodec::Outcome::Done) {
                    // What the handlers read of every packet.
                    for (const auto& [key, value] : d.packet.entries())
                        touched += uint64_t(key.size() + value.toString().size());
                }
                return true;
            });
    }
    static volatile uint64_t sink = 0;
    sink = sink + touched;
    return 0;
}

// Fuzzing entry of the discovery reply: every datagram a server (or anyone on
// the network) may send to the discoverer's socket.
#include "DiscoveryPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    QString reason;
    const auto reply = DiscoveryPacket::parseReply(datagram, &reason);
    // What the discoverer makes of a reply: the address text and the name.
    if (reply && reply->port == 0)
        __builtin_trap();
    volatile qsizetype touched = reply ? reply->name.size() : reason.size();
    (void)touched;
    return 0;
}

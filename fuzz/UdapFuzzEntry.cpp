// Fuzzing entry of UDAP packets: every datagram that may reach the agent's
// socket, read as the agent reads it.
#include "DictionaryZorvo.h"
#include "FuzzInput.h"
#include "UdapPacket.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    const QByteArray packet(reinterpret_cast<const char*>(data), qsizetype(size));
    const Dict d = UdapPacket::parse(packet);
    // What the agent reads of an answer.
    uint64_t touched = uint64_t(stringForKey(d, QStringLiteral("source")).size());
    touched += uint64_t(intForKey(d, QStringLiteral("seqno")) + intForKey(d, QStringLiteral("udapFlag")));
    touched += uint64_t(stringForKey(d, QStringLiteral("uuid")).size());
    for (const Dict& part : {dictionaryForKey(d, QStringLiteral("ucp")), dictionaryForKey(d, QStringLiteral("data"))}) {
        if (part.isNull())
            continue;
        for (const auto& [key, value] : part.entries())
            touched += uint64_t(key.size() + value.toString().size());
    }
    volatile uint64_t sink = touched;
    (void)sink;
    return 0;
}

#include "ZVSPDecode.h"
#include "ZVSPStream.h"

#include "Log.h"

#include <utility>

void ZVSPDecodeStandIn::once()
{
    if (std::exchange(logged_, true))
        return;
    Log::line(QStringLiteral("ZVSPDecode: no decoder in this system; its calls do nothing"));
}

void ZVSPStreamStandIn::once()
{
    if (std::exchange(logged_, true))
        return;
    Log::line(QStringLiteral("ZVSPStream: no stream buffer in this system; nothing is opened"));
}

#include "ZVNewMusic.h"

#include "DictionaryZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVServer.h"

#include <algorithm>

void ZVNewMusic::setIncrements(ZVCometdLoader& loader) const
{
    const ZVServer* server = ZVServer::currentServer();
    loader.setStartIncrement(server ? server->browseagelimit() : 0, ZVCometdLoader::kOnlyFirstPage);
}

void ZVNewMusic::popList(const Dict& data)
{
    setFailedBefore(false);
    const List page = data.value(loopIdentifier()).toList();
    int dropped = 0;
    const List kept = itemsWithId(page, dropped, QStringLiteral("new albums"));
    // Never fewer than the albums received, whatever "count" says.
    const int total = int(std::clamp<int64_t>(intForKey(data, QStringLiteral("count")) - dropped, kept.size(), INT32_MAX));

    if (keptOrStartedOver(total))
        return;
    appendItems(kept);
    setState(total > count() ? Partial : Complete);
    // The server's newest-first order stands: sections at once, no sort.
    indexMake();
    tellTarget();
    removeRunningTask();
}

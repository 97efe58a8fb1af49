#include "ZVNewMusic.h"

#include "DictionaryZorvo.h"
#include "Log.h"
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
    const List kept = itemsWithId(page, dropped);
    if (dropped)
        Log::line(QStringLiteral("%1 new albums without an id dropped").arg(dropped));
    // Never fewer than the albums received, whatever "count" says.
    const int total = int(std::clamp<int64_t>(intForKey(data, QStringLiteral("count")) - dropped, kept.size(), INT32_MAX));

    if (newRequest() && count() > 0) {
        if (total == count()) {
            keep();
            return;
        }
        clearList(false);
    }
    setNumentries(total);
    setNewRequest(false);
    appendItems(kept);
    setState(total > count() ? Partial : Complete);
    // The server's newest-first order stands: sections at once, no sort.
    indexMake();
    tellTarget();
    removeRunningTask();
}

/*
 * Loads a playlist's tracks page by page and corrects the server's count by the tracks dropped for
 * lack of an id.
 */
#include "ZVPlaylistTracks.h"

#include "DictionaryZorvo.h"

#include <algorithm>

Dict ZVPlaylistTracks::cmdLoadDict() const
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("playlists"), QStringLiteral("tracks")}},
                {QStringLiteral("params"), Dict{{QStringLiteral("tags"), QStringLiteral("altesd")}}}};
}

void ZVPlaylistTracks::popList(const Dict& data)
{
    setFailedBefore(false);
    const List page = data.value(loopIdentifier()).toList();
    if (newRequest())
        droppedInLoad_ = 0;
    int dropped = 0;
    const List kept = itemsWithId(page, dropped, QStringLiteral("playlist tracks"));
    droppedInLoad_ += dropped;
    // Drops add up over the pages of one load: a "count" of 250 with 2 dropped, then 1 more, gives
    // 248, then 247.
    const int total = int(std::clamp<int64_t>(intForKey(data, QStringLiteral("count")) - droppedInLoad_, 0, INT32_MAX));

    if (keptOrStartedOver(total))
        return;
    if (failsWithoutItems(data, page, total))
        return;
    appendItems(kept);
    if (count() >= total) {
        // The held count replaces the total, which may be smaller.
        setNumentries(count());
        setState(Complete);
        removeRunningTask();
    } else {
        setState(Partial);
    }
    sortList();
}

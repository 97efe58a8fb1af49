/*
 * Loads a light list of albums in server order and leaves the full items to the albums master, so
 * each row is resolved by two lookups: row to id here, then id to item there. The class side
 * listens for its own master's completion and passes it on to the albums class side.
 */
#include "ZVSortedAlbums.h"

#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

ZVSortedAlbumsClass::ZVSortedAlbumsClass() : ZVListClass(QStringLiteral("ZVCacheSortedAlbums")) {}

void ZVSortedAlbumsClass::announceListComplete(ZVBaseList*)
{
    if (ZVAlbums* albums = ZVAlbums::masterList())
        ZVAlbums::classSide().announceListComplete(albums);
}

ZVSortedAlbumsClass& ZVSortedAlbums::classSide()
{
    static auto* side = new ZVSortedAlbumsClass();
    return *side;
}

ZVSortedAlbums* ZVSortedAlbums::masterList() { return static_cast<ZVSortedAlbums*>(classSide().masterList()); }

ZVSortedAlbums* ZVSortedAlbums::sortedAlbumsMaster()
{
    ZVSortedAlbumsClass& side = classSide();
    if (ZVSortedAlbums* master = masterList())
        return master;
    // Registered before the master is made, so a completion that comes during its creation is
    // heard too.
    side.registerMasterNotifier(&side, ListEvent::ListComplete);
    return createMaster<ZVSortedAlbums>(side, kCacheBit, SortFlag::ArtistYearAlbum, 750);
}

uint32_t ZVSortedAlbums::cacheInfo() const { return classSide().isMaster(this) ? kCacheBit : 0; }

Dict ZVSortedAlbums::cmdLoadDict() const
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("albums")}},
                {QStringLiteral("params"), Dict{{QStringLiteral("sort"), sortOrderFor(SortFlag::ArtistYearAlbum).sortKey}, {QStringLiteral("tags"), QStringLiteral("s")}}}};
}

void ZVSortedAlbums::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 1000); }

Dict ZVSortedAlbums::entryForRow(int row) const
{
    const Dict held = ZVBaseList::entryForRow(row);
    const ZVAlbums* albums = ZVAlbums::masterList();
    // A row without an entry and a missing albums master both give the null item, so callers must
    // expect one.
    if (held.isNull() || !albums)
        return Dict::null();
    return albums->entryForID(held.value(QStringLiteral("id")));
}

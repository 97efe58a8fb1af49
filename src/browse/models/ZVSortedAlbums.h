// ZVSortedAlbums: the albums in the server's artist, year, album order for
// the sorted-albums screen. It holds only what the server sends with the
// tag "s" (ids and text keys) and answers each row with the albums master's
// full item of that id. Its class side keeps its own master, registry and
// cache file ("ZVCacheSortedAlbums", cache bit 32).
#pragma once

#include "ZVAlbums.h"

class ZVSortedAlbumsClass final : public ZVListClass {
    Q_OBJECT
public:
    ZVSortedAlbumsClass();
    // The sorted master is complete: the albums master's lookups and first covers follow.
    void announceListComplete(ZVBaseList* master) override;
};

class ZVSortedAlbums : public ZVAlbums {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCacheBit = 32;

    static ZVSortedAlbumsClass& classSide();
    // The master, made on first call.
    static ZVSortedAlbums* sortedAlbumsMaster();
    static ZVSortedAlbums* masterList();
    static void releaseMaster() { classSide().releaseMaster(); }
    static bool storeList() { return classSide().storeList(); }

    uint32_t cacheInfo() const override;
    ZVListClass& listClass() const override { return classSide(); }
    // The albums master's item for the id the row holds; none when the master lacks it.
    Dict entryForRow(int row) const override;

protected:
    ZVSortedAlbums() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
};

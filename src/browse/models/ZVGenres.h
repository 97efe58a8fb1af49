// ZVGenres: the list model of the library's genres. Its class side keeps the
// genres master (shared by the Genres screens, cached in "ZVCacheGenres",
// cache bit 4) and its registry.
#pragma once

#include "ZVBaseList.h"

class ZVGenres : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCacheBit = 4;

    static ZVListClass& classSide();
    // The master, made on first call.
    static ZVGenres* genresMaster();
    static ZVGenres* masterList();
    static void releaseMaster() { classSide().releaseMaster(); }
    static bool storeList() { return classSide().storeList(); }

    uint32_t cacheInfo() const override;
    ZVListClass& listClass() const override { return classSide(); }

protected:
    ZVGenres() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("genres_loop"); }
};

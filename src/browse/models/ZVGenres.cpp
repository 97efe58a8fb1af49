/*
 * Supplies what sets genres apart from other lists: their class side, the command that loads them
 * and their load increments.
 */
#include "ZVGenres.h"

#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

ZVListClass& ZVGenres::classSide()
{
    // Never deleted, so references to it hold even while other statics are destroyed at exit.
    static auto* side = new ZVListClass(QStringLiteral("ZVCacheGenres"));
    return *side;
}

ZVGenres* ZVGenres::masterList() { return static_cast<ZVGenres*>(classSide().masterList()); }

ZVGenres* ZVGenres::genresMaster()
{
    if (ZVGenres* master = masterList())
        return master;
    return createMaster<ZVGenres>(classSide(), kCacheBit, SortFlag::Genre, 100);
}

// Only the master reports the bit; other lists of genres report 0.
uint32_t ZVGenres::cacheInfo() const { return classSide().isMaster(this) ? kCacheBit : 0; }

Dict ZVGenres::cmdLoadDict() const
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("genres")}}, {QStringLiteral("params"), Dict{{QStringLiteral("tags"), QStringLiteral("s")}}}};
}

void ZVGenres::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 500); }

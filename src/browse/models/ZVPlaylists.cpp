/*
 * Requests the saved playlists and shares one master list, made on first demand.
 */
#include "ZVPlaylists.h"

#include "AppDelegate.h"
#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

ZVListClass& ZVPlaylists::classSide()
{
    // Never deleted, so the reference stays valid until the process ends.
    static auto* side = new ZVListClass(QStringLiteral("ZVCachePlaylists"));
    return *side;
}

// The cast requires that only ZVPlaylists objects become this class side's master.
ZVPlaylists* ZVPlaylists::masterList() { return static_cast<ZVPlaylists*>(classSide().masterList()); }

ZVPlaylists* ZVPlaylists::playlistsMaster()
{
    if (ZVPlaylists* master = masterList())
        return master;
    // Read only when a master is made; an existing one is returned above regardless.
    const bool readCache = AppDelegate::shared().boolAppStateForKey(QStringLiteral("cachePlaylists"));
    return createMaster<ZVPlaylists>(classSide(), kCacheBit, SortFlag::Playlist, 100, readCache);
}

uint32_t ZVPlaylists::cacheInfo() const { return classSide().isMaster(this) ? kCacheBit : 0; }

Dict ZVPlaylists::cmdLoadDict() const { return Dict{{QStringLiteral("cmd"), List{QStringLiteral("playlists")}}, {QStringLiteral("params"), Dict()}}; }

void ZVPlaylists::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 300); }

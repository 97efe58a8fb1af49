// ZVPlaylists: the list model of the server's saved playlists. Its class
// side keeps the playlists master (shared by the Playlists screens, cache
// "ZVCachePlaylists", cache bit 8), which is read from its cache only where
// the state's "cachePlaylists" asks for it.
#pragma once

#include "ZVBaseList.h"

class ZVPlaylists : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCacheBit = 8;

    static ZVListClass& classSide();
    static ZVPlaylists* playlistsMaster();
    static ZVPlaylists* masterList();
    static void releaseMaster() { classSide().releaseMaster(); }
    static bool storeList() { return classSide().storeList(); }

    uint32_t cacheInfo() const override;
    ZVListClass& listClass() const override { return classSide(); }

protected:
    ZVPlaylists() = default;
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override { return QStringLiteral("playlists_loop"); }
};

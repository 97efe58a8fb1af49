// ZVNewMusic: the newest albums of the current server, for the New Music
// screen: one page of the server's "new" order, as many albums as the
// server's "browseagelimit" names, kept in that order and cut into numbered
// sections. Albums without "id" are dropped and not counted.
#pragma once

#include "ZVAlbums.h"

class ZVNewMusic : public ZVAlbums {
    Q_OBJECT
    friend class ZVBaseList;

public:
    // The single page: kept, or taken whole; the load ends with it.
    void popList(const Dict& data) override;
    QStringList indexArray() const override { return trackIndexArray(); }
    uint32_t cacheInfo() const override { return 0; }

protected:
    ZVNewMusic() = default;
    void setIncrements(ZVCometdLoader& loader) const override;
};

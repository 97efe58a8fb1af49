/*
 * Connects the item cells to ZVAlbums through an adapter that forwards each cover request, and has
 * BVMenu register its screens.
 */
#include "MenuScreens.h"

#include "BVMenu.h"
#include "ItemCovers.h"
#include "ZVAlbums.h"

namespace {
// The item cells' covers from the albums' cover service.
class AlbumCovers final : public ItemCovers {
public:
    QImage artworkWithID(const Value& albumId) override { return ZVAlbums::getArtworkWithID(albumId); }
    QImage artworkWithIDorURL(const QString& idOrAddress, bool isUrl, bool staticImage, bool scale) override
    {
        return ZVAlbums::getArtworkWithIDorURL(Value(idOrAddress), isUrl, staticImage, scale);
    }
    QString album4Track(const QString& trackId) override { return ZVAlbums::getAlbum4Track(Value(trackId)); }
};
}

namespace MenuScreens {
void registerAll()
{
    BVMenu::registerScreens();
    // Static, so the address handed to install stays valid after this function returns.
    static AlbumCovers covers;
    ItemCovers::install(&covers);
}
}

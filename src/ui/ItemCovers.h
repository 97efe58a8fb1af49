// ItemCovers: what the item cells ask of the album cover service (the class
// operations of ZVAlbums): an image at once, from the memory cache or a
// placeholder, with the load queued; loaded images are announced to the
// registered screens. The cover service installs itself; until then the
// stand-in has no image and says so once.
#pragma once

#include "Installable.h"
#include "Value.h"

#include <QImage>
#include <QString>

class ItemCovers : public Installable<ItemCovers> {
public:
    virtual ~ItemCovers() = default;
    // getArtworkWithID: an album's cover, or its placeholder.
    virtual QImage artworkWithID(const Value& albumId);
    // getArtworkWithIDorURL:isUrl:withStaticImage:andDoScale:
    virtual QImage artworkWithIDorURL(const QString& idOrAddress, bool isUrl, bool staticImage, bool scale);
    // getAlbum4Track: the album remembered for a track, or a null text.
    virtual QString album4Track(const QString& trackId);
    // The target (a QObject answering ListAnnounce) hears loaded images (event 4)
    // and, with tracks, loaded track images (event 8).
    virtual void registerForImages(QObject* /*target*/, bool /*tracks*/) {}
    virtual void unregisterForImages(const QObject* /*target*/) {}
};

// ZVCoverMemoryCache: the covers in memory, bounded by arrival: the keys in
// the order their images last arrived, at most 500; past that the oldest
// arrival leaves with its image. Reading a cover does not make it newer.
#pragma once

#include "ZVArtworkStack.h"

#include <QHash>
#include <QImage>

#include <list>

class ZVCoverMemoryCache {
public:
    static constexpr int kCapacity = 500;

    bool contains(const ZVCoverKey& key) const { return images_.contains(key); }
    // A null image when the key has none.
    QImage image(const ZVCoverKey& key) const { return images_.value(key); }

    // The image is cached under the key, which becomes the newest arrival.
    void insert(const ZVCoverKey& key, const QImage& image);

    // The images go; the order of arrivals stays.
    void clearImages() { images_.clear(); }
    // Both go.
    void clear();

    int imageCount() const { return int(images_.size()); }
    int arrivalCount() const { return int(arrivals_.size()); }
    // The bytes the cached images hold.
    qint64 imageBytes() const;

private:
    QHash<ZVCoverKey, QImage> images_;
    std::list<ZVCoverKey> arrivals_;  // oldest first
    QHash<ZVCoverKey, std::list<ZVCoverKey>::iterator> arrivalOf_;
};

/*
 * Holds covers up to kCapacity and drops the one that arrived first when another exceeds it;
 * arrivalOf_ finds a key's place in arrivals_, and the containers must change together.
 */
#include "ZVCoverMemoryCache.h"

void ZVCoverMemoryCache::insert(const ZVCoverKey& key, const QImage& image)
{
    if (key.isNull())
        return;
    images_.insert(key, image);
    // A key inserted again moves to the newest place instead of being listed twice.
    if (const auto it = arrivalOf_.constFind(key); it != arrivalOf_.constEnd())
        arrivals_.erase(*it);
    arrivals_.push_back(key);
    arrivalOf_.insert(key, std::prev(arrivals_.end()));
    if (int(arrivals_.size()) <= kCapacity)
        return;
    const ZVCoverKey oldest = arrivals_.front();
    arrivals_.pop_front();
    arrivalOf_.remove(oldest);
    images_.remove(oldest);
}

void ZVCoverMemoryCache::clear()
{
    images_.clear();
    arrivals_.clear();
    arrivalOf_.clear();
}

qint64 ZVCoverMemoryCache::imageBytes() const
{
    qint64 bytes = 0;
    for (const QImage& image : images_)
        bytes += image.sizeInBytes();
    return bytes;
}

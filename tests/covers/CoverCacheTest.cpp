// The cover memory cache's bound (the last 500 arrivals) and the queue's
// order, on their own.
#include "ZVCoverMemoryCache.h"
#include "ZVCoverQueue.h"

#include <gtest/gtest.h>

namespace {
// Builds the key from a number, so a loop index can serve as an album id.
ZVCoverKey key(int n) { return ZVCoverKey(Value(n)); }
QImage pixel() { return QImage(1, 1, QImage::Format_RGB32); }
}

TEST(CoverMemoryCache, TheFirstOfFiveHundredAndOneArrivalsLeaves)
{
    ZVCoverMemoryCache cache;
    // Runs to 500 inclusive, which makes 501 arrivals, one over the bound, so exactly key 0 has to
    // go.
    for (int i = 0; i <= 500; ++i)
        cache.insert(key(i), pixel());
    EXPECT_FALSE(cache.contains(key(0)));
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_TRUE(cache.contains(key(500)));
    EXPECT_EQ(cache.imageCount(), 500);
    EXPECT_EQ(cache.arrivalCount(), 500);
}

TEST(CoverMemoryCache, ACoverThatArrivesAgainCountsAsNewButReadingDoesNot)
{
    ZVCoverMemoryCache cache;
    for (int i = 0; i < 500; ++i)
        cache.insert(key(i), pixel());
    cache.insert(key(0), pixel());  // arrives again: now the newest
    (void)cache.image(key(1));      // only read
    // Pushes out one cover. Key 0 moved to the end by arriving again, which leaves key 1 as the
    // oldest, and the read above must not have saved it.
    cache.insert(key(500), pixel());
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_FALSE(cache.contains(key(1)));
    EXPECT_EQ(cache.imageCount(), 500);
}

TEST(CoverMemoryCache, DroppingTheImagesKeepsTheOrderOfArrivals)
{
    ZVCoverMemoryCache cache;
    for (int i = 0; i < 500; ++i)
        cache.insert(key(i), pixel());
    // Only the images go. The list of arrivals stays full, so the next new key still pushes one
    // out.
    cache.clearImages();
    EXPECT_EQ(cache.imageCount(), 0);
    EXPECT_EQ(cache.arrivalCount(), 500);
    // The oldest arrival still leaves first, although its image is gone already.
    cache.insert(key(1000), pixel());
    // Key 1000 pushed out key 0. Key 1 is still listed, so its return moves it to the end and the
    // count stays at 500.
    cache.insert(key(1), pixel());
    EXPECT_EQ(cache.arrivalCount(), 500);
    EXPECT_TRUE(cache.contains(key(1)));
}

TEST(CoverMemoryCache, ANumberAndATextWithTheSameDigitsAreDifferentKeys)
{
    ZVCoverMemoryCache cache;
    cache.insert(ZVCoverKey(Value(42)), pixel());
    EXPECT_TRUE(cache.contains(ZVCoverKey(Value(42))));
    EXPECT_FALSE(cache.contains(ZVCoverKey(Value("42"))));
    // A dictionary is no usable album id and gives a null key.
    EXPECT_TRUE(ZVCoverKey(Value(Dict())).isNull());
}

TEST(CoverQueue, NewestFirstAndMovedToTheFront)
{
    ZVCoverQueue queue;
    // Each goes in front of the last, so with 9 added behind them the order is 3, 2, 1, 0, 9.
    for (int i = 0; i < 4; ++i)
        queue.pushFront({Value(i), key(i), 0, false});
    queue.pushBack({Value(9), key(9), 0, false});
    EXPECT_EQ(queue.indexOf(key(3)), 0);
    EXPECT_EQ(queue.indexOf(key(9)), 4);
    EXPECT_EQ(queue.indexOf(key(7)), -1);
    // Takes the index, not the key. The others keep their order behind the moved one: 9, 3, 2, 1,
    // 0.
    queue.moveToFront(4);
    EXPECT_EQ(queue.at(0).albumId, key(9));
    EXPECT_EQ(queue.at(1).albumId, key(3));
    EXPECT_EQ(queue.takeFront()->albumId, key(9));
    EXPECT_EQ(queue.indexOf(key(9)), -1);
    EXPECT_EQ(queue.size(), 4);
}

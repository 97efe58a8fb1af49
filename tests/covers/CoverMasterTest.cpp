// The cover service on the real albums master, loaded from the double's
// generated library: the prefetch when the master completes, covers by row
// and by table path, the whole reset when the master empties itself, and the
// loaders going with a released master.
#include "CoverTestSupport.h"

#include "Paths.h"

#include <QFileInfo>


// Each test gets a cover service whose albums come from a real albums master, filled from the
// library the server double generates. Set-up drops the album finder installed by the base class,
// removes the cached album file and waits for the notification subscription before it touches the
// double's library. completeMaster() then starts the master and waits for it, and its completion
// sets off the prefetch whose arrivals the tests count. The listener is never emptied within a
// test, so arrivals(n) counts from the start of that test.
class CoverMasterTest : public CoverTest {
protected:
    void SetUp() override
    {
        AppDelegate::install(&app_);
        CoverTest::SetUp();
        covers().setAlbumFinder({});
        QFile::remove(Paths::documentPath("ZVCacheAlbums"));
        ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
        ASSERT_TRUE(waitFor([&] { return server_->hasSubscription(); }));
        server_->setCacheInfo(0);  // a first status marks every cache of a new server invalid
        double_.library().generate(30, 7);
    }
    void TearDown() override
    {
        // The base goes first, so the cover service and the albums class are reset while the
        // delegate is still installed, the reverse of SetUp().
        CoverTest::TearDown();
        AppDelegate::install(nullptr);
    }
    ZVAlbums* completeMaster()
    {
        ZVAlbums* master = ZVAlbums::albumsMaster();
        // Complete alone is not enough: the tests compare row numbers, and these can still change
        // while the master sorts.
        EXPECT_TRUE(waitFor([&] { return master->state() == ZVBaseList::Complete && !master->isSorting(); }));
        return master;
    }
    AppDelegate app_;
};

TEST_F(CoverMasterTest, TheCompleteMasterPrefetchesItsFirstFiveCovers)
{
    ZVAlbums* master = completeMaster();
    ASSERT_TRUE(arrivals(5));
    // Once five covers are in, idle loaders show that no further one is under way; a sixth
    // prefetched cover would make the row list too long.
    ASSERT_TRUE(loadersIdle());
    QList<int> rows;
    QStringList keys;
    for (const CoverListener::Arrival& a : listener_.arrivals) {
        rows.append(a.row);
        keys.append(a.key);
        EXPECT_FALSE(a.image.isNull());
    }
    // Several loaders work side by side and covers may finish in any order, so both lists are
    // sorted before comparing.
    std::sort(rows.begin(), rows.end());
    QList<int> expectedRows;
    QStringList expectedKeys;
    for (int row = 0; row < master->count() && expectedRows.size() < 5; ++row) {
        const Dict album = master->entryForRow(row);
        // Albums without artwork take no place among the five: if only row 1 had none, the
        // expected rows would be 0, 2, 3, 4 and 5.
        if (album.value("artwork_track_id").isNull())
            continue;
        expectedRows.append(row);
        expectedKeys.append(album.value("id").toString());
    }
    EXPECT_EQ(rows, expectedRows);
    keys.sort();
    expectedKeys.sort();
    EXPECT_EQ(keys, expectedKeys);
    EXPECT_EQ(covers().loaders().size(), 3);
}

TEST_F(CoverMasterTest, CoversByRowAndByTablePath)
{
    ZVAlbums* master = completeMaster();
    ASSERT_TRUE(arrivals(5));
    // The section number equals the section count, one past the last, and must give the
    // placeholder.
    EXPECT_EQ(master->getArtworkWithIndexPath(ZVListPath{int(master->indexes().size()), 0}), ZVAlbums::coverImage());
    EXPECT_EQ(master->getArtworkWithIndexPath(ZVListPath{0, 0}, true), ZVAlbums::coverImage());  // the special section

    const int row = master->count() - 1;
    const Dict last = master->entryForRow(row);
    ASSERT_FALSE(last.value("artwork_track_id").isNull());
    const ZVListPath path = master->indexPathForRow(row);
    EXPECT_EQ(master->getArtworkWithIndexPath(path), ZVAlbums::coverImage());  // queued
    ASSERT_TRUE(arrivals(6));
    EXPECT_EQ(listener_.arrivals.last().key, last.value("id").toString());
    // A cover asked for by path is announced with row 0 whatever its place in the list, so the key
    // is what identifies it.
    EXPECT_EQ(listener_.arrivals.last().row, 0);
    EXPECT_EQ(master->getArtworkWithRow(row), listener_.arrivals.last().image);
}

TEST_F(CoverMasterTest, AMasterThatEmptiesItselfWipesEveryCoverCache)
{
    completeMaster();
    ASSERT_TRUE(arrivals(5));
    ASSERT_TRUE(loadersIdle());
    ASSERT_TRUE(QFileInfo(ZVDiskCoverCache::folder()).isDir());
    // Kept only to compare the pointers after the reset; the old loaders are not touched through
    // this list.
    const QList<ZVBrowseArtworkLoader*> before = covers().loaders();

    server_->flushCache(ZVAlbums::kCacheBit);  // the master reloads in full
    EXPECT_EQ(covers().memoryCache().arrivalCount(), 0);
    // The folder is removed in the background, so its absence can be checked only after this wait.
    ZVDiskCoverCache::waitForRemovals();
    EXPECT_FALSE(QFileInfo(ZVDiskCoverCache::folder()).exists());
    EXPECT_EQ(covers().loaders().size(), 3);
    EXPECT_NE(covers().loaders(), before);

    // Loaded again, the covers come again.
    ASSERT_TRUE(waitFor([&] { return ZVAlbums::masterList()->state() == ZVBaseList::Complete; }));
    // Five arrivals from the first load are still in the listener, so ten means five new ones.
    ASSERT_TRUE(arrivals(10));
}

TEST_F(CoverMasterTest, AReleasedMasterTakesTheLoadersWithIt)
{
    completeMaster();
    ASSERT_TRUE(arrivals(5));
    ZVAlbums::releaseMaster();
    EXPECT_TRUE(covers().loaders().isEmpty());
}

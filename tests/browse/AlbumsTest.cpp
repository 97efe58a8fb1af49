// The albums and artists classes: the master made once, released and made
// again, the binary search by id with its numeric comparison, and what the
// cover service hears from the albums lists.
#include "ListTestSupport.h"

#include "PropertyList.h"
#include "ZVBrowseLists.h"
#include "ZVSortFlags.h"

namespace {
// Writes down each call as a word in one list, so a test can compare both the kind and the order
// of what the albums classes report.
class CoverHooks : public ZVAlbumsCovers {
public:
    QStringList calls;
    void albumsMasterReady(ZVAlbums&) override { calls << QStringLiteral("ready"); }
    void albumsCleared(bool whole) override { calls << (whole ? QStringLiteral("wiped") : QStringLiteral("cleared")); }
    void albumsMasterReleased() override { calls << QStringLiteral("released"); }
};
}

class AlbumsTest : public ListTest {};

TEST_F(AlbumsTest, IdsCompareAsNumbersWhateverTheirForm)
{
    struct Case {
        Value a, b;
        int expected;
    };
    // The pairs are picked where comparing as text would go wrong: "9" sorts after "10" as text
    // but before it as a number, and "a10" beats "a9" by its digits. A null value comes before a
    // number, letters differ by case, and the last pair does not fit in 32 bits.
    const QList<Case> cases{
        {42, 42, 0},        {"42", 42, 0},      {9, 10, -1},        {"9", "10", -1},  {"a10", "a9", 1},
        {"007", 7, 0},      {2.5, 2, 1},        {Value(), 1, -1},   {"b", "B", 1},    {1000000000000LL, 999999999999LL, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVAlbums::numericCompare(c.a, c.b), c.expected) << c.a.debugText().toStdString() << " " << c.b.debugText().toStdString();
        // Swapping the sides must flip the sign. A binary search relies on that, as it may meet
        // the two values either way round.
        EXPECT_EQ(ZVAlbums::numericCompare(c.b, c.a), -c.expected);
    }
}

TEST_F(AlbumsTest, TheMasterFindsEveryAlbumByIdAndNoneBeyondItsIds)
{
    library().generate(500);
    current();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // The sorted copy is there once the master is complete, and releasing the master drops it
    // again.
    ASSERT_TRUE(ZVAlbums::classSide().idSortedCopy().has_value());
    // Asks for every id, so the first and last places of the sorted copy are reached as well as
    // the middle.
    for (int id = 1; id <= 500; ++id)
        ASSERT_EQ(master->entryForID(id).value("id").toInt(), id);
    // 501 and 0 lie just past either end, where a binary search that returned the nearest entry
    // would give an album instead of null.
    EXPECT_TRUE(master->entryForID(501).isNull());
    EXPECT_TRUE(master->entryForID(0).isNull());
    EXPECT_EQ(master->entryForID("42").value("id").toInt(), 42);  // a text finds the number

    ActionRecorder r;
    auto follower = ZVBaseList::withMaster<ZVAlbums>(master, Dict::null(), SortFlag::Album, r.action(), 750);
    EXPECT_FALSE(follower->entryForID(42).isNull());
    EXPECT_TRUE(follower->entryForID("42").isNull());  // the linear search compares exactly
}

TEST_F(AlbumsTest, TextIdsAreFoundToo)
{
    library().generate(150);
    library().setIdsAsText(true);
    current();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // The library sends its ids as texts here, so asking by number is the lookup that has to
    // convert, the reverse of asking for "42" above.
    for (const LibraryDouble::Album& a : library().albums()) {
        ASSERT_FALSE(master->entryForID(QString::number(a.id)).isNull()) << a.id;
        ASSERT_FALSE(master->entryForID(a.id).isNull()) << a.id;
    }
}

TEST_F(AlbumsTest, IdsOfBothFormsInOneMasterAreAllFound)
{
    library().generate(200);
    current();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // Every other id as a text, in the cache file the next master starts from.
    List mixed;
    for (const Value& item : master->theList()) {
        // A deep copy, so that changing the id does not reach into the entries the living master
        // still holds.
        Dict album = item.toDict().deepCopy();
        const int64_t id = album.value("id").toInt();
        // Odd ids become texts and even ones stay numbers: "1", 2, "3", 4 and so on, so neighbours
        // in the order differ in form.
        if (id % 2)
            album.insert("id", QString::number(id));
        mixed.append(album);
    }
    ASSERT_TRUE(Paths::writeFileAtomically(Paths::documentPath("ZVCacheAlbums"), PropertyList::writeBinary(mixed)));
    ZVAlbums::releaseMaster();
    // The released master is deleted through a posted event. Sending it by hand destroys the old
    // object before the next one is made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    master = ZVAlbums::albumsMaster();
    // Kept, not Complete: the entries from the file remain in use, so the lookups below really
    // meet both forms.
    ASSERT_TRUE(reaches(*master, ZVBaseList::Kept));
    for (int id = 1; id <= 200; ++id) {
        // Each id is asked for as a number and as a text, and is stored as one or the other, so
        // the two lookups cover all four pairings.
        ASSERT_FALSE(master->entryForID(id).isNull()) << id;
        ASSERT_FALSE(master->entryForID(QString::number(id)).isNull()) << id;
    }
    EXPECT_TRUE(master->entryForID(201).isNull());
}

TEST_F(AlbumsTest, TheMasterIsMadeOnceAndMadeAgainAfterItsRelease)
{
    library().generate(120);
    current();
    CoverHooks covers;
    ZVAlbums::classSide().setCovers(&covers);
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_EQ(ZVAlbums::albumsMaster(), master);
    // The class side listens to its own master, and for completion only.
    EXPECT_EQ(ZVAlbums::classSide().masterNotifiers().maskFor(&ZVAlbums::classSide()), uint32_t(ListEvent::ListComplete));
    EXPECT_EQ(master->cacheInfo(), ZVAlbums::kCacheBit);
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // Writes the file from which the second master gets its entries further down.
    ASSERT_TRUE(ZVAlbums::storeList());

    // Turns null by itself when the object is destroyed, which shows that the release leads to a
    // real deletion.
    QPointer<ZVAlbums> old(master);
    ZVAlbums::releaseMaster();
    // The class forgets the master at once, while the object itself lives on until its deletion
    // event is sent.
    EXPECT_EQ(ZVAlbums::masterList(), nullptr);
    EXPECT_FALSE(ZVAlbums::classSide().idSortedCopy().has_value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());

    ZVAlbums* again = ZVAlbums::albumsMaster();
    // Checked before any waiting, so the 120 entries must have been there as soon as the master
    // was made.
    EXPECT_EQ(again->count(), 120);  // from the file
    // Making the master again must not register the class side a second time, or each completion
    // would be handled twice.
    EXPECT_EQ(ZVAlbums::classSide().masterNotifiers().count(), 1);
    ASSERT_TRUE(reaches(*again, ZVBaseList::Kept));
    // The first master accounts for "wiped" and "ready", the release for "released". The second
    // starts from the file and adds just "ready", so the covers survive the change of master.
    EXPECT_EQ(covers.calls, (QStringList{"wiped", "ready", "released", "ready"}));
}

TEST_F(AlbumsTest, OnlyTheMasterOrAnOwnerChangeWipesTheCovers)
{
    library().generate(20);
    current();
    app_.addAppState(server_->urlIdentity(), "ZVCacheAlbums");
    CoverHooks covers;
    ZVAlbums::classSide().setCovers(&covers);
    ActionRecorder r;
    // A list with a criterion is not the master, and its cacheInfo of 0 shows that it has no cache
    // bit.
    auto list = ZVBaseList::withCriterion<ZVAlbums>(Dict{{"artist_id", "1"}}, SortFlag::Album, r.action(), 10);
    EXPECT_EQ(list->cacheInfo(), 0u);
    list->clearList();
    list->clearList(true);
    ZVAlbums* master = ZVAlbums::albumsMaster();
    master->clearList();
    // The plain clear of the ordinary list gives "cleared", and the same list cleared with true
    // gives "wiped". The master gives "wiped" even without the argument.
    EXPECT_EQ(covers.calls, (QStringList{"cleared", "wiped", "wiped"}));
}

TEST_F(AlbumsTest, TheArtistsMasterAsksWithItsOwnQuery)
{
    library().generate(700);
    current();
    ZVArtists* master = ZVArtists::artistsMaster();
    EXPECT_EQ(ZVArtists::artistsMaster(), master);
    EXPECT_EQ(master->cacheInfo(), ZVArtists::kCacheBit);
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    QList<QPair<int, int>> pages;
    // Start and count of each request are enough to show the paging: with 234 artists the second
    // page is {100, 134}, under the limit of 500, and no third follows.
    for (const auto& q : library().queries("artists"))
        pages.append({q.start, q.count});
    // 234 artists: a first page of 100, then up to 500.
    EXPECT_EQ(pages, (QList<QPair<int, int>>{{0, 100}, {100, master->count() - 100}}));
    EXPECT_EQ(library().queries("artists").first().params, QStringList{"tags:s"});
}

TEST_F(AlbumsTest, TheLibraryCheckAfterWakingAsksTheArtistsAgain)
{
    library().generate(30);
    current();
    ZVArtists* master = ZVArtists::artistsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // Taken after the master is complete, so its own first requests are already counted and a rise
    // points to refreshLibrary().
    const qsizetype before = library().queries("artists").size();
    ZVBrowseLists lists;
    lists.refreshLibrary();
    // The master was complete before the refresh, so waiting for Complete alone could succeed at
    // once; the new request has to be seen first.
    EXPECT_TRUE(waitFor([&] { return library().queries("artists").size() > before; }));
    EXPECT_TRUE(reaches(*master, ZVBaseList::Complete));
}

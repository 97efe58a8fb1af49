// The list disk caches: complete masters only, as binary property lists; a
// master shown from its file and confirmed by the server; the owner record;
// the server's cache bits; damaged and foreign files; the artists digest
// that notices a changed library.
#include "ListTestSupport.h"

#include "AppStateKeys.h"
#include "PropertyList.h"
#include "StringZorvo.h"

namespace {
QByteArray fileBytes(const char* name) { return Paths::readFile(Paths::documentPath(QString::fromLatin1(name))); }
void writeFile(const char* name, const QByteArray& bytes) { Paths::writeFileAtomically(Paths::documentPath(QString::fromLatin1(name)), bytes); }

// Records what the albums lists tell the cover service.
class CoverHooks : public ZVAlbumsCovers {
public:
    // Kept in call order, so a test comparing the whole list also fails on an extra or misplaced
    // call.
    QStringList calls;
    // The count is taken at the moment of the call, so the text shows how many items the master
    // held when it was announced as ready.
    void albumsMasterReady(ZVAlbums& master) override { calls << QStringLiteral("ready %1").arg(master.count()); }
    void albumsCleared(bool whole) override { calls << (whole ? QStringLiteral("wiped") : QStringLiteral("cleared")); }
    void albumsMasterReleased() override { calls << QStringLiteral("released"); }
};
}

class ListCacheTest : public ListTest {
protected:
    // A complete albums master of the library, stored and released.
    void storedAlbums(int n)
    {
        // The file is written from the live master, so storeList() must come before
        // releaseMaster(). The master has to be Complete first, since a partial one is not stored.
        library().generate(n);
        current();
        ZVAlbums* master = ZVAlbums::albumsMaster();
        ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
        ASSERT_TRUE(ZVAlbums::storeList());
        ZVAlbums::releaseMaster();
        // Carries out pending deleteLater() calls now rather than at some later turn of the event
        // loop, so the old master is gone before the test asks for a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CoverHooks covers_;
};

TEST_F(ListCacheTest, ACompleteMasterIsWrittenAsABinaryPropertyListAndAnIncompleteOneIsNot)
{
    storedAlbums(250);
    const QByteArray stored = fileBytes("ZVCacheAlbums");
    // These eight bytes are the header of the binary property list format; an XML list would begin
    // differently.
    EXPECT_TRUE(stored.startsWith("bplist00"));
    bool ok = false;
    const List items = PropertyList::read(stored, &ok).toList();
    ASSERT_TRUE(ok);
    EXPECT_EQ(items.size(), 250);
    EXPECT_TRUE(std::all_of(items.begin(), items.end(), [](const Value& v) { return v.toDict().contains("id"); }));

    // The library grew: the next master drops the file's items and is loading (100 of 251).
    library().addAlbum("Another One", "Somebody");
    // Holding the results keeps the first reply away, so the 250 items from the file can be seen
    // before the server contradicts them.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_EQ(master->count(), 250);  // shown from the file meanwhile
    // The first reply names 251 albums against the 250 held, so the file's items go and only its
    // own page of 100 is left.
    ASSERT_TRUE(waitFor([&] { return double_.cometd().releaseHeldResults() > 0; }));
    ASSERT_TRUE(waitFor([&] { return master->count() == 100 && !master->isSorting(); }));
    EXPECT_EQ(master->state(), ZVBaseList::Partial);
    // The master is Partial here, so storing is refused and the file keeps the 250 items of the
    // earlier run byte for byte.
    EXPECT_FALSE(ZVAlbums::storeList());
    EXPECT_EQ(fileBytes("ZVCacheAlbums"), stored);

    double_.cometd().setResultTiming(CometdDouble::ResultTiming::AfterAck);
    // Each round also releases whatever is still held from before the timing was switched; without
    // that the load could not go on.
    ASSERT_TRUE(waitFor([&] {
        double_.cometd().releaseHeldResults();
        return master->state() == ZVBaseList::Complete && !master->isSorting();
    }));
    EXPECT_TRUE(ZVAlbums::storeList());
    EXPECT_EQ(PropertyList::read(fileBytes("ZVCacheAlbums")).toList().size(), 251);
}

TEST_F(ListCacheTest, AMasterShowsItsFileAtOnceAndTheServerConfirmsIt)
{
    storedAlbums(180);
    // Hooked up only after storedAlbums(), so the calls made while preparing the file are not in
    // the record. The notifier and the query count below are set late for the same reason.
    ZVAlbums::classSide().setCovers(&covers_);
    EventScreen screen;
    ZVAlbums::classSide().registerMasterNotifier(&screen, ListEvent::ListNew | ListEvent::ListComplete);
    const int before = queries();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_EQ(master->count(), 180);
    EXPECT_EQ(master->state(), ZVBaseList::Partial);
    EXPECT_EQ(screen.events, QStringList{"new"});
    EXPECT_EQ(screen.lists, QList<ZVBaseList*>{nullptr});  // the master slot is still empty while it is made
    ASSERT_TRUE(reaches(*master, ZVBaseList::Kept));
    // Loading 180 albums in pages of 100 would take two queries; one is enough to confirm the
    // count.
    EXPECT_EQ(queries(), before + 1);
    EXPECT_EQ(screen.events, (QStringList{"new", "complete"}));
    EXPECT_EQ(covers_.calls, QStringList{"ready 180"});
    // Found by id through the id-sorted copy.
    for (const LibraryDouble::Album& a : library().albums())
        ASSERT_FALSE(master->entryForID(a.id).isNull()) << a.id;
}

TEST_F(ListCacheTest, ItemsKeptForAnotherServerAreDroppedAndTheOwnerChanges)
{
    storedAlbums(120);
    // Replaces the identity recorded under the file's key. The 120 items stay on disk, but now
    // count as another server's.
    app_.addAppState(QStringLiteral("http://elsewhere.example:9000/"), "ZVCacheAlbums");
    ZVAlbums::classSide().setCovers(&covers_);
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_EQ(master->count(), 0);
    // No reply has come yet, so the total is still unknown; an empty library would give 0.
    EXPECT_EQ(master->numentries(), -1);
    // The owner changes while the master is being made, before any reply from the server.
    EXPECT_EQ(app_.getAppStateForKey("ZVCacheAlbums").toString(), server_->urlIdentity());
    // Only the first call is compared, because the load that follows may add more.
    EXPECT_EQ(covers_.calls.first(), "wiped");
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    EXPECT_EQ(master->count(), 120);
}

TEST_F(ListCacheTest, TheServersCacheBitLeavesTheFileUnreadUntilTheFirstReplyClearsIt)
{
    storedAlbums(120);
    // Two bits are set so the end of the test can show that the albums' reply takes away its own
    // bit and leaves the artists' bit alone.
    server_->setCacheInfo(ZVAlbums::kCacheBit | ZVArtists::kCacheBit);
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_EQ(master->count(), 0);
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    EXPECT_EQ(server_->cacheInfo(), ZVArtists::kCacheBit);
}

TEST_F(ListCacheTest, ADamagedOrForeignFileGivesAnEmptyMasterAndStaysUntilTheListIsComplete)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The cut at 20 bytes keeps the format's header but loses the trailer a reader needs. The
    // second and third cases are well-formed property lists of the wrong shape: a dictionary at
    // the top, and a list whose elements are not dictionaries.
    const QList<Case> cases{
        {"truncated", PropertyList::writeBinary(List{Dict{{"id", 1}}}).left(20)},
        {"not a list", PropertyList::writeBinary(Dict{{"id", 1}})},
        {"no dictionaries", PropertyList::writeBinary(List{1, "two"})},
        {"text", QByteArray("ZVCacheAlbums, hand-edited")},
    };
    library().generate(150);
    current();
    // The file is recorded as this server's, so an empty master comes from the file's content and
    // not from a foreign owner.
    app_.addAppState(server_->urlIdentity(), "ZVCacheAlbums");
    for (const Case& c : cases) {
        writeFile("ZVCacheAlbums", c.bytes);
        // Cleared for each case, or the message of an earlier one would satisfy the check below.
        logs_.clear();
        ZVAlbums* master = ZVAlbums::albumsMaster();
        EXPECT_EQ(master->count(), 0) << c.what;
        EXPECT_TRUE(std::any_of(logs_.begin(), logs_.end(), [](const QString& l) { return l.startsWith("Plist not returned, error: "); }))
            << c.what;
        // The new master is not complete yet, so nothing is written and even the unreadable bytes
        // stay as they were.
        EXPECT_FALSE(ZVAlbums::storeList()) << c.what;
        EXPECT_EQ(fileBytes("ZVCacheAlbums"), c.bytes) << c.what;
        ASSERT_TRUE(reaches(*master, ZVBaseList::Complete)) << c.what;
        // Without the release the next case would get this same master back, and its file would
        // never be read.
        ZVAlbums::releaseMaster();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An absent file is reported with a different message from an unreadable one.
    QFile::remove(Paths::documentPath("ZVCacheAlbums"));
    logs_.clear();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    EXPECT_TRUE(logged("Data file not returned."));
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
}

TEST_F(ListCacheTest, AChangedFirstPageOfArtistsReloadsEveryMaster)
{
    library().generate(150);
    current();
    ZVArtists* artists = ZVArtists::artistsMaster();
    ZVAlbums* albums = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*artists, ZVBaseList::Complete));
    ASSERT_TRUE(reaches(*albums, ZVBaseList::Complete));
    // A copy, because the class side's digest changes later in the test and is compared with this
    // one.
    const QString digest = *ZVArtists::classSide().digest();
    EXPECT_EQ(digest, ZVArtists::pageDigest(library().peek(List{"artists", 0, 100, "tags:s"}).toDict().value("artists_loop").toList()));

    // Unchanged: the artists keep their items and nothing else reloads.
    const int albumQueries = queries("albums");
    refreshWhenIdle(*artists, ZVBaseList::FirstPageRefresh);
    ASSERT_TRUE(reaches(*artists, ZVBaseList::Kept));
    // Leaves time for an unwanted reload to show up as a query before the count is compared.
    quietly();
    EXPECT_EQ(queries("albums"), albumQueries);

    // An artist at the top of the first page: the library changed.
    library().addAlbum("Zebra Crossing", "AAA Arrival");
    refreshWhenIdle(*artists, ZVBaseList::FirstPageRefresh);
    // The albums are Complete before the reload starts, so the state alone would pass too early.
    // 151 albums need two pages, hence at least two further queries.
    ASSERT_TRUE(waitFor([&] { return queries("albums") >= albumQueries + 2 && albums->state() == ZVBaseList::Complete && !albums->isSorting(); }));
    ASSERT_TRUE(reaches(*artists, ZVBaseList::Complete));
    EXPECT_EQ(albums->count(), 151);
    EXPECT_EQ(artists->count(), serverItems("artists", "artists_loop", {"tags:s"}).size());
    EXPECT_NE(*ZVArtists::classSide().digest(), digest);

    // The digest is recorded with the artists' cache.
    EXPECT_TRUE(ZVArtists::storeList());
    EXPECT_EQ(app_.getAppStateForKey(AppStateKey::artistCacheHash).toString(), *ZVArtists::classSide().digest());
}

TEST_F(ListCacheTest, ADigestStoredAsANumberCountsAsNone)
{
    library().generate(60);
    current();
    // A number where a digest text belongs. It is not taken as a match, so the first artists load
    // announces the other caches as invalid, once.
    app_.addAppState(42, AppStateKey::artistCacheHash);
    int flushes = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, "ZorvoServersServerInvalidCache", nullptr, [&](const Notification&) { ++flushes; });
    ZVArtists* artists = ZVArtists::artistsMaster();
    ASSERT_TRUE(reaches(*artists, ZVBaseList::Complete));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(server_->cacheInfo(), ZVArtists::kOtherCaches);
    // The observer and the counter are locals captured by reference, while the default center
    // lives on after the test.
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

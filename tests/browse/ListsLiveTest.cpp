// The albums and artists masters against a real server named by
// KALVEX_LIVE_SERVER=host:port (skipped otherwise), for any library: they
// load until complete, hold as many items as the server reports, every album
// id is unique and found by the binary search, and the first cover decodes.
#include "../server/LiveServerTest.h"

#include "DictionaryZorvo.h"
#include "ZVAlbums.h"
#include "ZVArtists.h"
#include "ZVImageLoader.h"
#include "ZVJSONRPCRequest.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QSet>
#include <QTest>

namespace {
constexpr int kLoadTimeout = 600000;  // a large library over a slow link

// Each test starts with a subscribed current server and leaves no master list behind, so a test
// loads its master from the server itself instead of inheriting the previous test's.
class ListsLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the address is used.
        if (IsSkipped())
            return;
        server_ = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server_);
        // A timeout here is fatal: the test body does not run, but TearDown still does.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000));
    }
    void TearDown() override
    {
        ZVAlbums::classSide().resetForTests();
        ZVArtists::classSide().resetForTests();
        ZVJSONRPCRequest::collect_garbage();
        ZVPlayer::resetForTests();
        // Objects released with deleteLater wait for an event loop; this deletes them now, while
        // the server still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZVServer::resetForTests();
    }

    // The server's own total for a query, asked for separately.
    int serverTotal(const QString& command, const QString& tags)
    {
        QObject target;
        std::optional<int> total;
        // Asks for a single item from index 0, because the reply's "count" is the total of the
        // whole query and not the size of the page.
        ZVJSONRPCRequest* request = ZVJSONRPCRequest::RequestWithServer(server_, nullptr, List{command, 0, 1, tags});
        request->setTarget(&target, [&](const Value& result, ZVPlayer*) { total = int(intForKey(result.toDict(), "count")); }, {});
        request->call();
        EXPECT_TRUE(QTest::qWaitFor([&] { return total.has_value(); }, 30000)) << command.toStdString();
        // Without an answer the result is -1, which no list count can equal, so the caller's
        // comparison fails as well.
        return total.value_or(-1);
    }
    bool loaded(const ZVBaseList& list)
    {
        // Tests for the Kept bits, not for one exact state, and also waits out the sort, since
        // merging it still moves items.
        return QTest::qWaitFor([&] { return (list.state() & ZVBaseList::Kept) && !list.isSorting(); }, kLoadTimeout);
    }

    ZVServer* server_ = nullptr;
};
}

TEST_F(ListsLive, TheAlbumsMasterHoldsEveryAlbumOnceAndFindsEachById)
{
    const int total = serverTotal("albums", "tags:l");
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(loaded(*master)) << master->count() << " of " << master->numentries() << ", state " << master->state();
    EXPECT_EQ(master->count(), total);
    EXPECT_EQ(master->numentries(), total);
    QSet<QString> ids;
    for (const Value& item : master->theList()) {
        const Dict album = item.toDict();
        const QString id = textForm(album.value("id"));
        ASSERT_FALSE(id.isEmpty());
        EXPECT_FALSE(ids.contains(id)) << "album id " << id.toStdString() << " twice";
        ids.insert(id);
        // Searches with the id as the server sent it, not its text form, and compares the whole
        // entry, so landing on a neighbouring album fails.
        ASSERT_TRUE(master->entryForID(album.value("id")).same(album)) << id.toStdString();
    }
}

TEST_F(ListsLive, TheArtistsMasterHoldsEveryArtist)
{
    const int total = serverTotal("artists", "tags:s");
    ZVArtists* master = ZVArtists::artistsMaster();
    ASSERT_TRUE(loaded(*master)) << master->count() << " of " << master->numentries();
    EXPECT_EQ(master->count(), total);
    EXPECT_EQ(master->numentries(), total);
}

TEST_F(ListsLive, TheCoverOfTheFirstAlbumWithOneDecodes)
{
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(loaded(*master));
    QString artwork;
    for (const Value& item : master->theList()) {
        // Overwritten on each pass: if no album has a cover, or the list is empty, it ends up
        // empty and the test skips.
        artwork = textForm(item.toDict().value("artwork_track_id"));
        if (!artwork.isEmpty())
            break;
    }
    if (artwork.isEmpty())
        GTEST_SKIP() << "no album of this library has a cover";
    QObject target;
    QImage image;
    bool done = false;
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server_, QStringLiteral("/music/%1/cover_100x100_f").arg(artwork));
    loader->setTarget(
        &target,
        [&](const QImage& i) {
            image = i;
            done = true;
        },
        [&](const QString&, QObject*) { done = true; });
    // Success and failure both set done, so a failed load ends the wait at once and shows up as a
    // null image, not as a timeout.
    loader->call();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    EXPECT_FALSE(image.isNull());
}

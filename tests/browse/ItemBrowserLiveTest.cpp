// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): the music folder's top lists what the server's "musicfolder"
// query returns, a sub-folder opens with its own entries, and with a player
// connected a tapped track of a folder plays (the player's status reports
// it); the radio tab lists the server's "radios" entries behind its address
// row, or shows the server's refusal. Written for any server and library.
#include "../server/LiveServerTest.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "Animation.h"
#include "BVMusicFolder.h"
#include "BVRadios.h"
#include "DictionaryZorvo.h"
#include "NavigationController.h"
#include "Window.h"
#include "ZVBaseList.h"
#include "ZVJSONRPCRequest.h"
#include "ZVMusicFolder.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVRadios.h"

#include <QTest>

namespace {

// Runs the browse screens over a real connection and holds each list against the server's direct
// answer to the same question. Set-up makes the server current and waits for its notification
// stream before any screen exists. A test then fetches the reference with query or folder, puts
// its screen at the root of a navigation stack with show, waits in loaded for the list to settle,
// and compares names or commands in order. Results depend on the server's library, so tests skip
// when it lacks what they need.
class ItemBrowserLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // A skip raised in the base set-up only leaves that function, so without this check the
        // code below would go on regardless.
        if (IsSkipped())
            return;
        // The switch is static and outlives the fixture, which is why TearDown sets it back.
        Animation::setInstant(true);
        server_ = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server_);
        // A failure here ends SetUp before the window exists. TearDown still runs then, so it has
        // to cope with null members.
        ASSERT_TRUE(wait([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The stack goes before its root screen. root_ is a QPointer, so if the screen is already
        // destroyed the delete below gets null and does nothing.
        nav_.reset();
        delete root_.data();
        window_.reset();
        ZVRadios::resetForTests();
        ZVJSONRPCRequest::collect_garbage();
        ZVServer::resetForTests();
        ZVPlayer::resetForTests();
        Animation::setInstant(false);
    }
    // Runs the event loop until the condition holds, or gives false after 30 seconds. The replies
    // arrive through that loop, so a plain sleep would never see them.
    static bool wait(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

    // The server's own answer to a query, through JSON-RPC.
    Dict query(const List& words, ZVPlayer* player = nullptr)
    {
        QObject target;
        Value result;
        QString error;
        server_->requestCMD(words, player, &target, [&](const Value& v, ZVPlayer*) { result = v; }, [&](const QString& e, QObject*) { error = e; });
        // Either callback ends the wait. After a refusal or a timeout the result is still null,
        // and callers detect that with isNull on the returned dictionary.
        wait([&] { return !result.isNull() || !error.isEmpty(); });
        return result.toDict();
    }
    Dict folder(const Value& id)
    {
        // One page large enough for a whole folder, so the reference needs no paging. A null id
        // leaves out the folder_id word and asks for the top.
        List words{"musicfolder", 0, 100000, "tags:s"};
        if (!id.isNull())
            words.append("folder_id:" + textForm(id));
        return query(words);
    }
    static QStringList filenames(const List& entries)
    {
        QStringList out;
        for (const Value& v : entries)
            out << stringForKey(v.toDict(), "filename");
        return out;
    }
    void show(BVBase* screen)
    {
        root_ = screen;
        nav_ = std::make_unique<NavigationController>(screen);
        window_->setRootViewController(nav_.get());
    }
    static bool loaded(const BVBase* screen)
    {
        // Failed counts as settled too, so true does not mean success: a caller that needs entries
        // must check the state itself. A list still sorting is not ready, because its order may
        // yet change.
        return wait([&] {
            const ZVBaseList* l = screen->myList();
            return l && (l->state() == ZVBaseList::Complete || l->state() == ZVBaseList::Kept || l->state() == ZVBaseList::Failed) && !l->isSorting();
        });
    }
    static QStringList shown(const BVBase* screen)
    {
        // Reads the list without a null check, so call it only after loaded has returned true.
        QStringList out;
        for (const Value& v : screen->myList()->theList())
            out << stringForKey(v.toDict(), "filename");
        return out;
    }

    ZVServer* server_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<NavigationController> nav_;
    QPointer<BVBase> root_;
};

}

TEST_F(ItemBrowserLive, TheMusicFolderListsWhatTheServerHasAndASubFolderOpens)
{
    const Dict top = folder(Value());
    ASSERT_FALSE(top.isNull()) << "the server answers no \"musicfolder\"";
    BVMusicFolder* screen = BVMusicFolder::rootScreen(QString());
    show(screen);
    ASSERT_TRUE(loaded(screen));
    ASSERT_NE(screen->myList()->state(), ZVBaseList::Failed) << screen->myList()->lastError().toStdString();
    const List entries = top.value("folder_loop").toList();
    EXPECT_EQ(screen->myList()->count(), int(intForKey(top, "count")));
    EXPECT_EQ(shown(screen), filenames(entries.isNull() ? List() : entries));

    // The first folder in the server's order is the one to open.
    Dict sub = Dict::null();
    for (const Value& v : entries) {
        if (stringForKey(v.toDict(), "type") == "folder") {
            sub = v.toDict();
            break;
        }
    }
    if (sub.isNull())
        GTEST_SKIP() << "the music folder's top holds no folder";
    int row = 0;
    for (; row < screen->myList()->count(); ++row) {
        if (stringForKey(screen->myList()->entryForRow(row), "id") == stringForKey(sub, "id"))
            break;
    }
    // The flat row becomes a section and row, and offsetItem tells the list whether the screen
    // puts an extra row ahead of its entries.
    const ZVListPath at = screen->myList()->indexPathForRow(row, screen->offsetItem());
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView(), IndexPath(at.section, at.row));
    ASSERT_TRUE(wait([&] { return qobject_cast<BVMusicFolder*>(nav_->topViewController()) != screen; }));
    ASSERT_TRUE(loaded(qobject_cast<BVMusicFolder*>(nav_->topViewController())));
    // A folder of a single folder opens that one by itself.
    QTest::qWait(500);
    // The top is read again after the pause because it may have changed. If folder 12 holds only
    // folder 13, the stack ends on 13, so the reference is asked with the deepest screen's own
    // folder_id and not with the tapped one.
    auto* deepest = qobject_cast<BVMusicFolder*>(nav_->topViewController());
    ASSERT_TRUE(deepest && loaded(deepest));
    const Dict expected = folder(deepest->criterion().value("folder_id"));
    EXPECT_EQ(shown(deepest), filenames(expected.value("folder_loop").toList().isNull() ? List() : expected.value("folder_loop").toList()));
}

TEST_F(ItemBrowserLive, ATrackOfAFolderPlaysOnAConnectedPlayer)
{
    ASSERT_TRUE(wait([&] { return server_->hasSubscription(); }));
    // The players are read just once below, so the event loop gets a little longer to deliver
    // them.
    QTest::qWait(500);
    ZVPlayer* player = nullptr;
    for (ZVPlayer* p : ZVPlayer::playersForServer(server_))
        player = player ? player : p;
    if (!player)
        GTEST_SKIP() << "the server lists no player";
    ZVPlayer::setCurrentPlayer(player);

    // A folder of tracks only, found breadth first.
    Dict found = Dict::null();
    Dict track = Dict::null();
    // The null value stands for the top. If the top holds folders 5 and 9, the order asked is top,
    // 5, 9, then the children of 5. The limit of 60 queries bounds the search in a large library.
    QList<Value> queue{Value()};
    for (int asked = 0; !queue.isEmpty() && asked < 60 && found.isNull(); ++asked) {
        const Value id = queue.takeFirst();
        const List entries = folder(id).value("folder_loop").toList();
        // An empty or unanswered folder must start as false, since the loop below would otherwise
        // leave it true without having seen a track.
        bool onlyTracks = !entries.isNull() && !entries.isEmpty();
        for (const Value& v : entries) {
            const QString type = stringForKey(v.toDict(), "type");
            if (type == "folder")
                queue.append(v.toDict().value("id"));
            onlyTracks = onlyTracks && type == "track";
        }
        if (onlyTracks && !id.isNull()) {
            found = Dict{{"folder_id", id}};
            // With two or more tracks the second is taken, so playback that merely starts at the
            // folder's first track does not pass.
            track = entries.at(entries.size() > 1 ? 1 : 0).toDict();
        }
    }
    if (found.isNull())
        GTEST_SKIP() << "no folder of tracks only in the first folders";

    auto* screen = new BVMusicFolder(QStringLiteral("Tracks"), found, 32768);
    show(screen);
    ASSERT_TRUE(loaded(screen));
    // The path below is built with the offset fixed to true. If the screen disagreed, the tap
    // would land on a different row.
    ASSERT_TRUE(screen->offsetItem());
    int row = 0;
    for (; row < screen->myList()->count(); ++row) {
        if (stringForKey(screen->myList()->entryForRow(row), "id") == stringForKey(track, "id"))
            break;
    }
    // The search leaves row equal to count when no id matches.
    ASSERT_LT(row, screen->myList()->count());
    const ZVListPath at = screen->myList()->indexPathForRow(row, true);
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView(), IndexPath(at.section, at.row));
    EXPECT_TRUE(wait([&] { return stringForKey(player->currentTrack(), "id") == stringForKey(track, "id"); }))
        << "playing " << stringForKey(player->currentTrack(), "id").toStdString() << ", tapped " << stringForKey(track, "id").toStdString();
}

TEST_F(ItemBrowserLive, TheRadioTabListsTheServersRadios)
{
    ASSERT_TRUE(wait([&] { return server_->hasSubscription(); }));
    QTest::qWait(500);
    const QList<ZVPlayer*> players = ZVPlayer::playersForServer(server_);
    // Without a player the test still runs: the current player is null and the query goes out
    // without one.
    ZVPlayer* player = players.isEmpty() ? nullptr : players.first();
    ZVPlayer::setCurrentPlayer(player);
    const Dict radios = query(List{"radios", 0, 100}, player);

    auto* screen = new BVRadios();
    show(screen);
    // The entry count stays negative until the first answer has been handled. A refusal gives 0,
    // so this wait ends in both cases.
    ASSERT_TRUE(wait([&] { return screen->numentries() >= 0; }));
    if (radios.isNull()) {
        // A server without the radio plug-ins: the list says so.
        EXPECT_EQ(screen->myList()->state(), ZVBaseList::Failed);
        return;
    }
    QStringList expected{"url"};
    for (const Value& v : radios.value("radioss_loop").toList())
        expected << stringForKey(v.toDict(), "cmd");
    QStringList listed;
    for (const Value& v : screen->myList()->theList())
        listed << stringForKey(v.toDict(), "cmd");
    // Only the head is compared, because music services from a second query may already follow.
    // With six expected commands and eight listed, the last two are ignored.
    EXPECT_EQ(listed.mid(0, expected.size()), expected);
}

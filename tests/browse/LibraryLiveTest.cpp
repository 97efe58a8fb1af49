// The library screens against a real server named by KALVEX_LIVE_SERVER=
// host:port (skipped otherwise), for any library: the Albums tab lists every
// album; an album opens with the tracks the server reports for it, in disc
// and track order; a search for two letters of an album's title finds it; a
// track's context menu opens; and with a player, playing an album from its
// track list makes the player's status report the album's first track.
#include "../server/LiveServerTest.h"

#include "Animation.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BVAlbums.h"
#include "BVContextMenu.h"
#include "BVSearch.h"
#include "BVTracks.h"
#include "BrowseScreens.h"
#include "ContextMenuScreens.h"
#include "DictionaryZorvo.h"
#include "MenuScreens.h"
#include "NavigationController.h"
#include "ScreenClasses.h"
#include "SearchBar.h"
#include "TextField.h"
#include "Window.h"
#include "ZVAlbums.h"
#include "ZVCoverService.h"
#include "ZVJSONRPCRequest.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSearch.h"
#include "ZVSortFlags.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Each test gets its own server object, window and navigation stack, but the masters, the current
// player and the animation switch are shared statics, which TearDown has to put back by hand.
// Expected values come from ask(), which queries the server directly and goes past the list
// models; the tests then compare them with what the screens and models hold.
class LibraryLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so this one has to look for
        // it and return too, or it would go on to connect.
        if (IsSkipped())
            return;
        Animation::setInstant(true);
        AppDelegate::shared().removeAppStateForKey(AppStateKey::currentPlayer);
        AppDelegate::shared().addAppState(QStringLiteral("1.0"), QStringLiteral("ContextmenuHelp"));
        AppDelegate::shared().addAppState(QStringLiteral("1.0"), QStringLiteral("ModeHelp"));
        BrowseScreens::registerAll();
        MenuScreens::registerAll();
        ContextMenuScreens::registerAll();
        server_ = ZVServer::initWithURLString(address_);
        ZVServer::setCurrentServer(server_);
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(wait([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
        // A server without players is no failure: after 5 seconds the set-up goes on, and the
        // tests that need a player skip themselves.
        if (wait([&] { return !ZVPlayer::playersForServer(server_).isEmpty(); }, 5000))
            ZVPlayer::setCurrentPlayer(ZVPlayer::playersForServer(server_).first());
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // The window is still null when SetUp returned early. Otherwise it holds a plain pointer
        // to the controller and has to let go of it before nav_ deletes it.
        if (window_)
            window_->setRootViewController(nullptr);
        nav_.reset();
        window_.reset();
        // The statics are reset only after the screens are gone, since the screens read from these
        // lists and the server.
        ZVCoverService::resetForTests();
        ZVAlbums::classSide().resetForTests();
        ZVJSONRPCRequest::collect_garbage();
        ZVServer::resetForTests();
        ZVPlayer::resetForTests();
        Animation::setInstant(false);
    }
    // The wait runs the event loop, so replies and notifications arrive during it. It returns as
    // soon as the condition holds, and false once the time is up.
    static bool wait(const std::function<bool()>& condition, int ms = 60000) { return QTest::qWaitFor(condition, ms); }
    void show(ViewController* screen)
    {
        nav_ = std::make_unique<NavigationController>(screen);
        window_->setRootViewController(nav_.get());
    }
    // One query of the server, by JSON-RPC.
    Dict ask(const List& words)
    {
        // The callbacks write into these locals, so the call blocks until one has run or 30
        // seconds pass. A null reply counts as none and runs into the limit. Failures are recorded
        // without ending the test, and the caller then gets whatever toDict() makes of a null
        // value.
        QObject target;
        Value result;
        QString error;
        server_->requestCMD(words, nullptr, &target, [&](const Value& v, ZVPlayer*) { result = v; }, [&](const QString& e, QObject*) { error = e; });
        EXPECT_TRUE(wait([&] { return !result.isNull() || !error.isEmpty(); }, 30000));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return result.toDict();
    }
    // The albums master, shown on the Albums tab and loaded whole.
    ZVAlbums* loadedMaster()
    {
        show(BVAlbums::rootScreen(QString()));
        ZVAlbums* master = nullptr;
        // The master is fetched anew at each poll because it may not exist yet. Kept is tested as
        // a bit of the state, and sorting must be over too, or rows could still move under the
        // tests. After a time-out the pointer may be null, so callers check it.
        EXPECT_TRUE(wait([&] {
            master = ZVAlbums::masterList();
            return master && (master->state() & ZVBaseList::Kept) && !master->isSorting();
        }, 280000));
        return master;
    }
    // An album of the library that has tracks.
    Dict someAlbum(ZVAlbums* master)
    {
        // Each row costs a blocking query, so the search stops at the first album with tracks and
        // after 50 rows at the latest. The query asks for one title only, because "count" gives
        // the total. A null master gives a null album, on which the tests skip.
        for (int row = 0; master && row < master->count() && row < 50; ++row) {
            const Dict album = master->entryForRow(row);
            const Value id = album.value("id");
            if (!id.isNull() && intForKey(ask(List{"titles", 0, 1, "album_id:" + textForm(id)}), "count") > 0)
                return album;
        }
        return Dict::null();
    }
    List serverTracks(const Value& albumId)
    {
        // This is the expected order for the row-by-row comparisons, which hold for albums of up
        // to 1000 tracks.
        return ask(List{"titles", 0, 1000, "album_id:" + textForm(albumId), "sort:tracknum", "tags:altedi"}).value("titles_loop").toList();
    }
    // The album's track list, pushed; none when it never loads.
    BVTracks* openAlbum(const Dict& album)
    {
        // The sort flag has to match the sort:tracknum of serverTracks(), since the two lists are
        // compared by row number.
        auto* tracks = new BVTracks(stringForKey(album, "album"), Dict{{"album_id", album.value("id")}}, SortFlag::TrackNumber);
        nav_->pushViewController(tracks, false);
        return wait([&] { return bool(tracks->myList()->state() & ZVBaseList::Kept); }) ? tracks : nullptr;
    }

    ZVServer* server_ = nullptr;
    std::unique_ptr<Window> window_;
    std::unique_ptr<NavigationController> nav_;
};

}

TEST_F(LibraryLive, TheAlbumsTabListsEveryAlbumOfTheServer)
{
    const int total = int(intForKey(ask(List{"albums", 0, 1, "tags:l"}), "count"));
    ZVAlbums* master = loadedMaster();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->count(), total);
    // numentries() is the total the list reckons with and count() the rows it holds; both must
    // match, so a list that stopped early does not pass.
    EXPECT_EQ(master->numentries(), total);
}

TEST_F(LibraryLive, AnAlbumOpensWithTheTracksTheServerReportsInDiscAndTrackOrder)
{
    const Dict album = someAlbum(loadedMaster());
    if (album.isNull())
        GTEST_SKIP() << "no album of this library has tracks";
    const List server = serverTracks(album.value("id"));
    BVTracks* tracks = openAlbum(album);
    ASSERT_TRUE(tracks);
    // Fatal, because the loop below uses the server's size to index both lists.
    ASSERT_EQ(tracks->count(), server.size());
    // The pair of the row before, starting below disc 1, track 1. Going from disc 1 track 12 to
    // disc 2 track 1 passes because the disc grew; going from disc 2 track 3 to disc 2 track 2
    // fails. Equal numbers on one disc are allowed.
    int disc = 0, number = 0;
    for (int row = 0; row < server.size(); ++row) {
        const Dict shown = tracks->myList()->entryForRow(row);
        EXPECT_EQ(stringForKey(shown, "title"), stringForKey(server.at(row).toDict(), "title")) << row;
        const int d = int(intForKey(shown, "disc")), n = int(intForKey(shown, "tracknum"));
        EXPECT_TRUE(d > disc || (d == disc && n >= number)) << "row " << row << " disc " << d << " track " << n;
        disc = d;
        number = n;
    }
}

TEST_F(LibraryLive, ASearchForTwoLettersOfAnAlbumsTitleFindsIt)
{
    ZVAlbums* master = loadedMaster();
    ASSERT_TRUE(master);
    // Two letters of some title that few enough album titles hold, so the album is among the results.
    Dict album = Dict::null();
    QString pair;
    for (int row = 0; row < master->count() && row < 300 && album.isNull(); ++row) {
        const Dict candidate = master->entryForRow(row);
        const QString title = stringForKey(candidate, "album");
        // Titles shorter than two characters give no pair. In "U2 Live" the pairs "U2", "2 " and "
        // L" are passed over, and "Li" is the first one tried.
        for (int i = 0; i + 1 < title.size() && album.isNull(); ++i) {
            const QString two = title.mid(i, 2);
            if (!two[0].isLetter() || !two[1].isLetter())
                continue;
            int holders = 0;
            for (const Value& v : master->theList())
                holders += stringForKey(v.toDict(), "album").contains(two, Qt::CaseInsensitive) ? 1 : 0;
            // The count includes the candidate itself. Ten places of the page stay free: with a
            // page of 50, a pair held by 40 titles is taken and one held by 41 is not.
            if (holders <= ZVSearch::kLongPage - 10) {
                album = candidate;
                pair = two;
            }
        }
    }
    if (album.isNull())
        GTEST_SKIP() << "every pair of letters of these titles is too common";
    auto* search = new BVSearch();
    nav_->pushViewController(search, false);
    QTest::qWait(100);
    TextField* field = search->searchBar()->textField();
    field->becomeFirstResponder();
    QTest::keyClicks(field->editor(), pair);
    QTest::keyClick(field->editor(), Qt::Key_Return);  // the Search key: up to 50 albums
    ASSERT_TRUE(wait([&] {
        ZVSearch* list = search->searchList();
        // Section 1, the albums, can be read only once the list has its sections.
        if (!list || list->indexes().size() < 2)
            return false;
        const ZVIndexElement albums = list->indexes().at(1);
        for (int i = 0; i < albums.count(); ++i) {
            // The section's first() turns a position within the section into a row of the whole
            // list. Search results carry the album's id under "album_id", the master's entries
            // under "id", and textForm() lets a number match the same number sent as text.
            if (textForm(list->entryForRow(albums.first() + i).value("album_id")) == textForm(album.value("id")))
                return true;
        }
        return false;
    })) << pair.toStdString();
}

TEST_F(LibraryLive, AContextMenuOpensForATrack)
{
    if (!ZVPlayer::currentPlayer())
        GTEST_SKIP() << "the server lists no player: context menus play on one";
    const Dict album = someAlbum(loadedMaster());
    if (album.isNull())
        GTEST_SKIP() << "no album of this library has tracks";
    BVTracks* tracks = openAlbum(album);
    ASSERT_TRUE(tracks);
    // Section first, then row: the first track stands at row 0 of section 1, the same path the
    // play test below selects.
    tracks->directPlayWithIndexPath(IndexPath(1, 0));
    // The cast gives null when some other screen is on top, so the check also proves that the menu
    // was pushed.
    auto* menu = qobject_cast<BVContextMenu*>(nav_->topViewController());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(wait([&] { return menu->myList() && menu->count() > 0; }));
}

TEST_F(LibraryLive, PlayingAnAlbumFromItsTrackListMakesTheStatusReportItsFirstTrack)
{
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (!player)
        GTEST_SKIP() << "the server lists no player";
    const Dict album = someAlbum(loadedMaster());
    if (album.isNull())
        GTEST_SKIP() << "no album of this library has tracks";
    const List server = serverTracks(album.value("id"));
    BVTracks* tracks = openAlbum(album);
    ASSERT_TRUE(tracks);
    // Set before the row is selected, so that the selection is handled in this mode.
    tracks->playModeButton()->setMode(BVBase::kLoad);
    tracks->tableViewDidSelectRowAtIndexPath(tracks->tableView(), IndexPath(1, 0));
    // The list has a first entry, because someAlbum() returns only albums with a track count above
    // 0.
    const QString first = textForm(server.at(0).toDict().value("id"));
    // Not fatal, so that the pause below is still sent when the status never reports the track.
    EXPECT_TRUE(wait([&] { return textForm(player->currentTrack().value("id")) == first; }))
        << "the player reports " << textForm(player->currentTrack().value("id")).toStdString();
    player->doPlayPause(false);  // and leaves it paused
}

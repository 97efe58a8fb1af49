// The library screens against the double's browse library, driven as a
// user would: an album's tracks and what a tap sends in each mode (and what
// the player then plays), a playlist's tracks, the Albums tab with its
// covers and the prefetch ahead of the scrolling, an artist's or a genre's
// albums, New Music, the artists and genres, the saved playlists and the
// search; bad replies on every screen; PNGs of what the user sees.
#include "BrowseScreenTestSupport.h"

#include "BVAlbums.h"
#include "BVArtists.h"
#include "BVPlaylists.h"
#include "BVPlaylistsTracks.h"
#include "BVSearch.h"
#include "BVTracks.h"
#include "BrowseLibraryDouble.h"
#include "BrowseScreens.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "ItemCovers.h"
#include "Json.h"
#include "SBCellBase.h"
#include "SearchBar.h"
#include "ServerStatusData.h"
#include "TextField.h"
#include "ZVArtists.h"
#include "ZVCometdLoader.h"
#include "ZVGenres.h"
#include "ZVImageControl.h"
#include "ZVPlaylists.h"
#include "ZVSearch.h"
#include "ZVSortedAlbums.h"
#include "ZVTrackList.h"

#include <QLineEdit>

using namespace ui_test;

namespace {
// The item cells' covers from the albums' cover service, as the menu screens install them.
class AlbumCovers final : public ItemCovers {
public:
    QImage artworkWithID(const Value& albumId) override { return ZVAlbums::getArtworkWithID(albumId); }
};

// What a screen made by class name was asked for.
struct MadeScreen {
    // The initialiser the screen was registered under, not one the code reported. A test that
    // records several can tell from it which of them the code chose.
    QString initialiser;
    ScreenArguments arguments;
};
}

// Fixture for the tests below. A test fills the library itself, usually with generate(), puts a
// screen on a navigation stack with show(), waits with loaded() and acts with tap(). What the app
// sent is read back through lastPost() or the double's recorded queries, and what it opened
// through nav()->topViewController() or made_.
class LibraryScreensTest : public BrowseScreenTest {
protected:
    void SetUp() override
    {
        BrowseScreenTest::SetUp();
        double_.browse().setEnabled(true);
        BrowseScreens::registerAll();
        ItemCovers::install(&covers_);
        app_.addAppState(QStringLiteral("1.0"), QStringLiteral("ModeHelp"));
        // These two resets clear state held by the classes rather than by a screen, which would
        // otherwise pass from one test to the next.
        BVBase::resetModeTutorialForTests();
        BVAlbums::resetPrefetchForTests();
        // Files of these names left by an earlier run must not be there when a test's lists are
        // made. QFile::remove just returns false when the file is absent, so a first run needs no
        // special case.
        for (const char* name : {"ZVCacheGenres", "ZVCachePlaylists", "ZVCacheSortedAlbums"})
            QFile::remove(Paths::documentPath(QString::fromLatin1(name)));
    }
    void TearDown() override
    {
        // The window was given a plain pointer in show(), so it lets go of the root controller
        // before libNav_ destroys it. A test that showed nothing skips this.
        if (libNav_)
            window_->setRootViewController(nullptr);
        libNav_.reset();
        settle();
        for (const char* name : {"BVAlbums", "BVNewMusic", "BVArtists", "BVGenres", "BVPlaylists", "BVSearch", "BVTracks", "BVPlaylistsTracks"})
            ScreenClasses::unregisterScreen(QString::fromLatin1(name));
        // The class sides are reset after the screens are gone, so no screen on the stack still
        // uses a list that they hold.
        ZVArtists::classSide().resetForTests();
        ZVGenres::classSide().resetForTests();
        ZVPlaylists::classSide().resetForTests();
        ZVSortedAlbums::classSide().resetForTests();
        // covers_ is a member of this fixture and dies with it, so the pointer installed in SetUp
        // has to be withdrawn before the next test.
        ItemCovers::install(nullptr);
        BrowseScreenTest::TearDown();
    }

    BrowseLibraryDouble& browse() { return double_.browse(); }
    // The screen as the root of a navigation stack, shown.
    template <class S>
    S* show(S* screen)
    {
        // A second call in the same test destroys the earlier stack, so pointers to screens on it
        // must not be used afterwards. Tests that loop over cases call this once per case and take
        // the new pointer.
        libNav_ = std::make_unique<NavigationController>(screen);
        window_->setRootViewController(libNav_.get());
        settle();
        return screen;
    }
    NavigationController* nav() { return libNav_.get(); }
    bool loaded(BVBase* screen)
    {
        // Either of the two low bits of the state is enough, and a screen without a list counts as
        // not loaded. A list still being sorted is refused because its rows may yet move. Tests
        // that need every row wait for ZVBaseList::Complete as well.
        return waitFor([screen] { return screen->myList() && (screen->myList()->state() & 3) && !screen->myList()->isSorting(); });
    }
    void tap(BVBase* screen, int section, int row)
    {
        // Calls the table's delegate method directly instead of sending a touch, so the row need
        // not be visible. In screens with a first row of their own that row is section 0, and the
        // list's sections start at 1.
        screen->tableViewDidSelectRowAtIndexPath(screen->tableView(), IndexPath(section, row));
        settle();
    }
    // The last POST that plays (its commands "playlist..."), once it holds that many commands or more.
    QList<List> lastPost(int atLeast = 1)
    {
        // Goes from the newest POST back to playsSeen_ and takes the first whose opening command
        // starts with "playlist", which covers both "playlist" and "playlistcontrol". Other POSTs
        // are passed over. With atLeast 3, a POST of one command is passed over too.
        const auto playPost = [this, atLeast]() -> QList<List> {
            const QList<QList<List>> all = posts();
            for (qsizetype i = all.size() - 1; i >= playsSeen_; --i) {
                const QString word = all[i].value(0).at(0).toString();
                if (word.startsWith(QLatin1String("playlist")) && all[i].size() >= atLeast) {
                    // Marks this POST and the ones before it as used. After a match at index 3 the
                    // next call looks from index 4 on, so a tap that sent nothing can't be
                    // mistaken for the tap before it.
                    playsSeen_ = int(i) + 1;
                    return all[i];
                }
            }
            return {};
        };
        // Stays empty if no such POST comes before waitFor gives up. The caller's comparison then
        // fails, and several callers print posts() to show what was sent instead.
        QList<List> found;
        waitFor([&] {
            found = playPost();
            return !found.isEmpty();
        });
        return found;
    }
    // Index of the first POST that lastPost() may still return.
    int playsSeen_ = 0;
    // Every screen made by that class name is recorded instead (a plain screen takes its place).
    void recordScreens(const QString& className, const QStringList& initialisers)
    {
        for (const QString& init : initialisers) {
            // The initialiser is captured by value because the loop variable is gone by the time a
            // screen is made. Initialisers that are not in the list are not recorded. made_ grows
            // through the whole test, so a second screen is found at made_[1].
            ScreenClasses::registerScreen(className, init, [this, init](const ScreenArguments& a) {
                made_.append(MadeScreen{init, a});
                return new ViewController();
            });
        }
    }
    // The album's tracks as the server loads them.
    List albumTracks(int albumId)
    {
        // The expected order comes from the double's own answer with sort:tracknum, so an index in
        // this list is the index a jump must use after the album is loaded. The 1000 is simply
        // more than an album here has.
        return browse().peek(List{"titles", 0, 1000, QStringLiteral("album_id:%1").arg(albumId), "sort:tracknum", "tags:altedi"}).toDict().value("titles_loop").toList();
    }
    PlayerDouble::Player& player() { return *double_.players().player(kPlayerID); }
    // The server's status pushed again with the player's and the server's preferences changed.
    void pushStatus(const Dict& playerPrefs, const Dict& serverPrefs = Dict())
    {
        // Starts from a complete record of the player, and the given preferences then replace or
        // extend its entries. Anything not passed returns to the record's own value, so
        // preferences from an earlier call don't add up.
        Dict p = ServerStatusData::player(kPlayerID, QStringLiteral("Kitchen"));
        p.addEntries(playerPrefs);
        Dict status = ServerStatusData::withPlayers(List{p});
        status.addEntries(serverPrefs);
        // The reply is replaced before the push, so that the pushed status carries the new values.
        // The app takes them in later, which is why callers wait until the player or the server
        // object shows the change.
        double_.cometd().setReply("serverstatus", status);
        double_.cometd().pushSubscription("serverstatus");
    }
    void setMode(BVBase* screen, const QString& mode) { screen->playModeButton()->setMode(mode); }
    Label* specialLabel(BVBase* screen)
    {
        // Gives null when the first row has no cell or the cell has no such label, so tests assert
        // the label before they read it.
        TableViewCell* cell = screen->tableView()->cellForRowAtIndexPath(IndexPath(0, 0));
        return cell ? qobject_cast<Label*>(cell->viewWithTag(BVBase::kSpecialLabelTag)) : nullptr;
    }
    // A library with at least one album of two discs and five tracks or more.
    int multiDiscAlbum(int albums = 60)
    {
        // Five tracks are needed because a test taps the fifth. Compilations are left out because
        // a test looks the album up again through its artist's songs. The result is 0 if no album
        // fits.
        library().generate(albums, 5);
        for (const LibraryDouble::Album& a : library().albums()) {
            const auto tracks = browse().tracksOfAlbum(a.id);
            if (tracks.front().discCount > 1 && tracks.size() >= 5 && !a.compilation)
                return a.id;
        }
        return 0;
    }

    std::unique_ptr<NavigationController> libNav_;
    QList<MadeScreen> made_;
    AlbumCovers covers_;
};

// --- The screens by class name ----------------------------------------------------------------------------

TEST_F(LibraryScreensTest, TheMainMenusLibraryItemsMakeTheirScreensByClassName)
{
    struct Case {
        const char* className;
        const char* title;
    };
    // The root title passed below is empty, so the titles listed here are the ones the screens
    // give themselves.
    const Case cases[] = {{"BVAlbums", "Albums"}, {"BVArtists", "Artists"}, {"BVGenres", "Genres"},
                          {"BVPlaylists", "Playlists"}, {"BVSearch", "Search"}, {"BVNewMusic", "New Music"}};
    for (const Case& c : cases) {
        std::unique_ptr<ViewController> screen(ScreenClasses::makeWithRootTitle(QString::fromLatin1(c.className), QString(), Value()));
        ASSERT_TRUE(screen) << c.className;
        EXPECT_EQ(screen->title(), QString::fromLatin1(c.title)) << c.className;
        EXPECT_TRUE(qobject_cast<BVBase*>(screen.get())) << c.className;
    }
    ScreenArguments a;
    a.title = QStringLiteral("Tracks");
    a.criterion = Dict{{"album_id", 1}};
    a.sortOrder = SortFlag::TrackNumber;
    std::unique_ptr<ViewController> tracks(ScreenClasses::make("BVTracks", "initWithTitle:andCriterion:andSortOrder:", a));
    EXPECT_TRUE(qobject_cast<BVTracks*>(tracks.get()));
    // The same arguments serve the second initialiser, which also takes cleanCriterion. The test
    // checks only the type that comes out, and neither screen is shown.
    a.cleanCriterion = true;
    std::unique_ptr<ViewController> albums(ScreenClasses::make("BVAlbums", "initWithTitle:andCriterion:andSortOrder:cleanCriterion:", a));
    EXPECT_TRUE(qobject_cast<BVAlbums*>(albums.get()));
}

// --- An album's tracks -----------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, AnAlbumsFirstTrackLoadsTheAlbumAndTheFifthJumpsToItWithShuffleOff)
{
    const int albumId = multiDiscAlbum();
    ASSERT_GT(albumId, 0);
    const List server = albumTracks(albumId);
    auto* screen = show(new BVTracks(library().album(albumId)->title, Dict{{"album_id", albumId}}, SortFlag::TrackNumber));
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->count(), server.size());
    EXPECT_EQ(screen->bvSpecialRowHeight(), BVTracks::kCoverSpecialRowHeight);
    ASSERT_TRUE(specialLabel(screen));
    EXPECT_EQ(specialLabel(screen)->text(), QStringLiteral("Play shuffled (%1) ").arg(server.size()));
    EXPECT_TRUE(screen->tableView()->cellForRowAtIndexPath(IndexPath(0, 0))->accessoryView());  // the shuffle mark

    // The load names the album and not the tapped track. The position in it is sent as a separate
    // command, and for the first track that command is left out.
    const List load{"playlistcontrol", "cmd:load", QStringLiteral("album_id:%1").arg(albumId)};
    tap(screen, 1, 0);
    EXPECT_EQ(lastPost(), QList<List>{load}) << postsText(posts());  // the first track: no jump

    // With shuffle on, it goes off first; the fifth track is jumped to.
    player().shuffle = 1;
    double_.players().pushStatus(kPlayerID);
    // The tap decides from the app's own copy of the player, so it has to wait until the pushed
    // shuffle state has arrived there.
    ASSERT_TRUE(waitFor([] { return ZVPlayer::currentPlayer()->shuffle() == 1; }));
    tap(screen, 1, 4);
    // The order matters: a load with shuffle still on could put the tracks in another order, and
    // index 4 would then play some other track. The index counts from 0, so the fifth track is 4.
    const QList<List> expected{List{"playlist", "shuffle", 0}, load, List{"playlist", "index", 4}};
    EXPECT_EQ(lastPost(3), expected) << postsText(posts());
    // The player plays the album from that track.
    ASSERT_TRUE(waitFor([&] { return player().playlist.size() == server.size() && player().index == 4; }));
    // Both ids are brought to text first, so that a number on one side and a string on the other
    // still compare equal.
    EXPECT_EQ(textForm(player().playlist.at(4).toDict().value("id")), textForm(server.at(4).toDict().value("id")));
    savePng(window_.get(), QStringLiteral("library-album-tracks"));
}

TEST_F(LibraryScreensTest, OtherModesAndPlayersThatPlayNoOtherTracksSendTheTrackAlone)
{
    struct Case {
        const char* mode;
        bool playsOthers;
        bool showsNowPlaying;
    };
    // The track goes out alone for two different reasons. In the first case the mode is load but
    // the player is set to play no other tracks. In the other two the player would play them, but
    // add and insert take just the tapped track.
    const Case cases[] = {{"load", false, true}, {"add", true, false}, {"insert", true, false}};
    const int albumId = multiDiscAlbum();
    app_.addAppState(QStringLiteral("1"), QStringLiteral("autoNowPlaying"));
    auto* screen = show(new BVTracks(QStringLiteral("Album"), Dict{{"album_id", albumId}}, SortFlag::TrackNumber));
    ASSERT_TRUE(loaded(screen));
    const QString track = screen->getElementForIndexPath(IndexPath(1, 2));
    ASSERT_TRUE(track.startsWith("track_id:"));
    for (const Case& c : cases) {
        // The app state is the opposite of the player's preference in each case: "0" where other
        // tracks are played and "1" where they are not, so the two settings agree.
        app_.addAppState(c.playsOthers ? QStringLiteral("0") : QStringLiteral("1"), QStringLiteral("playotherNoOverride"));
        pushStatus(Dict{{"playtrackalbum", c.playsOthers ? 1 : 0}});
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::currentPlayer()->playothertracks() == c.playsOthers; })) << c.mode;
        // The load case leaves Now Playing on top of the stack. Without going back to the root,
        // the next case would find it there and its check would fail.
        nav()->popToRootViewControllerAnimated(false);
        settle();
        setMode(screen, QString::fromLatin1(c.mode));
        tap(screen, 1, 2);
        // The inner parentheses are for the preprocessor, which would otherwise split the macro's
        // arguments at the commas inside the braces.
        EXPECT_EQ(lastPost(), QList<List>{(List{"playlistcontrol", QStringLiteral("cmd:") + c.mode, track})}) << c.mode;
        EXPECT_EQ(nav()->topViewController() == screens_.nowPlaying, c.showsNowPlaying) << c.mode;
    }
}

TEST_F(LibraryScreensTest, AllSongsKeepTracksOfTwoDiscsInTheServersOrderSoTheJumpPlaysTheTappedTrack)
{
    const int albumId = multiDiscAlbum();
    const LibraryDouble::Album* album = library().album(albumId);
    const List server = albumTracks(albumId);
    // The artist's songs by album, disc and number ("All Songs" of the artist's albums).
    auto* screen = show(new BVTracks(QString(), Dict{{"artist_id", album->artistId}}, SortFlag::AlbumNumberTitle));
    ASSERT_TRUE(loaded(screen));
    int section = -1;
    // The list's sections are searched for the one headed by the album's title. The table has the
    // first row as its section 0, so list section s is table section s + 1.
    for (int s = 0; s < screen->myList()->indexes().size(); ++s) {
        if (screen->myList()->indexes().at(s).key() == album->title)
            section = s + 1;
    }
    ASSERT_GT(section, 0);
    // The first track of the second disc: wherever the album's load puts it, the jump goes there.
    int firstOfDisc2 = -1;
    // The disc number is compared as text, the way the reply holds it. Position 0 is refused
    // afterwards, because an album starting with its second disc would not show whether the jump
    // counts the tracks before it.
    for (int i = 0; i < server.size() && firstOfDisc2 < 0; ++i) {
        if (server.at(i).toDict().value("disc") == Value("2"))
            firstOfDisc2 = i;
    }
    ASSERT_GT(firstOfDisc2, 0);
    // The position in the server's reply is used as the row. If disc one has three tracks, row 3
    // is tapped and index 3 expected, which holds only while the section keeps the server's order.
    // Sorting by track number alone would mix the discs.
    tap(screen, section, firstOfDisc2);
    ASSERT_TRUE(waitFor([&] { return player().playlist.size() == server.size(); })) << postsText(posts());
    ASSERT_TRUE(waitFor([&] { return player().index == firstOfDisc2; }));
    EXPECT_EQ(textForm(player().playlist.at(firstOfDisc2).toDict().value("id")), textForm(server.at(firstOfDisc2).toDict().value("id")));
}

TEST_F(LibraryScreensTest, CriterionValuesWithQuotesAndBackslashesReachTheServerAsOneWord)
{
    library().generate(20, 2);
    // The text itself is a "b" \c. It has spaces, quotes and a backslash, so it would break if the
    // words were joined and split again or put into JSON without escaping.
    const QString tricky = QStringLiteral("a \"b\" \\c");
    auto* screen = show(new BVTracks(QStringLiteral("Tricky"), Dict{{"genre_id", 1}, {"search", tricky}}, SortFlag::AlbumNumberTitle));
    ASSERT_TRUE(loaded(screen));
    setMode(screen, BVBase::kAdd);
    // The first row stands for the whole criterion, so each of its entries becomes one "key:value"
    // word of the command and no track is named.
    tap(screen, 0, 0);
    EXPECT_EQ(lastPost(), QList<List>{(List{"playlistcontrol", "cmd:add", "genre_id:1", "search:" + tricky})}) << postsText(posts());
    // The POST itself is valid JSON, whatever the value holds.
    const RecordedRequest last = double_.http().requests("/cometd").last();
    // Comparing the commands shows that the value survived. Parsing the recorded body also shows
    // that the request was well formed as it was sent.
    EXPECT_TRUE(last.json().isList());
}

TEST_F(LibraryScreensTest, UnderThePlayBlockOnlyAddAndInsertAreOfferedAndAStoredLoadStaysAway)
{
    library().generate(10, 2);
    app_.addAppState(QStringLiteral("1"), QStringLiteral("partyModeEnabled"));
    // The stored mode is one that the block takes away. The button has to start at add instead, as
    // load is not among its two states.
    app_.addAppState(QStringLiteral("load"), QStringLiteral("playmode"));
    auto* screen = show(new BVTracks(QStringLiteral("Album"), Dict{{"album_id", 1}}, SortFlag::TrackNumber));
    NPUIMultiStateButton* button = screen->playModeButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->stateCount(), 2);
    EXPECT_EQ(button->mode(), Value(BVBase::kAdd));
    finger_->tap(button);
    EXPECT_EQ(button->mode(), Value(BVBase::kInsert));
    // A tap also stores the new mode, so the "load" kept until now is overwritten by "insert". The
    // second tap wraps round to add, since there is no third state.
    EXPECT_EQ(app_.getAppStateForKey("playmode"), Value(BVBase::kInsert));
    finger_->tap(button);
    EXPECT_EQ(button->mode(), Value(BVBase::kAdd));
}

TEST_F(LibraryScreensTest, WithoutAnAlbumTheFirstRowHasNoCoverAndShowsTheTotalOnlyOnceKnown)
{
    library().generate(30, 2);
    // Results are held back so that the screen can be looked at before any reply has reached it.
    // That is the only time the label has no total.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    auto* screen = show(new BVTracks(QStringLiteral("Genre"), Dict{{"genre_id", 2}}, SortFlag::AlbumNumberTitle));
    EXPECT_EQ(screen->bvSpecialRowHeight(), BVTracks::kPlainSpecialRowHeight);
    ASSERT_TRUE(specialLabel(screen));
    EXPECT_EQ(specialLabel(screen)->text(), "Play shuffled");
    // The label starts near the left edge, as there is no cover beside it to leave room for.
    EXPECT_EQ(specialLabel(screen)->frame().left(), 10);
    ASSERT_TRUE(releaseUntil([&] { return screen->myList()->state() & 3; }));
    // Results flow by themselves again from here. Otherwise the remaining pages would stay held
    // and loaded() might wait in vain.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::AfterAck);
    ASSERT_TRUE(loaded(screen));
    // The total is numentries(), the number the server reports, and not the number of rows fetched
    // so far.
    EXPECT_EQ(specialLabel(screen)->text(), QStringLiteral("Play shuffled (%1) ").arg(screen->numentries()));
    // Server order is not the sort here: no shuffle mark.
    EXPECT_FALSE(screen->tableView()->cellForRowAtIndexPath(IndexPath(0, 0))->accessoryView());
}

TEST_F(LibraryScreensTest, AHoldOnATrackOpensItsInformationMenu)
{
    library().generate(10, 2);
    recordScreens("BVContextMenu", {"initWithTitle:andItemTitle:andCommand:andWindowFields:"});
    auto* screen = show(new BVTracks(QStringLiteral("Album"), Dict{{"album_id", 3}}, SortFlag::TrackNumber));
    ASSERT_TRUE(loaded(screen));
    const QString element = screen->getElementForIndexPath(IndexPath(1, 1));
    // Calls what a hold on the row leads to, without sending the touch itself.
    screen->directPlayWithIndexPath(IndexPath(1, 1));
    ASSERT_EQ(made_.size(), 1);
    EXPECT_EQ(made_[0].arguments.title, "Song Info");
    const Dict command = made_[0].arguments.command.toDict();
    EXPECT_EQ(command.value("cmd"), Value(List{"trackinfo", "items"}));
    // The element is a word such as "track_id:12", and section 1 after splitting at the colon is
    // the "12". The command wants key and value apart.
    EXPECT_EQ(command.value("params"), Value(Dict{{"track_id", element.section(u':', 1)}, {"menu", "nowhere"}}));
}

// --- A playlist's tracks -----------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, APlaylistPlaysFromTheTappedTrackAndItsNameHeadsTheFirstRows)
{
    library().generate(40, 2);
    QList<int> ids;
    // There are 51 tracks but 40 albums, so the index wraps and the last eleven tracks repeat the
    // first eleven. A playlist may hold a track twice, and count() below must still be 51.
    for (int i = 0; i < 51; ++i)
        ids << browse().tracksOfAlbum(library().albums().at(i % 40).id).at(0).id;
    const int id = browse().addPlaylist("Long Mix", ids);
    auto* screen = show(new BVPlaylistsTracks(QStringLiteral("Long Mix"), Dict{{"playlist_id", id}}, SortFlag::Unsorted));
    ASSERT_TRUE(loaded(screen));
    EXPECT_EQ(screen->count(), 51);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(screen->tableView(), 1), "Long Mix");
    // The rows come in blocks of 25, each headed by the position it starts at. The first block
    // would be "0" and carries the playlist's name instead.
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(screen->tableView(), 2), "25");
    EXPECT_EQ(screen->bvRowHeight(), BVPlaylistsTracks::kRowHeight);

    const List load{"playlistcontrol", "cmd:load", QStringLiteral("playlist_id:%1").arg(id)};
    tap(screen, 1, 0);
    // Unlike an album, a playlist is cleared first and gets its index even for the first track, so
    // three commands are expected here where the album sent one.
    EXPECT_EQ(lastPost(3), (QList<List>{List{"playlist", "clear"}, load, List{"playlist", "index", 0}})) << postsText(posts());
    tap(screen, 2, 3);  // the 29th track
    // The second block starts at 25, so its row 3 is 25 + 3 = 28 counted from 0.
    EXPECT_EQ(lastPost(3).last(), (List{"playlist", "index", 28}));
    ASSERT_TRUE(waitFor([&] { return player().playlist.size() == 51 && player().index == 28; }));
    // A tap on a cover plays the track's album.
    TableViewCell* cell = screen->tableView()->cellForRowAtIndexPath(IndexPath(1, 1));
    auto* cover = qobject_cast<ZVImageControl*>(cell->viewWithTag(BVPlaylistsTracks::kCoverTag));
    ASSERT_TRUE(cover);
    // The handler gets just the cover control and has to find the row from it. The expected word
    // is the album of row 1, so the playlist itself is not loaded again.
    screen->artworkPlay(cover);
    EXPECT_EQ(lastPost(), QList<List>{(List{"playlistcontrol", "cmd:load", screen->getAlbumElementForIndexPath(IndexPath(1, 1))})});
}

// --- Albums ----------------------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, TheAlbumsTabMakesItsMasterAheadOfTimeAndShowsCoverRowsWithTheIndex)
{
    library().generate(120, 7);
    BVAlbums* screen = BVAlbums::rootScreen(QString());
    EXPECT_EQ(screen->title(), "Albums");
    // Making the screen does not make the list shared by the albums screens. A timer does, and
    // advance() moves the clock to it.
    EXPECT_FALSE(ZVAlbums::masterList());
    advance(BVAlbums::kMasterDelay);
    ASSERT_TRUE(ZVAlbums::masterList());  // made 17 s after the screen, shown or not
    show(screen);
    // The screen adopts the shared list instead of asking for one of its own.
    EXPECT_EQ(screen->myList(), ZVAlbums::masterList());
    ASSERT_TRUE(loaded(screen));
    ASSERT_TRUE(waitFor([&] { return screen->myList()->state() == ZVBaseList::Complete; }));
    screen->tableView()->reloadData();
    settle();
    // value(0) gives null when nothing is visible, so an empty table fails the next assertion
    // instead of reading past the end.
    auto* first = qobject_cast<SBCellBase*>(screen->tableView()->visibleCells().value(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "AVCellList");
    EXPECT_EQ(screen->tableView()->rowHeight(), BVAlbums::kRowHeight);
    // The covers of the rows shown arrive.
    ASSERT_TRUE(waitFor([&] {
        // Settling inside the condition lets rows be drawn and their cover requests go out between
        // checks. A single settle before the wait might come too early.
        settle();
        return library().coversServed() >= 5;
    }));
    screen->tableView()->reloadData();
    settle();
    savePng(window_.get(), QStringLiteral("library-albums-tab"));
    // Selecting an album opens its tracks in server order.
    const ZVListPath top = screen->myList()->indexPathForRow(0);
    const Dict entry = screen->myList()->entryForRow(0);
    tap(screen, top.section, top.row);
    auto* tracks = qobject_cast<BVTracks*>(nav()->topViewController());
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->criterion(), (Dict{{"album_id", entry.value("id")}}));
    EXPECT_EQ(tracks->sortOrder(), SortFlag::TrackNumber);
    EXPECT_EQ(tracks->title(), entry.value("album").toString());
}

TEST_F(LibraryScreensTest, DrawingARowAsksForUpToFifteenCoversAheadInTheScrollDirection)
{
    library().generate(100, 3);
    // An albums list the test draws row by row (prefetchCovers is what drawing a row runs).
    class Drawn : public BVAlbums {
    public:
        Drawn() : BVAlbums(Form::Criterion) {}
        using BVAlbums::prefetchCovers;
        using BVBase::setList;
    };
    Drawn screen;
    screen.setList(ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), SortFlag::Album, ZVBaseList::Action(), 100));
    ASSERT_TRUE(loaded(&screen));
    // Down from the top, as the cases say.
    BVAlbums::resetPrefetchForTests();
    // The calls build on each other, because the last row and the window's end are kept in the
    // class. Row 1 gives 1 + 15 = 16 and row 3 gives 3 + 15 = 18, but row 2 gives 30 and not 17.
    // Moving or dropping a call changes the results after it.
    screen.prefetchCovers(1);
    EXPECT_EQ(BVAlbums::prefetchWindowEnd(), 16);
    screen.prefetchCovers(2);
    EXPECT_EQ(BVAlbums::prefetchWindowEnd(), 30);
    screen.prefetchCovers(3);
    EXPECT_EQ(BVAlbums::prefetchWindowEnd(), 18);
    EXPECT_EQ(BVAlbums::prefetchLastRow(), 3);
    // Up: from row 5 to row 0 nothing is asked (the window would start at -1).
    screen.prefetchCovers(5);
    // The queue's length is taken before the upward step and must be the same after it. The
    // window's end still moves to 0, so the step is noted although it asks for nothing.
    const int queued = int(ZVCoverService::shared().queue().size());
    screen.prefetchCovers(0);
    EXPECT_EQ(int(ZVCoverService::shared().queue().size()), queued);
    EXPECT_EQ(BVAlbums::prefetchWindowEnd(), 0);
    // The last row of the list asks for nothing beyond it.
    screen.prefetchCovers(99);
    // 99 is the last index of 100 albums. The window is cut off there instead of running to 99 +
    // 15 = 114.
    EXPECT_EQ(BVAlbums::prefetchWindowEnd(), 99);
}

TEST_F(LibraryScreensTest, AnArtistsAlbumsStartWithAllSongsAndPassTheArtistOn)
{
    library().generate(60, 4);
    const int artist = library().albums().front().artistId;
    BVAlbums* screen = show(BVAlbums::criterionScreen(QStringLiteral("Artist"), Dict{{"artist_id", artist}}, SortFlag::YearAlbum));
    ASSERT_TRUE(loaded(screen));
    EXPECT_TRUE(screen->offsetItem());
    // Section 0 is the "All Songs" row. It passes the artist on with the tracks sorted by album,
    // while an album row below opens its tracks by number.
    tap(screen, 0, 0);
    auto* all = qobject_cast<BVTracks*>(nav()->topViewController());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->sortOrder(), SortFlag::AlbumNumberTitle);
    EXPECT_EQ(all->title(), QString());
    EXPECT_EQ(all->criterion(), (Dict{{"artist_id", artist}}));
    nav()->popToRootViewControllerAnimated(false);
    settle();
    // The list knows nothing of the first row, so listPath turns the table's path into the list's
    // own. The entry is read before the tap so that the opened screen can be compared with it.
    const Dict album = screen->myList()->entryForIndexPath(screen->listPath(IndexPath(1, 0)), true);
    tap(screen, 1, 0);
    auto* tracks = qobject_cast<BVTracks*>(nav()->topViewController());
    ASSERT_TRUE(tracks);
    // The artist stays in the criterion beside the album, so the tracks are narrowed by both.
    EXPECT_EQ(tracks->criterion(), (Dict{{"album_id", album.value("id")}, {"artist_id", artist}}));
    EXPECT_EQ(tracks->sortOrder(), SortFlag::TrackNumber);

    // A cleaned criterion keeps only what names a set of albums; the list asks with all of it.
    BVAlbums* cleaned = BVAlbums::criterionScreen(QStringLiteral("Genre"), Dict{{"album_id", 3}, {"genre_id", 5}}, SortFlag::Album, true);
    EXPECT_EQ(cleaned->criterion(), (Dict{{"genre_id", 5}}));
    // The criterion kept by the screen has lost the album, but the query sent must still have it.
    // isEmpty() comes first because last() on an empty list is not allowed.
    ASSERT_TRUE(waitFor([&] { return !browse().queries("albums").isEmpty() && browse().queries("albums").last().indexOfIdentity(Value("album_id:3")) >= 0; }));
    // This screen was never put on a stack, so the test owns it and deletes it, after the wait for
    // its query.
    delete cleaned;
}

TEST_F(LibraryScreensTest, ASingleAlbumOrArtistOpensByItselfUnlessTheSwitchInhibitsIt)
{
    library().generate(12, 4);
    const LibraryDouble::Album& one = library().albums().at(3);
    // A genre whose albums are all by one artist lists that artist alone.
    QHash<int, QSet<int>> artistsOfGenre;
    // Collects the artists of each genre as a set, so an artist with several albums in a genre
    // counts once. A set of size 1 marks a genre that suits the test, and whichever the hash gives
    // first will do.
    for (const LibraryDouble::Album& a : library().albums())
        artistsOfGenre[a.genreId].insert(a.artistId);
    int lonelyGenre = -1;
    for (auto it = artistsOfGenre.cbegin(); it != artistsOfGenre.cend() && lonelyGenre < 0; ++it) {
        if (it->size() == 1)
            lonelyGenre = it.key();
    }
    ASSERT_GE(lonelyGenre, 0);

    struct Case {
        const char* what;
        Value stored;  // as the settings switch writes it, or as a default would be
        bool opens;
    };
    // The text "1" and the number 1 must both inhibit the opening. The text "0" and a missing
    // value must both allow it, so a check for mere presence, or for a non-empty string, would
    // fail the second case.
    const QList<Case> cases{{"switched on", Value("1"), false}, {"switched off", Value("0"), true},
                            {"a number", Value(1), false}, {"never set", Value(), true}};
    for (const bool artists : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(artists ? "artists, " : "albums, ") + c.what);
            // A null case removes the key instead of storing a null, as the previous case has left
            // a value there.
            if (c.stored.isNull())
                app_.removeAppStateForKey(QStringLiteral("inhibitPushout"));
            else
                app_.addAppState(c.stored, QStringLiteral("inhibitPushout"));
            // The two screens have different types, and the conditional operator needs one common
            // type, hence the cast to the base class.
            BVBase* screen = artists ? static_cast<BVBase*>(show(new BVArtists(QStringLiteral("Genre"), Dict{{"genre_id", lonelyGenre}}, SortFlag::Artist)))
                                     : show(BVAlbums::criterionScreen(QStringLiteral("One"), Dict{{"album_id", one.id}}, SortFlag::Album));
            ASSERT_TRUE(loaded(screen));
            ASSERT_EQ(screen->count(), 1);
            settle();
            ViewController* top = nav()->topViewController();
            // Nothing was tapped, so a different top screen can only have been opened by the list
            // itself. An artist must lead to albums and an album to tracks.
            EXPECT_EQ(top != screen, c.opens);
            if (top != screen) {
                EXPECT_TRUE(artists ? qobject_cast<BVAlbums*>(top) != nullptr : qobject_cast<BVTracks*>(top) != nullptr);
            }
        }
    }
}

TEST_F(LibraryScreensTest, NewMusicListsTheNewestAlbumsAndEveryLiveScreenRefillsInTheForeground)
{
    library().generate(130, 4);
    auto* first = show(new BVNewMusic(QString()));
    EXPECT_EQ(first->title(), "New Music");
    ASSERT_TRUE(loaded(first));
    // The screen is limited to the number the server sets for new music, while numentries() still
    // reports the whole library of 130. The two must not be confused.
    EXPECT_EQ(first->count(), server_->browseagelimit());
    EXPECT_EQ(first->numentries(), 130);
    // The album with the highest id is the newest, so 130 comes first.
    EXPECT_EQ(first->myList()->entryForRow(0).value("id").toInt(), 130);
    EXPECT_EQ(first->tableViewTitleForHeaderInSection(first->tableView(), 0), QString());
    EXPECT_EQ(first->tableViewTitleForHeaderInSection(first->tableView(), 1), "25");
    auto second = std::make_unique<BVNewMusic>(QStringLiteral("Also New"));
    // A screen counts as live from its construction until it is destroyed, shown or not. The count
    // drops back to 1 once the second is reset.
    EXPECT_EQ(BVNewMusic::liveScreens().size(), 2);
    ZVBaseList* kept = first->myList();
    BrowseScreenLists().rePopulateNewMusic();
    // The second screen was not shown and the refill is what gives it a list. The first already
    // has one, and the pointer comparison proves that it was not replaced by an equal one.
    EXPECT_TRUE(second->myList());
    EXPECT_EQ(first->myList(), kept);  // a screen that has its list keeps it
    second.reset();
    EXPECT_EQ(BVNewMusic::liveScreens().size(), 1);
}

TEST_F(LibraryScreensTest, AServerChangeReleasesTheMastersAndMakesThemAgainLater)
{
    library().generate(20, 4);
    BVAlbums* albums = show(BVAlbums::rootScreen(QString()));
    auto artists = std::unique_ptr<BVArtists>(BVArtists::rootScreen(QString()));
    // This screen isn't shown, so its shared list is made by hand here.
    artists->initMasterTable();
    ASSERT_TRUE(loaded(albums));
    ASSERT_TRUE(ZVArtists::masterList());
    Notification change;
    // The handlers are called directly, so the server itself does not change. This tests just what
    // the screens do on the notification.
    albums->notifyServerChange(change);
    artists->notifyServerChange(change);
    EXPECT_FALSE(albums->myList());
    // The screen lets go of its list at once, but the shared lists go only after this delay. Both
    // steps are checked apart.
    advance(BVAlbums::kReleaseDelay);
    settle();
    EXPECT_FALSE(ZVAlbums::masterList());
    EXPECT_FALSE(ZVArtists::masterList());
    advance(BVArtists::kMasterDelay);
    EXPECT_TRUE(ZVArtists::masterList());
    EXPECT_FALSE(ZVAlbums::masterList());
    // The clock has already moved by the artists' delay, so just the difference is added. The
    // albums' list must not be there before it has passed, which the line above checks.
    advance(BVAlbums::kMasterDelay - BVArtists::kMasterDelay);
    EXPECT_TRUE(ZVAlbums::masterList());
}

TEST_F(LibraryScreensTest, TheSortedAlbumsFillAgainAfterTheServerChangesUnderThem)
{
    library().generate(40, 5);
    // The root screen is at the bottom of the stack and the sorted one is pushed on it, so both
    // kinds of list are in use when the server goes away.
    ASSERT_TRUE(loaded(show(BVAlbums::rootScreen(QString()))));
    BVAlbums* shown = BVAlbums::sortedScreen(QStringLiteral("Sorted"));
    nav()->pushViewController(shown, false);
    settle();
    ASSERT_TRUE(loaded(shown));
    ASSERT_EQ(shown->count(), 40);

    ZVServer::setCurrentServer(nullptr);
    advance(BVAlbums::kReleaseDelay);
    settle();
    ZVServer::setCurrentServer(server_);
    // The same server comes back, but its notification stream has to be subscribed again before
    // the rest can go on.
    ASSERT_TRUE(waitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
    server_->setCacheInfo(0);
    advance(BVAlbums::kMasterDelay);
    const auto fullRows = [](BVAlbums* screen) {
        // The row count can be known before the rows are there, so the last of the 40 rows, index
        // 39, must have an entry too.
        return screen->myList() && screen->count() == 40 && !screen->myList()->entryForRow(39).isNull();
    };

    // A sorted screen opened after the change gets a master of the new server.
    auto* later = BVAlbums::sortedScreen(QStringLiteral("Sorted"));
    nav()->pushViewController(later, false);
    settle();
    ASSERT_TRUE(loaded(later));
    EXPECT_TRUE(waitFor([&] { return fullRows(later); })) << later->count();
    EXPECT_NE(later->myList()->state(), ZVBaseList::Failed);

    // The one that was shown during the change fills again when shown again, in the sorted order.
    nav()->popViewControllerAnimated(false);
    // Popping removes the later screen and shows the first again, which is the event expected to
    // make it fill.
    settle();
    ASSERT_EQ(nav()->topViewController(), shown);
    EXPECT_TRUE(waitFor([&] { return fullRows(shown); })) << shown->count();
    const auto ids = [](const List& items) {
        QStringList out;
        for (const Value& item : items)
            out.append(item.toDict().value("id").toString());
        return out;
    };
    const QStringList sortedOrder =
        ids(browse().peek(List{"albums", 0, 1000, "sort:artflow", "tags:s"}).toDict().value("albums_loop").toList());
    // Guards the final comparison. If the library happened to give the same ids in both orders, a
    // list filled in the plain order would pass unnoticed.
    ASSERT_NE(sortedOrder, ids(browse().peek(List{"albums", 0, 1000, "tags:ljywags"}).toDict().value("albums_loop").toList()))
        << "the library must tell the two orders apart";
    List shownRows;
    // Reads the rows through the flat index, so that the sections can't hide a wrong order between
    // them.
    for (int row = 0; row < shown->count(); ++row)
        shownRows.append(shown->myList()->entryForRow(row));
    EXPECT_EQ(ids(shownRows), sortedOrder);
}

// --- Artists and genres -------------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, ArtistRowsShowTheirDisclosureUntilTheIndexTakesTheEdge)
{
    // The two sizes are meant to fall on either side of the 51 rows from which the index is shown.
    // The expectation below follows the actual count, as the number of artists is not the number
    // of albums.
    for (const int albums : {20, 300}) {
        library().generate(albums, 6);
        // Drops the list of the library generated for the previous size, so the second round loads
        // the new artists.
        ZVArtists::classSide().resetForTests();
        BVArtists* screen = show(BVArtists::rootScreen(QString()));
        ASSERT_TRUE(loaded(screen));
        ASSERT_TRUE(waitFor([&] { return screen->myList()->state() == ZVBaseList::Complete; }));
        screen->tableView()->reloadData();
        settle();
        TableViewCell* row = screen->tableView()->cellForRowAtIndexPath(IndexPath(1, 0));
        // The first section may be empty or have no visible cell, so the later ones are tried
        // until one gives a cell. Any artist row will do for the accessory.
        if (!row) {
            for (int s = 1; s < 28 && !row; ++s)
                row = screen->tableView()->cellForRowAtIndexPath(IndexPath(s, 0));
        }
        ASSERT_TRUE(row) << albums;
        const bool indexed = screen->count() >= 51;
        EXPECT_EQ(row->accessoryType() == TableViewCell::AccessoryType::DisclosureIndicator, !indexed) << screen->count();
        if (albums == 300)
            savePng(window_.get(), QStringLiteral("library-artists"));
    }
}

TEST_F(LibraryScreensTest, AllAlbumsOpensTheSortedAlbumsWhereArtistsCarryTextKeysAndGenresNarrowAsTheServerSays)
{
    library().generate(40, 6);
    BVArtists* root = show(BVArtists::rootScreen(QString()));
    ASSERT_TRUE(loaded(root));
    // This is the condition for the sorted albums: the artists carry text keys. Without it the tap
    // below would be testing something else.
    ASSERT_EQ(root->myList()->sort(), SortFlag::TextKey);
    tap(root, 0, 0);
    auto* sorted = qobject_cast<BVAlbums*>(nav()->topViewController());
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted->form(), BVAlbums::Form::Sorted);
    EXPECT_EQ(sorted->title(), "All Albums");

    const int genre = library().albums().front().genreId;
    // Opens an artist of the genre and returns the criterion of the albums screen together with
    // the artist's id. It returns a value, so it can't use ASSERT, which needs a void function.
    // EXPECT is used, and a screen that did not open gives a null criterion that fails the
    // comparison.
    const auto artistIn = [&](bool noGenreFilter) {
        pushStatus(Dict(), Dict{{"noGenreFilter", noGenreFilter ? 1 : 0}});
        EXPECT_TRUE(waitFor([&] { return server_->noGenreFilter() == noGenreFilter; }));
        auto* genreArtists = show(new BVArtists(QStringLiteral("Genre"), Dict{{"genre_id", genre}}, SortFlag::ArtistYearAlbum));
        EXPECT_TRUE(loaded(genreArtists));
        const Dict artist = genreArtists->myList()->entryForIndexPath(genreArtists->listPath(IndexPath(1, 0)), true);
        tap(genreArtists, 1, 0);
        auto* albums = qobject_cast<BVAlbums*>(nav()->topViewController());
        const Dict criterion = albums ? albums->criterion() : Dict::null();
        nav()->popToRootViewControllerAnimated(false);
        // The first row stands for the whole genre, and its criterion must be the genre alone
        // whatever the server's preference is.
        tap(genreArtists, 0, 0);
        auto* all = qobject_cast<BVAlbums*>(nav()->topViewController());
        EXPECT_EQ(all ? all->criterion() : Dict::null(), (Dict{{"genre_id", genre}}));
        return std::make_pair(criterion, artist.value("id"));
    };
    // With the filter the albums are those of the artist within the genre. With noGenreFilter set
    // the genre is dropped, and all of the artist's albums are listed.
    const auto [narrowed, id1] = artistIn(false);
    EXPECT_EQ(narrowed, (Dict{{"artist_id", id1}, {"genre_id", genre}}));
    const auto [whole, id2] = artistIn(true);
    EXPECT_EQ(whole, (Dict{{"artist_id", id2}}));
}

TEST_F(LibraryScreensTest, GenresOpenTheirArtistsAndNeverAFirstRowOrASingleGenreByItself)
{
    library().generate(30, 6);
    auto* genres = show(new BVGenres(QString()));
    ASSERT_TRUE(loaded(genres));
    EXPECT_FALSE(genres->offsetItem());
    EXPECT_EQ(genres->count(), int(library().genres().size()));
    EXPECT_FALSE(genres->pushout());
    // There is no first row here, so the table's section 0 is already the first section of the
    // list.
    const Dict first = genres->myList()->entryForIndexPath(genres->listPath(IndexPath(0, 0)));
    tap(genres, 0, 0);
    auto* artists = qobject_cast<BVArtists*>(nav()->topViewController());
    ASSERT_TRUE(artists);
    EXPECT_EQ(artists->criterion(), (Dict{{"genre_id", first.value("id")}}));
    EXPECT_EQ(artists->title(), first.value("genre").toString());
}

// --- Saved playlists -------------------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, PlaylistsOpenTheirTracksAndAreFetchedAgainEachTimeTheScreenShows)
{
    library().generate(10, 2);
    // 51 playlists are just enough for the index to appear. The numbers are padded to two digits,
    // "Mix 00" to "Mix 50", so that sorting by name keeps them in order.
    for (int i = 0; i < 51; ++i)
        browse().addPlaylist(QStringLiteral("Mix %1").arg(i, 2, 10, QLatin1Char('0')), {browse().tracksOfAlbum(1).at(0).id});
    auto* screen = show(new BVPlaylists());
    EXPECT_EQ(screen->title(), "Playlists");
    ASSERT_TRUE(loaded(screen));
    ASSERT_TRUE(waitFor([&] { return screen->count() == 51; }));
    TableViewCell* row = screen->tableView()->visibleCells().value(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessoryType(), TableViewCell::AccessoryType::None);  // the index takes the edge
    // Counted before the screen is left, so that the last check proves a new request and not just
    // a changed count.
    const int before = int(double_.players().commands(kPlayerID, "playlists").size());
    const ZVListPath top = screen->myList()->indexPathForRow(0);
    const Dict first = screen->myList()->entryForRow(0);
    tap(screen, top.section, top.row);
    auto* tracks = qobject_cast<BVPlaylistsTracks*>(nav()->topViewController());
    ASSERT_TRUE(tracks);
    EXPECT_EQ(textForm(tracks->criterion().value("playlist_id")), textForm(first.value("id")));
    // A playlist saved meanwhile: the list reloads when the screen shows again.
    browse().addPlaylist(QStringLiteral("AAA New"), {browse().tracksOfAlbum(1).at(0).id});
    nav()->popToRootViewControllerAnimated(false);
    settle();
    // 51 and the new one make 52. The wait also covers the sorting that follows a reload.
    ASSERT_TRUE(waitFor([&] { return screen->count() == 52 && !screen->myList()->isSorting(); }));
    EXPECT_GT(int(double_.players().commands(kPlayerID, "playlists").size()), before);
}

TEST_F(LibraryScreensTest, APlaylistsContextMenuOffersDeletingItButNotUnderThePlayBlock)
{
    library().generate(10, 2);
    const int id = browse().addPlaylist("Party Mix", {browse().tracksOfAlbum(1).at(0).id});
    // Three initialisers are recorded so that the test can see which one is chosen. With context
    // menus available on the server it must be the one that takes an item type.
    recordScreens("BVContextMenu", {"initMenuWithTitle:andItemType:andItem:", "initGeneratedMenuWithTitle:andItemTitle:andItem:",
                                     "initLegacyMenuWithTitle:andItemTitle:andItem:"});
    server_->setCanContextMenu(true);
    auto* screen = show(new BVPlaylists());
    ASSERT_TRUE(loaded(screen));
    screen->directPlayWithIndexPath(IndexPath(0, 0));
    ASSERT_EQ(made_.size(), 1);
    EXPECT_EQ(made_[0].initialiser, "initMenuWithTitle:andItemType:andItem:");
    EXPECT_EQ(made_[0].arguments.title, "Playlist Info");
    ASSERT_EQ(made_[0].arguments.entries.size(), 1);
    const Dict entry = made_[0].arguments.entries.at(0).toDict();
    // The line break separates the action from the name of the playlist it applies to.
    EXPECT_EQ(entry.value("text").toString(), "Delete Playlist\nParty Mix");
    const Dict go = entry.value("actions").toDict().value("go").toDict();
    EXPECT_EQ(go.value("cmd"), Value(List{"jiveplaylists", "delete"}));
    EXPECT_EQ(textForm(go.value("params").toDict().value("playlist_id")), QString::number(id));

    app_.addAppState(QStringLiteral("1"), QStringLiteral("partyModeEnabled"));
    screen->directPlayWithIndexPath(IndexPath(0, 0));
    ASSERT_EQ(made_.size(), 2);
    // The menu still opens under the block and is recorded as the second one. Just the extra entry
    // for deleting is gone.
    EXPECT_TRUE(made_[1].arguments.entries.isNull());
}

// --- Search --------------------------------------------------------------------------------------------------

class SearchScreenTest : public LibraryScreensTest {
protected:
    BVSearch* showSearch()
    {
        auto* screen = show(new BVSearch());
        EXPECT_TRUE(screen->searchBar());
        return screen;
    }
    // Replaces the text as a user would, key by key, so each character can set off the screen's
    // own handling. An empty text sends no keys and leaves the field cleared. Focus is taken only
    // when the field isn't being edited yet.
    void type(BVSearch* screen, const QString& text)
    {
        TextField* field = screen->searchBar()->textField();
        if (!field->isEditing())
            field->becomeFirstResponder();
        field->editor()->clear();
        QTest::keyClicks(field->editor(), text);
        settle();
    }
    // Counts the searches that have reached the double. One character must leave this at 0.
    int searches() { return int(browse().queries("search").size()); }
};

TEST_F(SearchScreenTest, TypingSearchesFromTheSecondCharacterAndClearingEmptiesTheResults)
{
    library().generate(200, 8);
    BVSearch* screen = showSearch();
    EXPECT_TRUE(screen->searchBar()->isEditing());  // the keyboard is up for an empty screen
    EXPECT_EQ(screen->navigationItem()->titleView(), screen->searchBar());
    // Taken from a real title, so that the search for its first two characters surely has a
    // result.
    const QString term = library().albums().front().title.left(2);
    type(screen, term.left(1));
    EXPECT_EQ(searches(), 0);
    type(screen, term);
    ASSERT_TRUE(waitFor([&] { return searches() == 1 && screen->count() > 0; }));
    // The third word of the query is the number of results asked for, after the command and the
    // start. Typing asks for the short page.
    EXPECT_EQ(browse().queries("search").last().at(2).toInt(), ZVSearch::kShortPage);
    QTest::keyClicks(screen->searchBar()->textField()->editor(), " ");
    settle();
    EXPECT_EQ(searches(), 1);  // the trimmed text did not change
    savePng(window_.get(), QStringLiteral("library-search-results"));
    type(screen, QString());
    screen->searchBar()->textField()->pressClear();
    settle();
    EXPECT_EQ(screen->count(), 0);
    // The "Play All" row must go as well, or a section without results would still have one row.
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(screen->tableView(), 1), 0);
}

TEST_F(SearchScreenTest, SectionsOfTwoOrMoreResultsStartWithPlayAllAndASubmittedSearchFillsTheTracks)
{
    library().generate(200, 8);
    // A fixed reply makes the sizes certain: one artist, two albums and no tracks, 3 in all.
    double_.cometd().setReply("search", Dict{{"count", 3},
                                             {"contributors_loop", List{Dict{{"contributor", "Solo"}, {"contributor_id", 4}}}},
                                             {"albums_loop", List{Dict{{"album", "One"}, {"album_id", 1}}, Dict{{"album", "Two"}, {"album_id", 2}}}}});
    BVSearch* screen = showSearch();
    type(screen, QStringLiteral("ab"));
    ASSERT_TRUE(waitFor([&] { return screen->count() == 3; }));
    TableView* table = screen->tableView();
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 0), 1);  // one artist: no "Play All Songs"
    // Two albums and the row ahead of them make 3. A section with a single result has no such row
    // and an empty one has none at all.
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 1), 3);
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(table, 2), 0);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, 1), "Albums");
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, 2), QString());
    EXPECT_EQ(screen->tableViewSectionForSectionIndexTitle(table, " ", 5), 3);  // the trailing blank: tracks
    EXPECT_EQ(screen->getElementForIndexPath(IndexPath(0, 0)), "artist_id:4");
    // Row 0 of the albums is "Play All", so row 2 is the second album. With the artists, row 0 is
    // already the first artist, as there is just one.
    EXPECT_EQ(screen->getElementForIndexPath(IndexPath(1, 2)), "album_id:2");
    tap(screen, 1, 1);
    auto* album = qobject_cast<BVTracks*>(nav()->topViewController());
    ASSERT_TRUE(album);
    EXPECT_EQ(album->criterion(), (Dict{{"album_id", 1}}));
}

TEST_F(SearchScreenTest, TheSearchKeyAsksForMoreAndThenTheTracksByTitle)
{
    library().generate(200, 8);
    BVSearch* screen = showSearch();
    // The Search key: 50 per category, then up to 100 tracks by title 0.1 s later.
    const QString term = browse().tracksOfAlbum(library().albums().front().id).front().title.left(3);
    type(screen, term);
    ASSERT_TRUE(waitFor([&] { return browse().queries("search").size() >= 1; }));
    // Counted before the Search key, so that the check below can demand exactly one more query and
    // not two.
    const int titles = int(browse().queries("titles").size());
    screen->searchBarSearchButtonClicked(screen->searchBar());
    EXPECT_FALSE(screen->searchBar()->isEditing());
    // State 1 is the point between the two steps: the categories have been answered and the tracks
    // are still to be asked for. Moving the clock earlier could miss the follow-up's timer.
    ASSERT_TRUE(waitFor([&] { return browse().queries("search").last().at(2).toInt() == ZVSearch::kLongPage && screen->searchList()->state() == 1; }));
    advance(ZVSearch::kFollowUpDelay);
    ASSERT_TRUE(waitFor([&] { return screen->searchList()->state() == ZVBaseList::Complete; }));
    EXPECT_EQ(int(browse().queries("titles").size()), titles + 1);
    const ZVIndexElement tracks = screen->searchList()->indexes().at(ZVSearch::kTrackSection);
    EXPECT_GT(tracks.count(), 0);
    // A track opens its context menu.
    recordScreens("BVContextMenu", {"initMenuWithTitle:andItemType:andItem:", "initLegacyMenuWithTitle:andItemTitle:andItem:"});
    // With two or more tracks, row 0 is "Play All Songs" and the first track is row 1. With a
    // single track it is row 0.
    tap(screen, 3, tracks.count() >= 2 ? 1 : 0);
    ASSERT_EQ(made_.size(), 1);
    EXPECT_EQ(made_[0].arguments.itemType, "track");
}

TEST_F(SearchScreenTest, PlayAllSongsSendsTheTextAsOneWordAndOpensOnlyAddingMenusUnderThePlayBlock)
{
    library().generate(50, 8);
    double_.cometd().setReply("search", Dict{{"count", 2},
                                             {"tracks_loop", List{Dict{{"track", "x"}, {"track_id", 101}}, Dict{{"track", "y"}, {"track_id", 102}}}}});
    BVSearch* screen = showSearch();
    // The quotes and the spaces have to stay inside one word of the command, and the body must
    // still parse as JSON.
    const QString text = QStringLiteral("he said \"hi\"");
    type(screen, text);
    ASSERT_TRUE(waitFor([&] { return screen->count() == 2; }));
    tap(screen, 3, 0);
    EXPECT_EQ(lastPost(), QList<List>{(List{"playlist", "playtracks", "track.titlesearch=" + text})}) << postsText(posts());
    EXPECT_TRUE(double_.http().requests("/cometd").last().json().isList());

    recordScreens("BVContextMenu", {"initGeneratedMenuWithTitle:andItemTitle:andMenu:"});
    app_.addAppState(QStringLiteral("1"), QStringLiteral("partyModeEnabled"));
    // The same tap that played before now opens a menu instead, as playing at once is what the
    // block forbids.
    tap(screen, 3, 0);
    ASSERT_EQ(made_.size(), 1);
    EXPECT_EQ(made_[0].arguments.title, "Search Results");
    EXPECT_EQ(made_[0].arguments.itemTitle, text + ":\nAll Songs");
    QStringList offered;
    for (const Value& e : made_[0].arguments.entries)
        offered << e.toDict().value("menuIconID").toString();
    EXPECT_EQ(offered, (QStringList{"insert", "add"}));
    const Dict add = made_[0].arguments.entries.at(1).toDict().value("actions").toDict().value("do").toDict();
    EXPECT_EQ(add.value("cmd"), Value(List{"playlist", "addtracks"}));
    // In the menu the text is a parameter of its own under its key, while the command sent by the
    // tap joins both with an equals sign.
    EXPECT_EQ(add.value("params"), Value(Dict{{"track.titlesearch", text}}));
}

TEST_F(SearchScreenTest, ASectionsMenuNeedsOnlyItsSectionAndTheTextNotAPlayer)
{
    library().generate(50, 8);
    double_.cometd().setReply("search", Dict{{"count", 2},
                                             {"tracks_loop", List{Dict{{"track", "x"}, {"track_id", 101}}, Dict{{"track", "y"}, {"track_id", 102}}}}});
    BVSearch* screen = showSearch();
    type(screen, QStringLiteral("xy"));
    ASSERT_TRUE(waitFor([&] { return screen->count() == 2; }));
    // The search is done first and the player taken away afterwards, so the menu has the text and
    // the section to work with and nothing else.
    ZVPlayer::setCurrentPlayer(nullptr);
    recordScreens("BVContextMenu", {"initGeneratedMenuWithTitle:andItemTitle:andMenu:"});
    screen->directPlayWithIndexPath(IndexPath(3, 0));
    ASSERT_EQ(made_.size(), 1);
    EXPECT_EQ(made_[0].arguments.itemTitle, "xy:\nAll Songs");
    // Section 4 lies beyond the categories, which are 0 to 3, so no second menu may be made.
    screen->specialItemContextMenu(IndexPath(4, 0));
    EXPECT_EQ(made_.size(), 1) << "only the four categories have one";
}

// --- Bad input -------------------------------------------------------------------------------------------------

TEST_F(LibraryScreensTest, BadLibraryRepliesLeaveSaneScreens)
{
    library().generate(40, 9);
    const LibraryDouble::Album& a = library().albums().at(1);
    const LibraryDouble::Album& b = library().albums().at(2);
    // One album without an artist and one with the year zero are served in the same list as good
    // ones, so a bad entry must not spoil its neighbours.
    browse().setAlbumFault(a.id, BrowseLibraryDouble::AlbumFault::NoArtist);
    browse().setAlbumFault(b.id, BrowseLibraryDouble::AlbumFault::YearZero);
    browse().setDuplicateIds(true);
    for (const LibraryDouble::Album& album : library().albums()) {
        if (!album.artwork.isEmpty())
            library().setCoverFault(album.artwork, LibraryDouble::CoverFault::Html);
    }
    BVAlbums* albums = show(BVAlbums::rootScreen(QString()));
    ASSERT_TRUE(loaded(albums));
    // Repeated drawing makes the rows ask for covers again after earlier ones came back as HTML
    // instead of an image. The rows must still be proper item cells.
    for (int i = 0; i < 3; ++i) {
        albums->tableView()->reloadData();
        settle();
    }
    for (TableViewCell* cell : albums->tableView()->visibleCells())
        EXPECT_TRUE(qobject_cast<SBCellBase*>(cell));

    // Tracks without number (and the duplicates) in an album's list; a playlist gone while open.
    int noNumber = 0;
    for (const LibraryDouble::Album& album : library().albums()) {
        // The loop keeps the last match. With ids 1 to 40, the albums that fit are 7, 18, 29 and
        // 40, and 40 is used.
        if (album.id % 11 == 7)
            noNumber = album.id;
    }
    ASSERT_GT(noNumber, 0);
    auto* tracks = new BVTracks(QStringLiteral("Odd"), Dict{{"album_id", noNumber}}, SortFlag::AlbumNumberTitle);
    nav()->pushViewController(tracks, false);
    ASSERT_TRUE(loaded(tracks));
    EXPECT_GE(tracks->count(), 1);
    const int playlist = browse().addPlaylist("Short Lived", {browse().tracksOfAlbum(1).at(0).id});
    auto* gone = new BVPlaylistsTracks(QStringLiteral("Short Lived"), Dict{{"playlist_id", playlist}}, SortFlag::Unsorted);
    nav()->pushViewController(gone, false);
    ASSERT_TRUE(loaded(gone));
    // The playlist is removed only after its tracks were loaded, so the refresh has to turn a
    // filled list into an empty one.
    browse().removePlaylist(playlist);
    // A refresh is taken only once the loader is idle (its POST may end after the reply came).
    ASSERT_TRUE(waitFor([&] { return !gone->myList()->requestor() || !gone->myList()->requestor()->busy(); }));
    gone->refreshView(ZVBaseList::FirstPageRefresh);
    ASSERT_TRUE(waitFor([&] { return gone->count() == 0; }));
    tap(gone, 0, 0);  // "Play all" of nothing: a command the server may refuse, nothing more
    settle();
    // The tap must not open another screen, whatever the server makes of the command.
    EXPECT_EQ(nav()->topViewController(), gone);
}

// Context menus, track menus and the image viewer against the double: the
// server's menu for an item, the application's playback entries on top of
// it or alone, party mode's cuts, what a tap runs, the Now Playing track's
// further entries; a track menu's first row and numbered tracks and what
// they send; the viewer's loads, retries and closing.
#include "../browse/BrowseScreenTestSupport.h"

#include "BVContextMenu.h"
#include "BVPlaylistItemContextMenu.h"
#include "BVPlaylists.h"
#include "BrowseScreens.h"
#include "BVTracksMenu.h"
#include "Captures.h"
#include "ContextMenuScreens.h"
#include "DictionaryZorvo.h"
#include "Json.h"
#include "MenuDouble.h"
#include "SBCellBase.h"
#include "ZVContextMenu.h"
#include "ZVImageControl.h"
#include "ZVImageLoader.h"
#include "ZVMenu.h"
#include "ZVPlaylists.h"
#include "ZVSplashImage.h"
#include "ZVTracksMenu.h"

using namespace ui_test;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// Builds one action in the form the menus carry it, with the command words under "cmd" and the
// named values under "params". "params" is there even when empty, so two actions compare equal
// only if both keys agree.
Dict command(const List& cmd, const Dict& params = Dict())
{
    return Dict{{"cmd", cmd}, {"params", params}};
}

// Gives one string per row in the list's order, so an index into the result is also a row number.
// deleteDoomed() relies on this when it looks up an entry by text and then taps it.
QStringList texts(const ZVBaseList* list)
{
    QStringList out;
    for (const Value& v : list->theList())
        out << v.toDict().value("text").toString();
    return out;
}

// "cmd" appears twice at different depths: the outer one is the command word, and the one inside
// "params" is the mode, such as "load", "add" or "insert". The next window is left out when empty,
// so a test can see which one the menu fills in by itself.
Dict playlistcontrol(const QString& mode, const QString& key, const Value& id, const QString& next = QString())
{
    Dict a{{"cmd", List{"playlistcontrol"}}, {"params", Dict{{key, id}, {"cmd", mode}}}};
    if (!next.isEmpty())
        a.insert(S("nextWindow"), next);
    return a;
}
}

// Puts a menu on screen inside its own navigation controller, taps it through the table's delegate
// and reads back what reached the server double. show() must come before tapRow() and nav(),
// because both need a menu that is on the stack and loaded. The fixtures further down derive from
// this one and add their own replies and screens.
class ContextMenuTest : public BrowseScreenTest {
protected:
    void SetUp() override
    {
        // The base comes first: double_, app_ and the window used below belong to it.
        BrowseScreenTest::SetUp();
        double_.browse().setEnabled(true);
        BVMenu::registerScreens();
        ContextMenuScreens::registerAll();
        ZVMenu::resetForTests();
        // addAppState() takes the value first and its key second, here and in the calls below.
        app_.addAppState(S("1.0"), S("ModeHelp"));
        BVBase::resetModeTutorialForTests();
    }
    void TearDown() override
    {
        // The window holds only a plain pointer to the controller, so it has to let go before
        // menuNav_ destroys it. settle() then runs what the closing left queued while the screen
        // classes are still registered.
        if (menuNav_)
            window_->setRootViewController(nullptr);
        menuNav_.reset();
        settle();
        // Registered screens are shared by the whole test program, so what SetUp() added is taken
        // out again here, before the base's own teardown.
        for (const char* name : {"BVMenu", "BVContextMenu", "BVTracksMenu", "ZVSplashImage"})
            ScreenClasses::unregisterScreen(S(name));
        ZVMenu::resetForTests();
        BrowseScreenTest::TearDown();
    }
    template <class M>
    M* show(M* menu)
    {
        // The controller is held by menuNav_, so a second show() in the same test replaces the
        // earlier stack and the menus on it.
        menuNav_ = std::make_unique<NavigationController>(menu);
        window_->setRootViewController(menuNav_.get());
        settle();
        // A menu counts as loaded once it has a list, one of the two lowest state bits is set and
        // no sort is running. This is an EXPECT because an ASSERT cannot stand in a function that
        // returns a value; after a timeout the test goes on with the menu as it is.
        EXPECT_TRUE(waitFor([this, menu] {
            advance(0);  // menus handed over one pass later
            const ZVBaseList* list = menu->myList();
            return list && (list->state() & 3) && !list->isSorting();
        }));
        return menu;
    }
    // The command words of every playing request for the player ("playlist..."), in order.
    QList<List> sent() const
    {
        QList<List> out;
        // A request is a pair of player id and command words. The prefix test takes in both
        // "playlist" and "playlistcontrol", while the player check leaves out queries made for no
        // player.
        for (const Dict& m : double_.cometd().messages(S("/slim/request"))) {
            const List request = m.value(S("data")).toDict().value(S("request")).toList();
            if (request.at(0).toString() == kPlayerID && request.at(1).toList().at(0).toString().startsWith(S("playlist")))
                out.append(request.at(1).toList());
        }
        return out;
    }
    bool wasSent(const List& words)
    {
        // The whole word list must match, order included. It looks at every playing request since
        // the test began, so a test that sends the same command twice has to cut off the earlier
        // ones with sent().mid(before).
        return waitFor([&] { return sent().contains(words); });
    }
    void tapRow(BVMenu* menu, int row, int section = 0)
    {
        // The arguments are row then section, but IndexPath takes the section first. Plain menus
        // use section 0; in a track menu section 0 holds the first row and the tracks are in
        // section 1.
        menu->tableViewDidSelectRowAtIndexPath(menu->tableView(), IndexPath(section, row));
        settle();
    }
    void blockPlay() { app_.addAppState(S("1"), S("partyModeEnabled")); }
    // A legacy menu whose server menu holds these entries.
    BVContextMenu* legacyWith(const List& serverEntries, const Dict& item = Dict{{"track_id", 8}})
    {
        // The reply must be in place before the menu is made, because show() already waits for the
        // loaded list. "count" is taken from the entries so that it agrees with "item_loop".
        double_.cometd().setReply("contextmenu", Dict{{"count", serverEntries.size()}, {"item_loop", serverEntries}});
        return show(BVContextMenu::legacyForItem(QString(), S("An Item"), item));
    }
    NavigationController* nav() { return menuNav_.get(); }

    // Owns the stack on screen; the window only borrows it, which is why TearDown() clears the
    // root before resetting this.
    std::unique_ptr<NavigationController> menuNav_;
};

// --- Context menus -----------------------------------------------------------------------------------------

TEST_F(ContextMenuTest, TheServersMenuOfATrackListsItsEntriesWithTheirIconsAndNoneOfTheApplications)
{
    library().generate(20, 3);
    const int track = double_.browse().tracksOfAlbum(2).front().id;
    BVContextMenu* menu = show(BVContextMenu::forItemType(S("Song Info"), S("track"), Dict{{"track_id", track}}));
    const QList<List> asked = double_.browse().queries("contextmenu");
    ASSERT_FALSE(asked.isEmpty());
    // Parameters travel as single "key:value" words after the command, so the item type is looked
    // for as "menu:track".
    EXPECT_TRUE(asked.last().indexOfIdentity(Value("menu:track")) >= 0);
    ZVContextMenu* list = menu->contextList();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isLegacyMenu());
    // Only the first three rows are compared, as the server's menu may go on after them. The
    // spelling tells whose entries they are: the server writes "Add to End" and "Play Next", the
    // application "Add to end" and "Play next".
    EXPECT_EQ(texts(list).mid(0, 3), (QStringList{"Add to End", "Play Next", "Play"}));
    // Equality, not a bit test: the three kinds must be found and no other bit may be set.
    EXPECT_EQ(list->itemsFound(), ZVContextMenu::PlaysKind | ZVContextMenu::AddsKind | ZVContextMenu::InsertsKind);
    const Dict add = list->entryForRow(0);
    EXPECT_EQ(add.value("menuIconID"), Value("add"));
    EXPECT_EQ(add.value("nextWindow"), Value("parent"));
    EXPECT_EQ(list->entryForRow(2).value("nextWindow"), Value("nowPlaying"));
    // The item's title heads the grouped table.
    ASSERT_TRUE(menu->tableTitle());
    EXPECT_EQ(menu->tableTitle()->text(), double_.browse().track(track)->title);
    EXPECT_TRUE(menu->isContextMenu());
    EXPECT_EQ(menu->tableView()->backgroundColor(), BVContextMenu::tableBackground());
    EXPECT_EQ(menu->tableViewTitleForHeaderInSection(menu->tableView(), 0), QString());
    savePng(window_.get(), S("library-context-menu"));

    // A tap on Play plays the track and, once the server answered, turns to Now Playing.
    app_.addAppState(S("1"), S("autoNowPlaying"));
    // Row 2 is the entry whose next window was checked above as "nowPlaying"; the state set just
    // before lets that turn happen by itself.
    tapRow(menu, 2);
    EXPECT_TRUE(wasSent(List{"playlistcontrol", QStringLiteral("track_id:%1").arg(track), "cmd:load", "useContextMenu:1", "userInterfaceIdiom:Zorvo"}))
        << Value(sent().isEmpty() ? List() : sent().last()).debugText().toStdString();
    EXPECT_TRUE(waitFor([&] { return nav()->topViewController() == screens_.nowPlaying; }));
}

TEST_F(ContextMenuTest, TheApplicationsEntriesGoOnTopExceptTheKindsTheServerAlreadyOffers)
{
    // The server offers adding (as "cmd" "add"): no application Add to end.
    BVContextMenu* menu = legacyWith(List{Dict{{"text", "Add it"}, {"actions", Dict{{"go", playlistcontrol("add", "track_id", 8)}}}},
                                          Dict{{"text", "More about it"}, {"actions", Dict{{"go", command(List{"trackinfo", "items"})}}}}});
    ZVContextMenu* list = menu->contextList();
    ASSERT_TRUE(list && list->isLegacyMenu());
    EXPECT_EQ(texts(list), (QStringList{"Play", "Play next", "Add it", "More about it"}));
    // The reply gave this entry neither an icon nor a next window, so both were filled in for an
    // entry that adds. It stands at row 2 because two of the application's entries went above it.
    EXPECT_EQ(list->entryForRow(2).value("menuIconID"), Value("add"));
    EXPECT_EQ(list->entryForRow(2).value("nextWindow"), Value("parent"));
    // The application's own entries act through "do". Their parameters are the item's keys with
    // the mode added: the item {"track_id": 8} becomes {"track_id": 8, "cmd": "load"}.
    const Dict play = list->entryForRow(0).value("actions").toDict().value("do").toDict();
    EXPECT_EQ(play.value("cmd"), Value(List{"playlistcontrol"}));
    EXPECT_EQ(play.value("params"), Value(Dict{{"track_id", 8}, {"cmd", "load"}}));
    // The legacy menu asks "contextmenu" with the item and "menu" 1 (for no player: it is the server's).
    List asked;
    // sent() would not show this request, since it is no playing command of the player, so all
    // requests are searched and the last "contextmenu" one is kept.
    for (const Dict& m : double_.cometd().messages(S("/slim/request"))) {
        const List request = m.value(S("data")).toDict().value(S("request")).toList();
        if (request.at(1).toList().at(0) == Value("contextmenu"))
            asked = request.at(1).toList();
    }
    EXPECT_TRUE(asked.indexOfIdentity(Value("track_id:8")) >= 0);
    EXPECT_TRUE(asked.indexOfIdentity(Value("menu:1")) >= 0);
}

TEST_F(ContextMenuTest, UnderThePlayBlockNothingLoadsPlaysOrDeletes)
{
    // The block has to be set before the menu is made, because the entries are chosen while show()
    // loads it.
    blockPlay();
    // Of these four, "Load", "Play" and "Delete" are cut because of their commands and "Insert"
    // stays. The application then adds only "Add to end": the server's insert already stands for
    // its "Play next", and its "Play" is left out as well.
    BVContextMenu* menu = legacyWith(List{Dict{{"text", "Load"}, {"actions", Dict{{"do", playlistcontrol("load", "album_id", 3)}}}},
                                          Dict{{"text", "Play"}, {"actions", Dict{{"do", command(List{"playlist", "play"})}}}},
                                          Dict{{"text", "Delete"}, {"actions", Dict{{"go", command(List{"jiveplaylists", "delete"})}}}},
                                          Dict{{"text", "Insert"}, {"actions", Dict{{"do", playlistcontrol("insert", "album_id", 3)}}}}},
                                     Dict{{"album_id", 3}});
    // The server's Play was found first (and cut): no application Play either.
    EXPECT_EQ(texts(menu->contextList()), (QStringList{"Add to end", "Insert"}));
}

TEST_F(ContextMenuTest, GeneratedMenusFollowTheItemsOwnActions)
{
    struct Case {
        const char* name;
        Dict item;
        bool blocked;
        QStringList entries;
    };
    const Dict play = command(List{"playlistcontrol"}, Dict{{"cmd", "load"}, {"album_id", 3}});
    // With actions on the item, only those it has become entries, so a lone "play" gives one row,
    // and none under the block. Without any "actions" the three standard entries are built from
    // the item's own keys.
    const QList<Case> cases{
        {"only a play action", Dict{{"actions", Dict{{"play", play}}}}, false, {"Play"}},
        {"the same under the play block", Dict{{"actions", Dict{{"play", play}}}}, true, {}},
        {"no actions at all: the item's own playlistcontrol", Dict{{"album_id", 3}}, false, {"Play", "Play next", "Add to end"}},
    };
    for (const Case& c : cases) {
        // The state is written for every case, "0" included, because the value set by one case
        // would otherwise still hold for the next.
        app_.addAppState(c.blocked ? S("1") : S("0"), S("partyModeEnabled"));
        BVContextMenu* menu = show(BVContextMenu::generatedForItem(QString(), S("Item"), c.item));
        EXPECT_EQ(texts(menu->contextList()), c.entries) << c.name;
    }
    // A "go" play kind and the item's own next window carry over.
    app_.addAppState(S("0"), S("partyModeEnabled"));
    // All three actions share one command, since only the place of the action and the next window
    // are checked. "home" must win over the windows that play and add entries get by default,
    // "nowPlaying" and "parent".
    const Dict item{{"actions", Dict{{"play", play}, {"add", play}, {"add-hold", play}}}, {"playAction", "go"}, {"nextWindow", "home"}};
    ZVContextMenu* list = show(BVContextMenu::generatedForItem(QString(), S("Item"), item))->contextList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->entryForRow(0).value("actions").toDict().contains("go"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->entryForRow(row).value("nextWindow"), Value("home")) << row;
}

TEST_F(ContextMenuTest, ACustomEntryOfAServerEntrysTextIsNotAddedTwiceAndTheSameTitleShowsNoHeader)
{
    library().generate(10, 3);
    const int track = double_.browse().tracksOfAlbum(1).front().id;
    const QString title = double_.browse().track(track)->title;
    ScreenArguments a;
    a.title = title;
    a.itemType = S("track");
    a.criterion = Dict{{"track_id", track}};
    // The first entry has the text of a server entry but another command, so it shows that the
    // text alone decides what is a duplicate. The second has a new text and no action, and is
    // kept.
    a.entries = List{Dict{{"text", "Play"}, {"actions", Dict{{"go", command(List{"other"})}}}}, Dict{{"text", "Extra"}}};
    auto* menu = qobject_cast<BVContextMenu*>(ScreenClasses::make(S("BVContextMenu"), S("initMenuWithTitle:andItemType:andItem:"), a));
    ASSERT_TRUE(menu);
    show(menu);
    // filter() matches parts of a text, so "Play Next" counts too; had the custom "Play" been
    // added, this would be 3.
    EXPECT_EQ(texts(menu->contextList()).filter("Play").size(), 2);  // the server's "Play" and "Play Next"
    EXPECT_TRUE(texts(menu->contextList()).contains("Extra"));
    EXPECT_EQ(menu->tableTitle()->text(), QString());  // the list's title is the screen's own
}

TEST_F(ContextMenuTest, ANowPlayingTracksMenuAddsSearchesReviewsAndABiographyWhereTheServerHasThem)
{
    // entriesForTrack() answers at once from what is known of the server, so the server's word on
    // global search must be in before the first call.
    ASSERT_TRUE(waitFor([&] { return server_->canGlobalsearch(); }));
    // The biography's name is left out at first: the track below has an artist and still gets no
    // such entry, which shows that the server's name for it is needed as well.
    app_.addGlobalDict(Dict{{"PLUGIN_ALBUMREVIEW", "Album Review"}, {"PLUGIN_ALBUMCREDITS", "Album Credits"}});
    const List withArtist = BVPlaylistItemContextMenu::entriesForTrack(Dict{{"title", "T"}, {"album", "A"}, {"artist", "R"}});
    QStringList names;
    for (const Value& e : withArtist)
        names << e.toDict().value("text").toString();
    EXPECT_EQ(names, (QStringList{"Search for title", "Search for artist", "Search for album", "Album Review", "Album Credits"}));
    const Dict review = withArtist.at(3).toDict().value("actions").toDict().value("go").toDict();
    EXPECT_EQ(review.value("cmd"), Value(List{"albumreview", "get"}));
    EXPECT_EQ(review.value("params"), Value(Dict{{"album", "A"}, {"menu", "1"}, {"artist", "R"}}));
    // No artist: no artist parameter, and no biography even where the server names it.
    app_.addGlobalDict(Dict{{"PLUGIN_BIOGRAPHY", "Biography"}});
    const List noArtist = BVPlaylistItemContextMenu::entriesForTrack(Dict{{"album", "A"}});
    // With only an album the three entries are the search for the album, the review and the
    // credits, so index 1 below is the review.
    ASSERT_EQ(noArtist.size(), 3);
    EXPECT_FALSE(noArtist.at(1).toDict().value("actions").toDict().value("go").toDict().value("params").toDict().contains("artist"));
    const List onlyArtist = BVPlaylistItemContextMenu::entriesForTrack(Dict{{"artist", "R"}});
    EXPECT_EQ(onlyArtist.at(onlyArtist.size() - 1).toDict().value("text"), Value("Biography"));

    // As Now Playing makes it: the server's menu with the entries after its own.
    library().generate(10, 3);
    const int track = double_.browse().tracksOfAlbum(1).front().id;
    // The biography name added above is still set and this track has an artist, so "Biography" is
    // expected as the very last row, behind the server's entries.
    auto* menu = show(BVPlaylistItemContextMenu::forTrack(S("Song Info"), QString(), command(List{"contextmenu"}, Dict{{"menu", "track"}, {"track_id", track}}),
                                                          Dict::null(), Dict{{"player", 1}}, Dict{{"title", "T"}, {"artist", "R"}}));
    EXPECT_EQ(texts(menu->contextList()).last(), "Biography");
    EXPECT_EQ(menu->menuContext(), (Dict{{"player", 1}}));
}

// --- Track menus --------------------------------------------------------------------------------------------

class TrackMenuTest : public ContextMenuTest {
protected:
    // The captured album's track menu, with a "play all" row of the server's and an unplayable row.
    BVTracksMenu* showAlbumMenu()
    {
        // The copy keeps the rows added below out of the captured reply itself.
        Dict reply = Json::read(Captures::bytes(S("jsonrpc-more/browselibrary-album-tracks.json"))).toDict().value("result").toDict().deepCopy();
        // A list taken out of a dictionary is a handle on the same list, not a copy. The rows
        // added to it are therefore already in the reply, and only "count" has to be set again.
        List items = reply.value("item_loop").toList();
        // This row is meant to be dropped by its type, and the one appended at the end because it
        // has no parameters to play it with. The captured tracks between them are what should
        // remain.
        items.insert(0, Dict{{"text", "Play all"}, {"type", "playall"}, {"playallParams", Dict{{"play_index", 0}}}});
        items.append(Dict{{"text", "Not playable"}, {"style", "itemplay"}});
        reply.insert(S("count"), items.size());
        double_.menus().setItemMenu({S("browselibrary"), S("items")}, {S("mode:tracks")}, reply);
        // The reply's base actions serve as the parent's own play, add and insert commands. The
        // first row and the track taps send these, so without them both would take the path of a
        // parent that has no actions.
        const Dict base = reply.value("base").toDict().value("actions").toDict();
        Dict parent{{"text", "Symphony in A 440"}, {"type", "playlist"},
                    {"actions", Dict{{"play", base.value("play")}, {"add", base.value("add")}, {"add-hold", base.value("add-hold")}}}};
        return show(new BVTracksMenu(S("Symphony"), command(List{"browselibrary", "items"}, Dict{{"menu", 1}, {"mode", "tracks"}, {"album_id", "3"}}),
                                     Dict::null(), parent));
    }
    void setShuffle(int shuffle)
    {
        // Changes the player in the double, announces it, and waits until the application's
        // current player shows the same value; a tap before that would act on the old mode. The
        // ASSERT leaves only this helper, not the test that called it.
        double_.players().player(kPlayerID)->shuffle = shuffle;
        double_.players().pushStatus(kPlayerID);
        ASSERT_TRUE(waitFor([&] { return ZVPlayer::currentPlayer()->shuffle() == shuffle; }));
    }
    // Taken before a tap, this number marks where the new requests begin in sent().
    int sentCount() const { return int(sent().size()); }
};

TEST_F(TrackMenuTest, TheServersPlayAllRowGivesWayToTheFirstRowAndPlayableTracksAreNumbered)
{
    BVTracksMenu* menu = showAlbumMenu();
    ZVTracksMenu* list = menu->tracksList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->paramsString(), "playallParams");
    EXPECT_EQ(list->count(), 4);  // no "play all", no track without its parameters
    EXPECT_EQ(list->playableTracks(), 4);
    // The index is text and counts from 1, so row 3 carries "4".
    EXPECT_EQ(list->entryForRow(3).value("playlistIndex"), Value("4"));
    EXPECT_EQ(menu->numberOfRowsInSpecialSection(), 1);
    auto* first = qobject_cast<SBSpecialCell*>(menu->tableView()->cellForRowAtIndexPath(IndexPath(0, 0)));
    ASSERT_TRUE(first);
    // The number is the count of playable tracks, not of the rows in the reply, which had two
    // more. The space at the end is part of the row's text.
    EXPECT_EQ(first->textView()->textLines().join(""), "Play shuffled (4) ");
    // Spoken: the row's text, then the track text, which carries the count too.
    EXPECT_EQ(first->accessibilityLabel(), "Play shuffled (4) . Play shuffled (4) ");
    // A cell without an accessory view yields 0, so the check fails with a message instead of
    // reading through a null pointer.
    EXPECT_EQ(first->accessoryView() ? first->accessoryView()->tag() : 0, SBSpecialCell::kShuffleTag);
    savePng(window_.get(), S("library-track-menu"));
}

TEST_F(TrackMenuTest, ATrackPlaysTheAlbumFromItselfAndTheFirstRowPlaysItShuffled)
{
    BVTracksMenu* menu = showAlbumMenu();
    const Dict play = menu->parentItem().value("actions").toDict().value("play").toDict();
    const List playWords = [&] {
        List w = play.value("cmd").toList().deepCopy();
        for (const auto& [key, value] : play.value("params").toDict().entries())
            w.append(key + u':' + textForm(value));
        return w;
    }();
    // Any mode other than 0 would do to make the tap turn shuffle off first; the test for 0 and -1
    // below shows that no such request goes out then.
    setShuffle(2);
    tapRow(menu, 0, 1);
    // One after another: shuffle off, the parent's play, the jump to the first track.
    ASSERT_TRUE(wasSent(List{"playlist", "index", 0}));
    QList<List> all = sent();
    const qsizetype at = all.indexOf(List{"playlist", "index", 0});
    // The two requests before the jump are read next, so the jump must be at least the third.
    ASSERT_GE(at, 2);
    EXPECT_EQ(all.at(at - 2), (List{"playlist", "shuffle", 0}));
    EXPECT_EQ(all.at(at - 1).at(0), Value("playlistcontrol"));

    // Starting from shuffle off, the first row should send two requests: the parent's play, then
    // shuffle 1. The order is the reverse of a track's tap, where the shuffle command goes ahead
    // of the play.
    setShuffle(0);
    const int before = sentCount();
    menu->specialItemActionForIndexPath(IndexPath(0, 0));
    ASSERT_TRUE(waitFor([&] { return sentCount() >= before + 2; }));
    all = sent();
    EXPECT_EQ(all.at(before).at(0), Value("playlistcontrol"));
    EXPECT_EQ(all.at(before + 1), (List{"playlist", "shuffle", 1}));

    // Insert: only the parent's "add-hold".
    menu->playModeButton()->setMode(BVBase::kInsert);
    const int later = sentCount();
    menu->specialItemActionForIndexPath(IndexPath(0, 0));
    ASSERT_TRUE(waitFor([&] { return sentCount() == later + 1; }));
    // The mode's word sits inside the parent's captured "add-hold" command, so finding
    // "cmd:insert" shows which of the three parent actions was sent.
    EXPECT_TRUE(sent().last().indexOfIdentity(Value("cmd:insert")) >= 0);
    Q_UNUSED(playWords);
}

TEST_F(TrackMenuTest, AParentWithoutTheModesActionPlaysTheTrackAloneAndItsFirstRowSendsNothing)
{
    BVTracksMenu* menu = showAlbumMenu();
    // The menu's parent is shared, so it is copied before its actions are emptied and then handed
    // back through setParentItem().
    Dict parent = menu->parentItem().deepCopy();
    parent.insert(S("actions"), Dict());
    menu->setParentItem(parent);
    const int before = sentCount();
    menu->specialItemActionForIndexPath(IndexPath(0, 0));
    // Nothing can be waited for when no request is expected, so a short fixed pause gives a wrong
    // one time to arrive. The other pauses of 50 ms serve the same end.
    QTest::qWait(50);
    EXPECT_EQ(sentCount(), before);
    EXPECT_TRUE(logs_.filter("Track menu: the parent has no").size() == 1);
    // The track by itself: no jump into whatever plays now.
    tapRow(menu, 1, 1);
    ASSERT_TRUE(waitFor([&] { return sentCount() > before; }));
    // The second word is read only if the first is "playlist", so a command of a single word is
    // not read past its end.
    for (const List& words : sent().mid(before))
        EXPECT_FALSE(words.at(0) == Value("playlist") && words.at(1) == Value("index"));
}

TEST_F(TrackMenuTest, WithShuffleOffOrUnknownATrackSendsNoShuffleBeforeTheParentsPlay)
{
    BVTracksMenu* menu = showAlbumMenu();
    for (const int shuffle : {0, -1}) {
        SCOPED_TRACE(shuffle);
        setShuffle(shuffle);
        const int before = sentCount();
        tapRow(menu, 1, 1);  // the second track
        // Only requests after the mark count: in the second round the same jump from the first
        // round is already in sent().
        ASSERT_TRUE(waitFor([&] { return sent().mid(before).contains(List{"playlist", "index", 1}); }));
        const QList<List> after = sent().mid(before);
        // Exactly two requests, the play and the jump, leave no room for a shuffle command in
        // between or in front.
        ASSERT_EQ(after.size(), 2);
        EXPECT_EQ(after.at(0).at(0), Value("playlistcontrol"));
        EXPECT_EQ(after.at(1), (List{"playlist", "index", 1}));
    }
}

TEST_F(TrackMenuTest, AListWithoutPlayableTracksShowsNoFirstRow)
{
    const List items{Dict{{"text", "Liner notes"}, {"actions", Dict{{"go", command(List{"notes"})}}}}, Dict{{"text", "Credits"}}};
    double_.menus().setItemMenu({S("bare")}, {}, Dict{{"count", items.size()}, {"item_loop", items}});
    // The parent does have a play action, so the missing first row can only come from the lack of
    // playable tracks.
    const Dict parent{{"text", "Bare"}, {"actions", Dict{{"play", command(List{"playlistcontrol"}, Dict{{"cmd", "load"}, {"album_id", 5}})}}}};
    BVTracksMenu* menu = show(new BVTracksMenu(S("Bare"), command(List{"bare"}), Dict::null(), parent));
    ASSERT_EQ(menu->tracksList()->count(), 2);
    EXPECT_EQ(menu->tracksList()->playableTracks(), 0);
    // The section itself stays, with no rows, so the entries keep their place in section 1.
    EXPECT_EQ(menu->tableView()->numberOfRowsInSection(0), 0);
    const QList<TableViewCell*> cells = menu->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 2);
    for (TableViewCell* cell : cells)
        EXPECT_EQ(qobject_cast<SBSpecialCell*>(cell), nullptr);
}

TEST_F(TrackMenuTest, UnderThePlayBlockTheButtonOffersAddAndInsert)
{
    // Set before the menu is made, so that its button is built with the block already in force.
    blockPlay();
    BVTracksMenu* menu = showAlbumMenu();
    ASSERT_TRUE(menu->playModeButton());
    EXPECT_EQ(menu->playModeButton()->stateCount(), 2);
    EXPECT_EQ(menu->playModeButton()->mode(), Value(BVBase::kAdd));
}

TEST_F(TrackMenuTest, TracksOnTheSecondPageGoOnWithTheNumbering)
{
    List items;
    // 130 entries are more than one page holds, so the numbering has to carry on from one reply to
    // the next.
    for (int i = 0; i < 130; ++i)
        items.append(Dict{{"text", QStringLiteral("Track %1").arg(i)}, {"params", Dict{{"track_id", i + 1}}}});
    double_.menus().setItemMenu({S("longalbum")}, {}, Dict{{"count", items.size()}, {"item_loop", items}});
    BVTracksMenu* menu = show(new BVTracksMenu(S("Long"), command(List{"longalbum"}), Dict::null(), Dict{{"actions", Dict()}}));
    // show() may return with just the first page in, so the rest is waited for here.
    ASSERT_TRUE(waitFor([&] { return menu->tracksList()->count() == 130; }));
    EXPECT_EQ(menu->tracksList()->entryForRow(129).value("playlistIndex"), Value("130"));
    EXPECT_EQ(menu->tracksList()->playableTracks(), 130);
}

TEST_F(TrackMenuTest, ATracksWindowIconShowsImagesAndLaterPagesKeepTheFlagsAndTheOrder)
{
    // Where the icon stands: on the first page or on the second; the second page also carries what a plain menu would act on.
    for (const int iconAt : {3, 120}) {
        List items;
        for (int i = 0; i < 130; ++i) {
            Dict track{{"text", QStringLiteral("Track %1").arg(i)}, {"params", Dict{{"track_id", i + 1}}}};
            if (i == iconAt)
                track.insert(S("window"), Dict{{"icon", "/music/7/cover.jpg"}});
            // toDict() gives a handle on the track's own parameters, so this insert changes the
            // track without putting the dictionary back.
            if (i == 110)
                track.value("params").toDict().insert(S("textkey"), S("T"));
            if (i == 111)
                track.insert(S("radio"), 1);
            if (i == 112)
                track.insert(S("slider"), 1);
            items.append(track);
        }
        double_.menus().setItemMenu({S("iconalbum")}, {}, Dict{{"count", items.size()}, {"item_loop", items}});
        BVTracksMenu* menu = show(new BVTracksMenu(S("Icons"), command(List{"iconalbum"}), Dict::null(), Dict{{"actions", Dict()}}));
        ZVTracksMenu* list = menu->tracksList();
        ASSERT_TRUE(waitFor([&] { return list->count() == 130 && !list->isSorting(); })) << iconAt;
        // Must hold for the icon at 120 as well, which arrives after the list has already shown
        // its first page without any image.
        EXPECT_TRUE(list->hasImages()) << iconAt;
        EXPECT_FALSE(list->noIndex()) << iconAt;
        EXPECT_FALSE(list->isSlider()) << iconAt;
        EXPECT_EQ(list->sort(), SortFlag::Unsorted) << iconAt;
        // 130 tracks in blocks of 25 make five full blocks and one of 5, hence 6.
        EXPECT_EQ(list->indexes().size(), 6) << iconAt;  // blocks of 25 in the server's order
        EXPECT_EQ(list->playableTracks(), 130) << iconAt;
    }
}

// --- The image viewer -----------------------------------------------------------------------------------

class ImageViewerTest : public ContextMenuTest {
protected:
    ZVSplashImage* present()
    {
        // This is how a load is made to fail: the address answers, but with a page of HTML that
        // cannot be read as an image.
        double_.artwork().addImage(S("nothing"), QByteArrayLiteral("<html>not found</html>"), "text/html");
        viewer_ = new ZVSplashImage();
        auto* host = new ViewController();
        host->setTitle(S("Host"));
        menuNav_ = std::make_unique<NavigationController>(host);
        window_->setRootViewController(menuNav_.get());
        settle();
        menuNav_->presentModalViewController(viewer_, false);
        settle();
        return viewer_;
    }
    // Counts every request for the path since the test began, the first load and the retries
    // alike.
    int coverLoads(const QString& path)
    {
        int n = 0;
        for (const RecordedRequest& r : double_.http().requests()) {
            if (r.path == path.toUtf8())
                ++n;
        }
        return n;
    }
    // Turns null by itself if closing deletes the viewer, so a test can ask whether it still
    // exists before touching it.
    QPointer<ZVSplashImage> viewer_;
};

TEST_F(ImageViewerTest, TheArtworkReplyNamesTheImageByAddressOrByCoverId)
{
    struct Case {
        const char* name;
        Dict reply;
        QString path;  // empty: nothing loads
    };
    const QList<Case> cases{
        {"both: the address", Dict{{"data", Dict{{"artworkUrl", "/music/77/cover"}, {"artworkId", 1234}}}}, S("/music/77/cover")},
        {"an address that is no text: the id's cover", Dict{{"data", Dict{{"artworkUrl", 5}, {"artworkId", 1234}}}}, S("/music/1234/cover")},
        {"neither", Dict{{"data", Dict{{"other", 1}}}}, QString()},
        {"no data", Dict{{"result", 1}}, QString()},
    };
    for (const Case& c : cases) {
        ZVSplashImage* viewer = present();
        viewer->popData(c.reply);
        // No request at all counts as an empty path, which is what the last two cases expect.
        EXPECT_EQ(viewer->imageRequest() ? viewer->imageRequest()->path() : QString(), c.path) << c.name;
        // Each case closes its viewer before present() builds a new stack for the next one.
        viewer->dismissMe();
        settle();
    }
}

TEST_F(ImageViewerTest, AFailedLoadIsTriedFiveTimesMoreTwoSecondsApartAndASuccessResetsTheCount)
{
    double_.artwork().addImage(S("good"), ArtworkDouble::png(QSize(40, 40), QColor(10, 200, 30)), "image/png");
    ZVSplashImage* viewer = present();
    const QString missing = S("/music/nothing/cover");
    // The first load is not a retry. In round 1 below one load has failed; after the delay there
    // are two loads, and so on until the fifth retry makes six.
    viewer->loadUrl(missing);
    for (int retry = 1; retry <= ZVSplashImage::kMaxRetries; ++retry) {
        // The failed load has come back before the retry's delay runs.
        ASSERT_TRUE(waitFor([&] { return coverLoads(missing) == retry && viewer->failedBefore() == retry; })) << retry;
        advance(ZVSplashImage::kRetryDelay);
        ASSERT_TRUE(waitFor([&] { return coverLoads(missing) == retry + 1; })) << retry;
    }
    QTest::qWait(50);
    // Three delays pass, enough for a further retry to have started if one were still planned.
    advance(ZVSplashImage::kRetryDelay * 3);
    QTest::qWait(50);
    EXPECT_EQ(coverLoads(missing), 1 + ZVSplashImage::kMaxRetries);  // given up, still open
    // The sixth failure does not raise the count: it stays at the limit, which marks the viewer as
    // having given up.
    EXPECT_EQ(viewer->failedBefore(), ZVSplashImage::kMaxRetries);

    viewer->loadUrl(S("/music/good/cover"));
    ASSERT_TRUE(waitFor([&] { return viewer->failedBefore() == 0 && !viewer->imageControl()->image().isNull(); }));
    savePng(window_.get(), S("library-image-viewer"));
    // After the success the same bad address counts from 1 again; without the reset the count
    // would still stand at its limit and no retry would follow.
    viewer->loadUrl(missing);
    ASSERT_TRUE(waitFor([&] { return viewer->failedBefore() == 1; }));  // retries are there again
}

TEST_F(ImageViewerTest, ClosingTheViewerCancelsItsRetryAndNothingReachesItAfterwards)
{
    ZVSplashImage* viewer = present();
    const QString missing = S("/music/nothing/cover");
    viewer->loadUrl(missing);
    ASSERT_TRUE(waitFor([&] { return viewer->failedBefore() == 1; }));
    finger_->tap(viewer->imageControl());  // a tap closes it
    settle();
    EXPECT_TRUE(viewer->isClosed());
    // Twice the delay is well past the moment the retry was due, so a count of 1 below means it
    // was cancelled and not merely late.
    advance(ZVSplashImage::kRetryDelay * 2);
    QTest::qWait(50);
    EXPECT_EQ(coverLoads(missing), 1);
    // A late artwork reply loads nothing.
    if (viewer_) {
        viewer_->popData(Dict{{"data", Dict{{"artworkId", 9}}}});
        EXPECT_EQ(coverLoads(S("/music/9/cover")), 0);
    }
}

// --- Deleting a saved playlist ------------------------------------------------------------------------------

class PlaylistDeleteTest : public ContextMenuTest {
protected:
    // Adds the browse screens and two saved playlists of one track each on top of the menu
    // fixture. doomed_ keeps the id, because the double is asked by id whether the playlist still
    // exists.
    void SetUp() override
    {
        ContextMenuTest::SetUp();
        BrowseScreens::registerAll();
        server_->setCanContextMenu(true);
        library().generate(10, 2);
        doomed_ = double_.browse().addPlaylist(S("Doomed"), {double_.browse().tracksOfAlbum(1).at(0).id});
        double_.browse().addPlaylist(S("Kept"), {double_.browse().tracksOfAlbum(2).at(0).id});
    }
    void TearDown() override
    {
        for (const char* name : {"BVAlbums", "BVNewMusic", "BVArtists", "BVGenres", "BVPlaylists", "BVSearch", "BVTracks", "BVPlaylistsTracks"})
            ScreenClasses::unregisterScreen(S(name));
        // The playlists' class-side state outlives a single test, so it is reset before the base
        // closes what is on screen.
        ZVPlaylists::classSide().resetForTests();
        ContextMenuTest::TearDown();
    }
    // The playlists, the context menu of "Doomed", its Delete entry, the server's question, and its Delete.
    BVPlaylists* deleteDoomed()
    {
        auto* playlists = show(new BVPlaylists());
        EXPECT_EQ(playlists->count(), 2);
        playlists->directPlayWithIndexPath(IndexPath(0, 0));  // "Doomed" sorts first
        settle();
        auto* menu = qobject_cast<BVContextMenu*>(nav()->topViewController());
        // The null check comes first, so the lambda never runs without a menu. Since a failed
        // EXPECT does not stop the helper, the return below does.
        EXPECT_TRUE(menu && waitFor([&] { return menu->count() > 0 && !menu->myList()->isSorting(); }));
        if (!menu)
            return playlists;
        // The entry's text has two lines, the action and the playlist's name. A missing entry
        // gives -1, which the next check reports.
        const int entry = int(texts(menu->myList()).indexOf(S("Delete Playlist\nDoomed")));
        EXPECT_GE(entry, 0);
        tapRow(menu, entry);
        EXPECT_EQ(playlists->count(), 1);  // the row goes at once
        // The question is a context menu too, so comparing it with the first one is what shows
        // that a new screen was pushed.
        auto* question = qobject_cast<BVContextMenu*>(nav()->topViewController());
        EXPECT_TRUE(question && question != menu);
        if (!question)
            return playlists;
        EXPECT_TRUE(waitFor([&] {
            advance(0);
            return question->count() == 2;
        }));
        tapRow(question, 1);
        return playlists;
    }
    int doomed_ = 0;
};

TEST_F(PlaylistDeleteTest, ADeletedPlaylistIsGoneWhenTheServerConfirms)
{
    BVPlaylists* playlists = deleteDoomed();
    ASSERT_TRUE(waitFor([&] { return nav()->topViewController() == playlists; }));
    EXPECT_FALSE(double_.browse().hasPlaylist(doomed_));
    ASSERT_TRUE(waitFor([&] { return playlists->myList()->state() & ZVBaseList::Kept; }));
    // Leaves time for a late reload or an error banner, so that the two checks below describe the
    // settled screen and not a passing state.
    QTest::qWait(50);
    settle();
    EXPECT_EQ(playlists->count(), 1);
    EXPECT_FALSE(playlists->view()->viewWithTag(BVBase::kErrorBannerTag));
}

TEST_F(PlaylistDeleteTest, WhenTheServerRefusesTheRowComesBackAndABannerSaysSo)
{
    // Must be set before deleteDoomed(), which taps all the way through to the server's answer.
    double_.browse().setRefuseDeletes(true);
    BVPlaylists* playlists = deleteDoomed();
    QTest::qWait(50);
    settle();
    EXPECT_TRUE(double_.browse().hasPlaylist(doomed_));
    // The test goes back to the playlists by itself instead of relying on a refused delete to do
    // so; the row and the banner are looked for on that screen.
    nav()->popToRootViewControllerAnimated(false);
    settle();
    // deleteDoomed() saw the count fall to 1 at the tap, so 2 here means the row was put back.
    ASSERT_TRUE(waitFor([&] { return playlists->count() == 2 && !playlists->myList()->isSorting(); }));
    ASSERT_TRUE(waitFor([&] { return playlists->view()->viewWithTag(BVBase::kErrorBannerTag) != nullptr; }));
    EXPECT_TRUE(logs_.contains(S("The playlist \"Doomed\" was not deleted.")));
}

// The menu screen against the double: item menus loaded and drawn in the
// cells their items ask for, taps that run actions (choices, inputs, check
// boxes, plays) and navigate after the reply, the screens that replace
// server menus, node menus, covers, and what a gone screen or a bad menu does.
#include "../browse/BrowseScreenTestSupport.h"

#include "AccountSetupMenu.h"
#include "BVMenu.h"
#include "Color.h"
#include "DeviceInfo.h"
#include "DictionaryZorvo.h"
#include "ItemCovers.h"
#include "MenuScreens.h"
#include "NavigationBar.h"
#include "MenuDouble.h"
#include "SBCellBase.h"
#include "SBCellControls.h"
#include "SBCellImage.h"
#include "SBCellVar.h"
#include "NPUIArtworkView.h"
#include "ZVBrowseArtworkLoader.h"
#include "ZVImageControl.h"
#include "Switch.h"
#include "UrlOpener.h"
#include "ZVMenuRegistry.h"
#include "ZVRadios.h"
#include "ZorvoMenuItems.h"

using namespace ui_test;

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// Builds an action as a server would send it. Null params leave the key out altogether, which is
// not the same as sending an empty dictionary.
Dict go(const List& cmd, const Dict& params = Dict::null())
{
    Dict a{{"cmd", cmd}};
    if (!params.isNull())
        a.insert(S("params"), params);
    return a;
}

// A plain screen made by class name, keeping what it was made with.
class Replacement : public ViewController {
public:
    // Keeps a copy of the arguments, so that a test can read them after the call that made the
    // screen has returned. The class has no Q_OBJECT, so tests find it with dynamic_cast and not
    // with qobject_cast.
    explicit Replacement(const ScreenArguments& a) : arguments(a) { setTitle(a.title); }
    ScreenArguments arguments;
};

// menuNav_ owns the screen stack and the window is only given a plain pointer to it. Whoever
// replaces or ends the stack within a test therefore takes it off the window first.
class MenuScreenTest : public BrowseScreenTest {
protected:
    void SetUp() override
    {
        BrowseScreenTest::SetUp();
        BVMenu::registerScreens();
        ZVMenu::resetForTests();
        // The sink captures this fixture, so TearDown has to replace it before the fixture goes.
        UrlOpener::setSink([this](const QUrl& url) { opened_.append(url); });
    }
    void TearDown() override
    {
        // The window must let go of its root before the stack is destroyed, or it would keep a
        // pointer to a dead controller.
        if (menuNav_)
            window_->setRootViewController(nullptr);
        menuNav_.reset();
        settle();
        // Screen classes are registered for the whole process, and some tests register makers that
        // refer to their local variables. Without this a later test could call a maker whose
        // variables are gone.
        for (const char* name : {"BVMenu", "BVRadiosMenu", "BVAlbums", "BVXML", "BVTracksMenu", "BVContextMenu"})
            ScreenClasses::unregisterScreen(S(name));
        UrlOpener::setSink({});
        ItemCovers::install(nullptr);
        ZVMenu::resetForTests();
        ZVRadios::resetForTests();
        BrowseScreenTest::TearDown();
    }
    MenuDouble& menus() { return double_.menus(); }
    // A menu screen of an item menu the double serves, loaded, as the root of a stack.
    BVMenu* showMenu(const QStringList& words, const Dict& reply, const QString& title = S("Menu"))
    {
        // The reply has to be in place before the screen is shown, because showing it sends the
        // request. The same words serve as the key in the double and as the menu's command, so the
        // two match.
        menus().setItemMenu(words, {}, reply);
        List cmd;
        for (const QString& w : words)
            cmd.append(w);
        return show(new BVMenu(title, go(cmd), Dict::null(), BVMenu::kTextOrder));
    }
    BVMenu* show(BVMenu* menu)
    {
        menuNav_ = std::make_unique<NavigationController>(menu);
        window_->setRootViewController(menuNav_.get());
        settle();
        // A function that returns a value cannot use ASSERT, so a menu that did not load is
        // reported here and still returned.
        EXPECT_TRUE(loaded(menu));
        return menu;
    }
    bool loaded(BVMenu* menu)
    {
        // The state alone is not enough: the list must also have finished sorting and have its
        // indexes before a test looks up or taps rows. The list itself may not exist yet, hence
        // the null check.
        return waitFor([menu] {
            const ZVMenu* list = menu->menuList();
            return list && (list->state() & 3) && !list->isSorting() && !list->indexes().isEmpty();
        });
    }
    // The command words of every request for the player, in order.
    QList<QStringList> sent() const
    {
        // A request is a pair of the player id and its list of words. Other ids are skipped. Words
        // are turned into text, so a command built with the number 0 is compared as "0".
        QList<QStringList> out;
        for (const Dict& m : double_.cometd().messages(S("/slim/request"))) {
            const List request = m.value(S("data")).toDict().value(S("request")).toList();
            if (request.at(0).toString() != kPlayerID)
                continue;
            QStringList words;
            for (const Value& w : request.at(1).toList())
                words.append(w.toString());
            out.append(words);
        }
        return out;
    }
    bool sentOne(const QStringList& prefix)
    {
        return waitFor([&] {
            for (const QStringList& w : sent()) {
                // Only the beginning has to match, so paging or parameters after it do not matter.
                // A command shorter than the prefix gives a shorter list and does not match.
                if (w.mid(0, prefix.size()) == prefix)
                    return true;
            }
            return false;
        });
    }
    void tapRow(BVMenu* menu, int row, int section = 0)
    {
        // Calls the table's delegate method directly, so the test needs no touch and does not
        // depend on where the row lies on the screen.
        menu->tableViewDidSelectRowAtIndexPath(menu->tableView(), IndexPath::indexPathForRow(row, section));
        settle();
    }
    NavigationController* nav() const { return menuNav_.get(); }
    // Real traffic for a short while: whatever would still come has come.
    static void quietly(int ms = 60) { QTest::qWait(ms); }

    std::unique_ptr<NavigationController> menuNav_;
    QList<QUrl> opened_;
};
}

TEST_F(MenuScreenTest, CellsFollowTheItems)
{
    // Each row fixes one choice of cell. An input wins over a check box in the same item, a big
    // artwork without an icon falls back to the plain cell, and a slider is found inside the
    // item's own "item_loop". In the last row "checkbox" is 0 and still gives a switch: the key
    // being there counts, not its value.
    const List items{Dict{{"text", "Input and check box"}, {"input", Dict()}, {"checkbox", 1}},
                     Dict{{"TextArea", "Long text"}},
                     Dict{{"text", "Big without icon"}, {"showBigArtwork", 1}},
                     Dict{{"text", "Slider inside"}, {"item_loop", List{Dict{{"slider", 1}}}}},
                     Dict{{"text", "Choice"}, {"selectedIndex", 1}},
                     Dict{{"text", "Switch"}, {"checkbox", 0}}};
    BVMenu* menu = showMenu({S("kinds")}, Dict{{"count", items.size()}, {"item_loop", items}});
    const QStringList expected{"SBCellInput", "SBCellVar", "SBCellBase", "SBCellSlider", "SBCellSelection", "SBCellSwitch"};
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(menu->findCellIdentifierForIndexPath(IndexPath::indexPathForRow(row, 0)), expected[row]) << row;
    // The identifier above is only a name; this makes sure the table really builds a cell of that
    // class.
    EXPECT_NE(qobject_cast<SBCellSwitch*>(menu->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(5, 0))), nullptr);
    savePng(window_.get(), S("menu-cells"));
}

TEST_F(MenuScreenTest, TheCapturedAlbumsMenuWithImagesAndLetters)
{
    // No reply is set here: the double already serves this command. The sort, the base fields and
    // the images checked below all come from its answer.
    BVMenu* menu = show(new BVMenu(S("Albums"), go(List{"browselibrary", "items"}, Dict{{"menu", 1}, {"mode", "albums"}}), Dict::null(),
                                   BVMenu::kTextOrder));
    ZVMenu* list = menu->menuList();
    EXPECT_EQ(list->count(), 7);
    EXPECT_TRUE(list->hasImages());
    EXPECT_EQ(list->sort(), SortFlag::TextKey);
    EXPECT_FALSE(list->baseFields().isNull());
    EXPECT_EQ(menu->findCellIdentifierForIndexPath(IndexPath::indexPathForRow(0, 0)), S("SBCellImage"));
    EXPECT_EQ(menu->bvRowHeight(), 75);
    // The base action's "go" joined with the item's "commonParams".
    const Dict open = menu->findAction(S("go"), list->entryForRow(0), IndexPath());
    // "itemsParams" in the base action names the item's dictionary to join in. The result holds
    // the first row's album_id, and the naming key itself is gone, so it is never sent on as part
    // of the action.
    EXPECT_EQ(dictionaryForKey(open, S("params")).value(S("album_id")), Value("1"));
    EXPECT_FALSE(open.contains(S("itemsParams")));
    savePng(window_.get(), S("menu-images"));
}

TEST_F(MenuScreenTest, AChoiceSendsTheNextOneAndRefreshesAfterTheReply)
{
    // "selectedIndex" counts from 1 and the list from 0, so the selected number is already the
    // index of the next choice, taken round the three entries: 1 sends "repeat 1", 3 wraps to
    // "repeat 0", and -1 comes to "repeat 2". A missing index counts as 0, and the text "2" is
    // read as a number.
    const Dict choices{{"choices", List{go(List{"repeat", 0}), go(List{"repeat", 1}), go(List{"repeat", 2})}}};
    const struct {
        Value selected;
        const char* sent;
    } cases[] = {{Value(1), "1"}, {Value(3), "0"}, {Value(), "0"}, {Value(-1), "2"}, {Value("2"), "2"}};
    BVMenu* menu = showMenu({S("choices")}, Dict{{"count", 1}, {"item_loop", List{Dict{{"text", "Repeat"}}}}});
    for (const auto& c : cases) {
        double_.cometd().messages();
        Dict item{{"text", "Repeat"}, {"actions", Dict{{"do", choices}}}};
        // A null case stands for an item without the key, not for one that holds a null value.
        if (!c.selected.isNull())
            item.insert(S("selectedIndex"), c.selected);
        EXPECT_EQ(menu->doAction(dictionaryForKey(dictionaryForKey(item, S("actions")), S("do")), item, true), 0);
        EXPECT_TRUE(sentOne({S("repeat"), S(c.sent)})) << c.sent;
    }
    // The result is 0 when the action was carried out and -1 when there is nothing to send: an
    // empty list of choices or no action at all.
    EXPECT_EQ(menu->doAction(Dict{{"choices", List()}}, Dict(), false), -1);
    EXPECT_EQ(menu->doAction(Dict::null(), Dict(), false), -1);
}

TEST_F(MenuScreenTest, InputsFillTheirCommand)
{
    BVMenu* menu = showMenu({S("inputs")}, Dict{{"count", 0}, {"item_loop", List()}});
    // The two marks are filled in differently. "__TAGGEDINPUT__" is replaced in place, so "term"
    // becomes "abc". "__INPUT__" drops its parameter "word" and appends the text to the command,
    // giving search, abc. "menu" has no mark and stays as it is.
    const Dict action = go(List{"search"}, Dict{{"term", "__TAGGEDINPUT__"}, {"word", "__INPUT__"}, {"menu", 1}});
    const IndexPath row = IndexPath::indexPathForRow(0, 0);
    // A null argument leaves its key out, so that missing values can be told from empty ones.
    const auto withText = [](const Value& text, const Value& len) {
        Dict input;
        if (!text.isNull())
            input.insert(S("initialText"), text);
        if (!len.isNull())
            input.insert(S("len"), len);
        return Dict{{"text", "Search"}, {"input", input}};
    };
    // "len" is the shortest text allowed: two characters against 3 give a null action, which means
    // do not send, and exactly three are enough.
    EXPECT_TRUE(menu->fixupInput(action, withText("ab", 3), row).isNull());
    const Dict filled = menu->fixupInput(action, withText("abc", 3), row);
    EXPECT_EQ(filled.value(S("cmd")), Value(List{"search", "abc"}));
    EXPECT_EQ(filled.value(S("params")), Value(Dict{{"term", "abc"}, {"menu", 1}}));
    // With a length of 0, or with none given, an empty or missing text is accepted as well.
    EXPECT_FALSE(menu->fixupInput(action, withText(Value(), 0), row).isNull());
    EXPECT_FALSE(menu->fixupInput(action, withText("", Value()), row).isNull());
    // Without a row (not run from a tap) nothing is filled in.
    EXPECT_EQ(menu->fixupInput(action, withText("abc", 3), IndexPath()), action);
}

TEST_F(MenuScreenTest, BaseActionsNeedTheParametersTheyName)
{
    // The base actions hold for all items of the menu. "go" names no "itemsParams" and is not used
    // for a row at all. "play" names "commonParams", which the first row has, with album_id 4, and
    // the second has not; the second gets no action rather than one without its album.
    BVMenu* menu = showMenu({S("based")}, Dict{{"count", 2},
                                               {"base", Dict{{"actions", Dict{{"go", go(List{"browse"})},
                                                                               {"play", Dict{{"cmd", List{"playlistcontrol"}}, {"itemsParams", "commonParams"}}}}}}},
                                               {"item_loop", List{Dict{{"text", "With"}, {"commonParams", Dict{{"album_id", 4}}}}, Dict{{"text", "Without"}}}}});
    ZVMenu* list = menu->menuList();
    EXPECT_TRUE(menu->findAction(S("go"), list->entryForRow(0), IndexPath()).isNull());  // no "itemsParams": never used
    EXPECT_FALSE(menu->findAction(S("play"), list->entryForRow(0), IndexPath()).isNull());
    EXPECT_TRUE(menu->findAction(S("play"), list->entryForRow(1), IndexPath()).isNull());
}

TEST_F(MenuScreenTest, WhatWaitsForItsReplyAndWhereItGoes)
{
    BVMenu* menu = showMenu({S("wait")}, Dict{{"count", 1}, {"item_loop", List{Dict{{"text", "Row"}}}}});
    // A check box without "nextWindow" waits and then refreshes its screen (refresh mode 1).
    const Dict box{{"text", "Box"}, {"checkbox", 0}};
    // Taken before the action, so that the refresh can be recognised as one more menu query.
    const int menuQueriesBefore = int(menus().itemMenuQueries().size());
    EXPECT_EQ(menu->doAction(go(List{"playerpref", "x", 1}), box, false), 0);
    // The command is counted as pending as soon as it is sent. The reply takes the entry out
    // again, and the refresh follows from that, so the two waits below are in this order.
    EXPECT_EQ(menu->pendingCommands(), 1);
    ASSERT_TRUE(waitFor([&] { return menu->pendingCommands() == 0; }));
    ASSERT_TRUE(waitFor([&] { return menus().itemMenuQueries().size() > menuQueriesBefore; }));
    // A plain item's action is sent without waiting.
    EXPECT_EQ(menu->doAction(go(List{"playerpref", "y", 1}), Dict{{"text", "Plain"}}, false), 0);
    EXPECT_EQ(menu->pendingCommands(), 0);
    // A reply that comes after the list reported new content goes nowhere.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    // The double holds the reply back, so the entry is certain to be pending still when the list
    // reports new content.
    EXPECT_EQ(menu->doAction(go(List{"playerpref", "z", 1}, Dict{{"a", 1}}), Dict{{"nextWindow", "home"}}, false), 0);
    EXPECT_EQ(menu->pendingCommands(), 1);
    // New content drops what was waiting: a window change asked for by the old rows must not move
    // a screen that now shows others.
    menu->announceListNew(menu->menuList());
    EXPECT_EQ(menu->pendingCommands(), 0);
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::AfterAck);
    // Timing goes back to normal before the held reply is let out. By then its entry is gone, so
    // "home" is not acted on.
    double_.cometd().releaseHeldResults();
}

TEST_F(MenuScreenTest, InputsOnServersWithoutContextMenusShiftTheirWindow)
{
    // The double's own version has context menus; "7.3" is older than them.
    for (const char* version : {"", "7.3"}) {
        SCOPED_TRACE(version);
        const bool shifts = *version != 0;
        if (shifts)
            reconnectWithVersion(S(version));
        ASSERT_EQ(server_->canContextMenu(), !shifts);
        BVMenu* menu = showMenu({S("shift")}, Dict{{"count", 0}, {"item_loop", List()}});
        // Without context menus an input's window moves one level nearer: "grandparent" becomes
        // "parent" and "parent" becomes "refresh". Only items with an input shift, so the plain
        // item 903 keeps "grandparent". The ids are chosen by the test and just have to differ.
        menu->makeNextWindowCmd(901, Dict{{"input", Dict()}, {"nextWindow", "grandparent"}}, Dict());
        menu->makeNextWindowCmd(902, Dict{{"input", Dict()}, {"nextWindow", "parent"}}, Dict());
        menu->makeNextWindowCmd(903, Dict{{"text", "plain"}, {"nextWindow", "grandparent"}}, Dict());
        // Where the item names no window, the one in the last argument counts. Where neither has
        // one, as for 905, the window is "refresh".
        menu->makeNextWindowCmd(904, Dict{{"text", "none"}}, Dict{{"nextWindow", "home"}});
        menu->makeNextWindowCmd(905, Dict{{"text", "none"}}, Dict());
        EXPECT_EQ(menu->windowFor(901), shifts ? S("parent") : S("grandparent"));
        EXPECT_EQ(menu->windowFor(902), shifts ? S("refresh") : S("parent"));
        EXPECT_EQ(menu->windowFor(903), S("grandparent"));
        EXPECT_EQ(menu->windowFor(904), S("home"));
        EXPECT_EQ(menu->windowFor(905), S("refresh"));
        // Replies take their entry; a reply without a usable id does nothing.
        menu->cmdCompleted(Dict{{"id", "905"}});
        menu->cmdCompleted(Dict{{"id", 903}});
        menu->cmdCompleted(Dict{{"id", "nonsense"}});
        // Five entries were made. The reply with the text id "905" and the one with the number 903
        // take one each, and "nonsense" takes none, which leaves three.
        EXPECT_EQ(menu->pendingCommands(), 3);
    }
}

TEST_F(MenuScreenTest, NavigationByWindowNames)
{
    menus().setItemMenu({S("level")}, {}, Dict{{"count", 1}, {"item_loop", List{Dict{{"text", "Row"}}}}});
    // The window's own "windowId" gives the root a name of its own, "top", which a later screen
    // can go to by that name.
    BVMenu* root = showMenu({S("levelroot")}, Dict{{"count", 1}, {"item_loop", List{Dict{{"text", "Row"}}}}, {"window", Dict{{"windowId", "top"}}}});
    auto* second = new BVMenu(S("Two"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    auto* third = new BVMenu(S("Three"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    auto* fourth = new BVMenu(S("Four"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    auto* fifth = new BVMenu(S("Five"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    // The whole stack is set at once without animation, so just the top screen is waited for
    // before navigating.
    nav()->setViewControllers({root, second, third, fourth, fifth}, false);
    settle();
    ASSERT_TRUE(loaded(fifth));
    // "grandparent" goes two screens back from the one that is asked: from the fifth to the third.
    fifth->performNextWindow(S("grandparent"));
    letStackSettle();
    EXPECT_EQ(nav()->topViewController(), third);
    // An unknown name leaves the stack alone and writes a log line. It does not fall back to the
    // parent or to the root.
    third->performNextWindow(S("nowhere known"));
    letStackSettle();
    EXPECT_EQ(nav()->topViewController(), third);
    EXPECT_TRUE(logs_.contains(S("Menu: no window nowhere known to go to")));
    third->performNextWindow(S("top"));
    letStackSettle();
    EXPECT_EQ(nav()->topViewController(), root);
    // The screens popped are gone: three new ones.
    auto* two = new BVMenu(S("Two"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    auto* three = new BVMenu(S("Three"), go(List{"level"}), Dict::null(), BVMenu::kTextOrder);
    // With three screens, two steps back end exactly at the root, the shortest stack on which
    // "grandparent" can still be followed.
    nav()->setViewControllers({root, two, three}, false);
    settle();
    three->performNextWindow(S("grandparent"));
    letStackSettle();
    EXPECT_EQ(nav()->topViewController(), root);
}

TEST_F(MenuScreenTest, TheAlbumsCommandOpensTheAlbumsScreenWithoutItsMenuParameter)
{
    // The selector text tells which arguments the class takes, and the maker gets them together in
    // one ScreenArguments.
    ScreenClasses::registerScreen(S("BVAlbums"), S("initWithTitle:andCriterion:andSortOrder:cleanCriterion:"),
                                  [](const ScreenArguments& a) { return new Replacement(a); });
    // This stored setting is what turns into SortFlag::Album below; the action itself says nothing
    // about the order.
    app_.addAppState(Value("1"), S("albumsortAlbum"));
    BVMenu* menu = showMenu({S("lib")}, Dict{{"count", 0}, {"item_loop", List()}});
    const Dict item{{"text", "Albums"}};
    EXPECT_EQ(menu->goAction(go(List{"albums"}, Dict{{"menu", "album"}, {"artist_id", 3}}), item, IndexPath()), 0);
    settle();
    auto* replacement = dynamic_cast<Replacement*>(nav()->topViewController());
    ASSERT_NE(replacement, nullptr);
    // "menu" asks the server for a menu and means nothing to the albums screen. It is taken out of
    // the criterion, and the real filter, artist_id 3, is left.
    EXPECT_EQ(replacement->arguments.criterion, (Dict{{"artist_id", 3}}));
    EXPECT_EQ(replacement->arguments.sortOrder, SortFlag::Album);
}

TEST_F(MenuScreenTest, AReplacementThatCannotBeMadeLetsTheMenuOpen)
{
    // No albums screen registered: the server's own menu opens instead of nothing.
    BVMenu* menu = showMenu({S("lib")}, Dict{{"count", 0}, {"item_loop", List()}});
    // False tells the caller that no replacement was opened and that it still has to open the
    // server's menu itself. goAction then does so.
    EXPECT_FALSE(menu->check4ReplacementAction(go(List{"albums"}, Dict{{"menu", "album"}}), Dict()));
    EXPECT_EQ(menu->goAction(go(List{"albums"}, Dict{{"menu", "album"}}), Dict{{"text", "Albums"}}, IndexPath()), 0);
    settle();
    // A null cast would differ from the first menu as well, so the next check is needed to show
    // that a second menu really opened.
    EXPECT_NE(qobject_cast<BVMenu*>(nav()->topViewController()), menu);
    EXPECT_NE(qobject_cast<BVMenu*>(nav()->topViewController()), nullptr);
}

TEST_F(MenuScreenTest, ARadioProvidersMenuOpensInTheItemBrowserWhereTheServerHasNoContextMenus)
{
    ScreenClasses::registerScreen(S("BVXML"), S("initWithTitle:andCommand:andCriterion:andSortOrder:andSearchString:"),
                                  [](const ScreenArguments& a) { return new Replacement(a); });
    ZVRadios::resetForTests();
    const Dict item{{"text", "Staff Picks"}};
    const Dict picks = go(List{"picks", "items"}, Dict{{"menu", "picks"}, {"item_id", "a.1"}});
    // This menu is never put on a stack and only answers the question below, so the test owns it.
    std::unique_ptr<BVMenu> unshown(BVMenu::rootMenu(S("Home"), Value(), Dict::null()));
    ASSERT_TRUE(server_->canContextMenu());
    {
        // Loading the radio list is what fills the set of radio commands, which is null before
        // that. The list goes at the end of the block, while the command names stay known to
        // ZVRadios and are needed after the reconnect.
        auto radios = ZVRadios::withAdditionalItems(Dict::null(), SortFlag::Unsorted, ZVBaseList::Action(), 50, List());
        ASSERT_TRUE(waitFor([] { return ZVRadios::radioCommands() && ZVRadios::radioCommands()->contains(S("picks")); }));
    }
    // A server with context menus shows the provider's menu as a menu.
    EXPECT_FALSE(unshown->check4ReplacementAction(picks, item));
    // Let go before the connection it was made on is replaced.
    unshown.reset();

    reconnectWithVersion(S("7.3"));
    ASSERT_FALSE(server_->canContextMenu());
    BVMenu* menu = showMenu({S("lib")}, Dict{{"count", 0}, {"item_loop", List()}});
    // A command no radio list has named stays a menu.
    EXPECT_FALSE(menu->check4ReplacementAction(go(List{"elsewhere", "items"}, Dict{{"menu", "elsewhere"}}), item));
    // Now both conditions hold: the command is a radio's and the server has no context menus. The
    // browser gets the item's text as title, just the first word "picks" as command, and the
    // parameters without "menu", which leaves the item_id.
    EXPECT_EQ(menu->goAction(picks, item, IndexPath()), 0);
    settle();
    auto* browser = dynamic_cast<Replacement*>(nav()->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->arguments.title, S("Staff Picks"));
    EXPECT_EQ(browser->arguments.command, Value(S("picks")));
    EXPECT_EQ(browser->arguments.criterion, (Dict{{"item_id", "a.1"}}));
    EXPECT_EQ(browser->arguments.sortOrder, SortFlag::Unsorted);

    // The radio menu is a plain menu by its own class name.
    std::unique_ptr<ViewController> radiosMenu(ScreenClasses::makeWithRootTitle(S("BVRadiosMenu"), S("Radios"), Value()));
    EXPECT_NE(qobject_cast<BVMenu*>(radiosMenu.get()), nullptr);
}

TEST_F(MenuScreenTest, AContextMenuActionOnAnAlbumOpensAContextMenu)
{
    QStringList made;
    for (const char* cls : {"BVContextMenu", "BVTracksMenu"}) {
        const QString name = S(cls);
        // Each class has its own selector, since the two screens take different arguments. The
        // maker copies the name, because the loop's variable ends with each pass, and refers to
        // the list outside it.
        ScreenClasses::registerScreen(name, name == S("BVContextMenu") ? S("initWithTitle:andItemTitle:andCommand:andWindowFields:andContext:")
                                                                       : S("initWithTitle:andCommand:andWindowFields:andParentItem:"),
                                      [&made, name](const ScreenArguments& a) {
                                          made.append(name);
                                          return new Replacement(a);
                                      });
    }
    BVMenu* menu = showMenu({S("lib")}, Dict{{"count", 0}, {"item_loop", List()}});
    const Dict album{{"text", "An Album"}, {"type", "album"}};
    // The same album is opened twice. "isContextMenu" on the action decides first; without it the
    // item's type "album" leads to the tracks screen.
    menu->goAction(Dict{{"cmd", List{"x"}}, {"isContextMenu", true}}, album, IndexPath());
    menu->goAction(Dict{{"cmd", List{"x"}}}, album, IndexPath());
    EXPECT_EQ(made, (QStringList{"BVContextMenu", "BVTracksMenu"}));
}

TEST_F(MenuScreenTest, AHoldOnABigArtworkOpensItsContextMenuOnce)
{
    int made = 0;
    ScreenClasses::registerScreen(S("BVContextMenu"), S("initWithTitle:andItemTitle:andCommand:andWindowFields:"), [&made](const ScreenArguments& a) {
        ++made;
        return new Replacement(a);
    });
    // The picture has both a "more" and a "go" action, so the test can tell whether lifting the
    // finger after a hold also counts as a tap.
    const Dict picture{{"text", "Cover story"}, {"icon", "/big.jpg"}, {"showBigArtwork", 1},
                       {"actions", Dict{{"more", go(List{"trackinfo", "items"})}, {"go", go(List{"pictures", "items"})}}}};
    BVMenu* menu = showMenu({S("pictures")}, Dict{{"count", 1}, {"item_loop", List{picture}}});
    ASSERT_TRUE(ZVServer::currentServer()->canContextMenu());
    auto* cell = qobject_cast<SBCellVar*>(menu->tableView()->cellForRowAtIndexPath(IndexPath(0, 0)));
    ASSERT_NE(cell, nullptr);
    finger_->press(cell->artwork(), cell->artwork()->bounds().center());
    // The press has to last the artwork view's full delay on the clock before it is taken as a
    // hold.
    advance(NPUIArtworkView::kHoldDelay);
    finger_->release();
    settle();
    EXPECT_EQ(made, 1);
    // The counter sees context menus only. The size of the stack, the menu and one screen on it,
    // also rules out a screen opened by "go".
    EXPECT_EQ(nav()->viewControllers().size(), 2);
}

TEST_F(MenuScreenTest, NodeScreensAndRootsListTheRegistry)
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    // A server item goes into the same registry as the built-in ones, so the root screen lists
    // both kinds together.
    const Dict favorites{{"id", "favorites"}, {"node", "home"}, {"text", "Favorites"}, {"weight", 100}, {"ZorvoItemType", 8},
                         {"actions", Dict{{"go", go(List{"favorites", "items"}, Dict{{"menu", "favorites"}})}}}};
    ZVMenuRegistry::shared().addMenuItem(favorites, false);
    BVMenu* root = show(BVMenu::rootMenu(S("Home"), Value(), Dict::null()));
    // The root screen joins two nodes. Nothing was registered under "myMusic" here, and that does
    // not disturb the rows of "home".
    EXPECT_EQ(root->nodes(), (QStringList{"myMusic", "home"}));
    EXPECT_TRUE(root->tableViewTitleForHeaderInSection(root->tableView(), 0).isEmpty());
    EXPECT_GE(root->menuList()->count(), 3);  // favorites, settings, help
    EXPECT_TRUE(root->isMenu());
    // A node row opens its node; refreshing a node screen does nothing.
    int settingsRow = -1;
    // The row is searched by id, because its place depends on the weights of the items around it.
    for (int i = 0; i < root->menuList()->count(); ++i) {
        if (stringForKey(root->menuList()->entryForRow(i), S("id")) == S("settings"))
            settingsRow = i;
    }
    ASSERT_GE(settingsRow, 0);
    // The list counts rows straight through, while the table wants a section and a row in it.
    const ZVListPath p = root->menuList()->indexPathForRow(settingsRow);
    tapRow(root, p.row, p.section);
    letStackSettle();
    auto* settings = qobject_cast<BVMenu*>(nav()->topViewController());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->nodes(), QStringList{S("settings")});
    // A node screen is filled from the registry and not from a server command, so there is no
    // request to send again; it has to stay on top.
    settings->nextWindowrefresh();
    EXPECT_EQ(nav()->topViewController(), settings);
}

TEST_F(MenuScreenTest, ServerItemsNamingAScreenClassAreServerItems)
{
    // "class" and a type of 128 are the marks of the application's own items. Coming in a reply
    // they must have no effect, so the tap runs the item's "go" as for any other row.
    const List items{Dict{{"text", "Evil"}, {"class", "BVSettings"}, {"ZorvoItemType", 128},
                          {"actions", Dict{{"go", go(List{"favorites", "items"})}}}}};
    BVMenu* menu = showMenu({S("evil")}, Dict{{"count", 1}, {"item_loop", items}});
    tapRow(menu, 0);
    letStackSettle();
    // The class key never reached the list: the item's "go" opened a menu.
    EXPECT_NE(qobject_cast<BVMenu*>(nav()->topViewController()), menu);
    EXPECT_TRUE(logs_.filter(S("BVSettings")).isEmpty());
}

TEST_F(MenuScreenTest, WebLinksOnlyForTheWeb)
{
    // Both rows are tapped, and only the https address arrives at the sink; the file address is
    // dropped without opening anything.
    const List items{Dict{{"text", "Site"}, {"weblink", "https://example.org/"}}, Dict{{"text", "File"}, {"weblink", "file:///etc/passwd"}}};
    BVMenu* menu = showMenu({S("links")}, Dict{{"count", 2}, {"item_loop", items}});
    tapRow(menu, 0);
    tapRow(menu, 1);
    EXPECT_EQ(opened_, QList<QUrl>{QUrl(S("https://example.org/"))});
}

TEST_F(MenuScreenTest, PartyModeBlocksAPlainPlay)
{
    // Party mode is on and its kids mode is off, so it is the party mode itself that stops the
    // play.
    app_.addAppState(Value("1"), S("partyModeEnabled"));
    app_.addAppState(Value("0"), S("PartyModeKidsMode"));
    const List items{Dict{{"text", "Only play"}, {"action", "play"}, {"actions", Dict{{"play", go(List{"playlist", "play", "x"})}}}}};
    BVMenu* menu = showMenu({S("party")}, Dict{{"count", 1}, {"item_loop", items}});
    tapRow(menu, 0);
    // A blocked play leaves no trace to wait for, so time has to pass before the requests are
    // looked through.
    quietly();
    // value(0) gives an empty string for a request without words, where at(0) would be out of
    // range.
    for (const QStringList& words : sent())
        EXPECT_NE(words.value(0), S("playlist"));
}

TEST_F(MenuScreenTest, ASwitchRowSendsOnAndKeepsItsState)
{
    BVMenu* menu = show(new BVMenu(S("Alarms"), go(List{"alarmsettings"}), Dict::null(), BVMenu::kTextOrder));
    auto* cell = qobject_cast<SBCellSwitch*>(menu->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    // Touches the switch itself and not the row, so the command comes from the control's own
    // change.
    finger_->tap(cell->theSwitch());
    advance(1);
    EXPECT_TRUE(sentOne({S("alarm"), S("enableall")}));
    // The new state is written into the list's entry as well. Cells are filled from the entries,
    // so a switch changed only on the screen would show the old state when its row is drawn again.
    EXPECT_EQ(menu->menuList()->entryForRow(0).value(S("checkbox")), Value(1));
}

TEST_F(MenuScreenTest, AScreenThatWentHearsNoReply)
{
    BVMenu* menu = showMenu({S("gone")}, Dict{{"count", 1}, {"item_loop", List{Dict{{"text", "Row"}}}}});
    // Holding the reply makes sure that the screen is destroyed while its command is still
    // waiting.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    EXPECT_EQ(menu->doAction(go(List{"playerpref", "z", 1}, Dict{{"a", 1}}), Dict{{"nextWindow", "home"}}, false), 0);
    window_->setRootViewController(nullptr);
    menuNav_.reset();
    settle();
    // The reply arrives with no screen left to take it. Real time and then the queued work are
    // both run, so that a late call would happen inside this test.
    double_.cometd().releaseHeldResults();
    quietly();
    settle();
    SUCCEED();  // no crash: the reply reached nobody
}

// A cover belongs to a cell when the ids are equal as text, or when the cover's id is all digits
// and ends with the cell's: "1345" reaches the cell "345". It does not work the other way round,
// and "x345" does not count because of its letter.
TEST_F(MenuScreenTest, ATrackCoverReachesTheCellOfItsIdOrOfADigitSuffix)
{
    struct Case {
        const char* what;
        Value iconId;     // the cell's artwork value
        const char* trackId;  // the loaded cover's
        bool shown;
    };
    const QList<Case> cases{{"the same number", Value(345), "345", true},
                            {"the same digits as text", Value("345"), "345", true},
                            {"the same id of any characters", Value("abc-7"), "abc-7", true},
                            {"a digit id ending with the cell's", Value("345"), "1345", true},
                            {"a longer cell id", Value("1345"), "345", false},
                            {"a suffix of an id that is not all digits", Value("345"), "x345", false}};
    QImage blue(10, 10, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with a new stack, as a cover set by the case before would make the
        // next one pass.
        window_->setRootViewController(nullptr);
        menuNav_.reset();
        settle();
        const List items{Dict{{"text", "Track"}, {"icon-id", c.iconId}, {"params", Dict{{"album_id", 9}}}}};
        BVMenu* menu = showMenu({S("covers")}, Dict{{"count", 1}, {"item_loop", items}});
        auto* cell = qobject_cast<SBCellImage*>(menu->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(0, 0)));
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->artwork()->image().isNull());
        // The last argument, 7, differs from the row's album_id 9, so only the track id can bring
        // the cover to the cell.
        menu->announceTrackImageLoaded(blue, S(c.trackId), S("7"));
        EXPECT_EQ(!cell->artwork()->image().isNull(), c.shown);
    }
}

TEST_F(MenuScreenTest, LetterHeadersOnlyAboveFiftyItems)
{
    // The first letters run from A to Z and then start again: item 25 is "Z25" and item 26 is
    // "A26". Any list longer than 26 is therefore out of alphabetical order.
    const auto items = [](int n) {
        List l;
        for (int i = 0; i < n; ++i)
            l.append(Dict{{"text", QString(QChar(u'A' + i % 26)) + QString::number(i)}});
        return l;
    };
    BVMenu* small = showMenu({S("fifty")}, Dict{{"count", 50}, {"item_loop", items(50)}});
    // Fifty is the largest count that still gets no letter headers.
    for (int s = 1; s < 27; ++s)
        EXPECT_TRUE(small->tableViewTitleForHeaderInSection(small->tableView(), s).isEmpty());
    window_->setRootViewController(nullptr);
    menuNav_.reset();
    settle();
    BVMenu* large = showMenu({S("fiftyone")}, Dict{{"count", 51}, {"item_loop", items(51)}});
    // One item more would allow letters, but with "A26" after "Z25" they do not rise, so the list
    // keeps the order the server sent.
    EXPECT_EQ(large->menuList()->sort(), SortFlag::Unsorted);  // letters not in order: server order
}

TEST_F(MenuScreenTest, TheAccountSetUpIsAModalMenuOfTheRegisterCommandBehindItsNote)
{
    const Dict item{{"text", "Sign in"}, {"id", "signin"}};
    // The double answers only the register command with this parameter, so the menu can load only
    // if the set-up sends it.
    menus().setItemMenu({S("register")}, {S("service:SN")}, Dict{{"count", 1}, {"item_loop", List{item}}});
    auto* host = new ViewController();
    menuNav_ = std::make_unique<NavigationController>(host);
    window_->setRootViewController(menuNav_.get());
    settle();

    ASSERT_TRUE(AccountSetupMenu::present(host));
    settle();
    // The menu comes in a navigation controller of its own, shown modally over the host, and not
    // pushed on the host's stack.
    auto* navigation = qobject_cast<NavigationController*>(host->modalViewController());
    ASSERT_NE(navigation, nullptr);
    auto* menu = qobject_cast<BVMenu*>(navigation->topViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), S("Squeezebox Account"));
    EXPECT_TRUE(menu->isModal());
    EXPECT_EQ(navigation->navigationBar()->tintColor(), Color::rgbF(0.0902, 0.2314, 0.4));
    ASSERT_TRUE(loaded(menu));
    QStringList texts;
    for (const Value& row : menu->menuList()->theList())
        texts << row.toDict().value(S("text")).toString();
    // The server sent one item. The second row is added by the application and names the device
    // model.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], S("Sign in"));
    EXPECT_TRUE(texts[1].contains(DeviceInfo::model()));
    // Other requests of the screen beneath may go out first.
    QStringList registered;
    // Takes the first register command and passes over whatever else the screens have sent.
    for (const QStringList& words : sent()) {
        if (registered.isEmpty() && words.value(0) == S("register"))
            registered = words;
    }
    // The whole command as it goes out: the page's start and count once, then the parameters.
    EXPECT_EQ(registered, (QStringList{"register", "0", "100", "service:SN", "useContextMenu:1", "userInterfaceIdiom:Zorvo"}));
    savePng(window_.get(), S("account-set-up"));

    // While a screen is up the set-up waits.
    EXPECT_FALSE(AccountSetupMenu::present(host));
    host->dismissModalViewControllerAnimated(false);
    settle();
}

TEST_F(MenuScreenTest, AOneItemMenuOpensItsAlbumOrPlaylistAndLeavesItselfOnTheWayBack)
{
    QList<ScreenArguments> opened;
    ScreenClasses::registerScreen(S("BVTracksMenu"), S("initWithTitle:andCommand:andWindowFields:andParentItem:"), [&opened](const ScreenArguments& a) {
        opened.append(a);
        return new Replacement(a);
    });
    // An item can be known as an album or a playlist in two places: the album by the item's own
    // "type", the playlist further down by the "type" in the parameters of its "go" action.
    const Dict albumTracks = go(List{"browselibrary", "items"}, Dict{{"mode", "tracks"}, {"album_id", 3}});
    const Dict album{{"text", "Blue"}, {"type", "album"}, {"actions", Dict{{"go", albumTracks}}}};
    struct Case {
        const char* what;
        Dict item;
        const char* inhibit;  // "inhibitPushout", none when not stored
        bool opens;
    };
    const QList<Case> cases{
        {"an album", album, nullptr, true},
        {"a playlist named by its action",
         Dict{{"text", "Mix"}, {"actions", Dict{{"go", go(List{"playlists", "tracks"}, Dict{{"type", "playlist"}, {"playlist_id", 4}})}}}}, "0", true},
        {"an album while push-out is inhibited", album, "1", false},
        {"a folder", Dict{{"text", "Folder"}, {"type", "folder"}, {"actions", Dict{{"go", go(List{"musicfolder"})}}}}, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        // The stored state lasts from case to case, so a case without a value has to remove the
        // key and not just leave it.
        if (c.inhibit)
            app_.addAppState(Value(S(c.inhibit)), S("inhibitPushout"));
        else
            app_.removeAppStateForKey(S("inhibitPushout"));
        window_->setRootViewController(nullptr);
        menuNav_.reset();
        settle();
        // A plain screen lies beneath the menu, so there is somewhere to go back to when the
        // one-item menu leaves.
        auto* host = new ViewController();
        menuNav_ = std::make_unique<NavigationController>(host);
        window_->setRootViewController(menuNav_.get());
        menus().setItemMenu({S("single")}, {}, Dict{{"count", 1}, {"item_loop", List{c.item}}});
        auto* menu = new BVMenu(S("Single"), go(List{"single"}), Dict::null(), BVMenu::kTextOrder);
        // Becomes null by itself when the menu is destroyed, which a plain pointer would not show.
        const QPointer<BVMenu> alive(menu);
        nav()->pushViewController(menu, false);
        settle();
        ASSERT_TRUE(loaded(menu));
        letStackSettle();
        if (!c.opens) {
            // Neither an inhibited album nor a folder opens by itself: the menu stays on top with
            // its single row, and popout() stays false, so it will not leave on its own later.
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(nav()->topViewController(), menu);
            EXPECT_FALSE(menu->popout());
            continue;
        }
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.at(0).title, stringForKey(c.item, S("text")));
        // The tracks screen gets the item's whole "go" action as its command, just as if the row
        // had been tapped.
        EXPECT_EQ(opened.at(0).command, c.item.value(S("actions")).toDict().value(S("go")));
        EXPECT_NE(nav()->topViewController(), menu);
        // The mark is set when the menu opens its only item. It is what lets the menu tell a
        // return from its first showing.
        EXPECT_TRUE(menu->popout());
        // Back from the album, the one-item menu goes too, once its list has come again.
        nav()->popViewControllerAnimated(false);
        settle();
        // Coming back loads the list again, and again it has one item. That must not open the
        // album a second time, or the user could never get past this menu.
        ASSERT_TRUE(waitFor([&] { return !menu->menuList()->newRequest() && !menu->menuList()->isSorting(); }));
        EXPECT_EQ(opened.size(), 1) << "opened again";
        letStackSettle();
        // The menu leaves only after this delay, on the manual clock, and the stack then needs
        // time for the pop.
        advance(BVBase::kBackOutDelay);
        letStackSettle();
        EXPECT_EQ(nav()->topViewController(), host);
        // The popped menu may be destroyed or may still be waiting for it; both are right as long
        // as it is off the stack.
        EXPECT_TRUE(alive.isNull() || !nav()->viewControllers().contains(alive.data()));
    }
}

TEST_F(MenuScreenTest, ALoadedCoverReachesTheRowOfItsAlbumOfItsTracksAlbumOrOfItsAddress)
{
    MenuScreens::registerAll();  // the item cells' covers from the cover service, as the application has them
    const int blue = library().addAlbum(S("Blue"), S("Painter"), true);
    const int green = library().addAlbum(S("Green"), S("Painter"), true);
    // Albums found as the albums master would find them, without its covers fetched ahead.
    ZVCoverService& covers = ZVCoverService::shared();
    // Gives the cover service the album's id and the id of its artwork, or null for an album the
    // library does not have.
    covers.setAlbumFinder([this](const Value& id) {
        const LibraryDouble::Album* album = library().album(textForm(id).toInt());
        return album ? Dict{{"id", album->id}, {"artwork_track_id", album->artwork}} : Dict::null();
    });
    covers.createImageLoaders();
    // Makes track 9001 known as one of the green album's. The second row carries only the track's
    // id, so its cover can be found only by way of that album.
    ZVAlbums::setTrack(S("9001"), QString::number(green));
    const QString remote = S("remote");
    struct Case {
        const char* what;
        Dict item;
        QString artwork;  // the id the double serves the cover under
        QColor colour;
    };
    // Each row is found by a different key: the album_id in its parameters, its track's album, or
    // the address of its picture, which the double serves under "remote". Each cover has its own
    // colour, so one that lands in the wrong row fails the test.
    const QList<Case> cases{
        {"by its album id", Dict{{"text", "Blue"}, {"icon-id", library().album(blue)->artwork}, {"params", Dict{{"album_id", QString::number(blue)}}}},
         library().album(blue)->artwork, QColor(20, 40, 200)},
        {"by its track's album", Dict{{"text", "Green track"}, {"icon-id", "9001"}}, library().album(green)->artwork, QColor(20, 200, 40)},
        {"by its address", Dict{{"text", "Remote"}, {"icon", "/music/remote/cover.png"}}, remote, QColor(200, 40, 20)},
    };
    List items;
    for (const Case& c : cases) {
        // The pictures have to be on the double before the menu is shown, because its cells ask
        // for them as they appear.
        double_.artwork().addImage(c.artwork, ArtworkDouble::png(QSize(50, 50), c.colour));
        items.append(c.item);
    }
    BVMenu* menu = showMenu({S("covers")}, Dict{{"count", items.size()}, {"item_loop", items}});
    ASSERT_TRUE(menu->menuList()->hasImages());
    // Reads the middle pixel. A missing cell or picture gives an invalid colour, which equals none
    // of the expected ones, so the wait goes on.
    const auto shown = [&](int row) {
        auto* cell = qobject_cast<SBCellImage*>(menu->tableView()->cellForRowAtIndexPath(IndexPath::indexPathForRow(row, 0)));
        const QImage image = cell ? cell->artwork()->image().toQImage() : QImage();
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (int row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].what);
        // A cover read back from disk comes on the clock.
        EXPECT_TRUE(waitFor([&] {
            // The clock is moved on at every try, because the files are read in real time while
            // the delay after them runs on the manual clock.
            advance(ZVBrowseArtworkLoader::kLocalDelay);
            return shown(row) == cases[row].colour;
        })) << shown(row).name().toStdString();
    }
}

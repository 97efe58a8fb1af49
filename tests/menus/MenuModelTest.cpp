// The menu list model: pages of a menu command, inline menus and node menus;
// what the analysis finds in the items, the sections it cuts, the error row,
// the full-screen text and the custom items.
#include "AppDelegate.h"
#include "CredentialStore.h"
#include "DictionaryZorvo.h"
#include "Scheduler.h"
#include "ZVCollation.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"
#include "ZorvoMenuItems.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

List textItems(const QStringList& texts)
{
    List items;
    for (const QString& t : texts)
        items.append(Dict{{"text", t}});
    return items;
}

// The texts run from "Item 0" to "Item n-1", so a row's text tells its position.
List numberedItems(int n)
{
    List items;
    for (int i = 0; i < n; ++i)
        items.append(Dict{{"text", S("Item ") + QString::number(i)}});
    return items;
}

class Heard : public QObject {
public:
    int calls = 0;
    // The lambda keeps a pointer to this object. heard_ belongs to the fixture and the menus are
    // locals of the tests, so it outlives them.
    ZVBaseList::Action action()
    {
        return ZVBaseList::Action(this, [this](ZVBaseList*) { ++calls; });
    }
};

class MenuModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With a manual clock, delayed work runs only when settle asks for it, and no test depends
        // on real time.
        clock_ = &Scheduler::useManualClock();
        AppDelegate::install(&app_);
        // Fixes the locale, so that sorting and first letters do not depend on the machine's
        // settings.
        Collation::setLocaleName(S("en"));
        // Runs a sort job on the spot in the calling thread; the tests can then read the result
        // without waiting for another thread.
        ZVBaseList::setSortExecutor([](std::function<void()> job) { job(); });
        ZVMenu::resetForTests();
    }
    void TearDown() override
    {
        // Everything set here is global, so it is put back for the next test: the empty executor,
        // the empty locale name and the system clock replace what SetUp installed.
        ZVMenu::resetForTests();
        ZVServer::resetForTests();
        CredentialStore::shared().resetForTests();
        ZVBaseList::setSortExecutor({});
        Collation::setLocaleName(QString());
        AppDelegate::install(nullptr);
        Scheduler::useSystemClock();
    }
    // Runs what the list left for later (the inline hand-over, merged sorts).
    void settle()
    {
        // Scheduled work may post events, and handling those may schedule more work, hence the
        // second run after the events.
        clock_->runPending();
        QCoreApplication::sendPostedEvents();
        clock_->runPending();
    }
    // Builds a menu from a reply that is already at hand and settles it, since the hand-over of
    // inline data happens later and not inside withData. The underscore keeps the name clear of
    // the C++ keyword.
    std::unique_ptr<ZVMenu> inline_(const Dict& data, int32_t sort = SortFlag::Text)
    {
        std::unique_ptr<ZVMenu> menu = ZVMenu::withData(data, sort, heard_.action(), 100);
        settle();
        return menu;
    }
    // A command menu that got one page (there is no server: the loader only waits).
    std::unique_ptr<ZVMenu> paged(const Dict& data, int32_t sort = SortFlag::Text)
    {
        std::unique_ptr<ZVMenu> menu = ZVMenu::withCommand(Dict{{"cmd", List{"x", "items"}}, {"params", Dict{{"menu", 1}}}}, sort,
                                                           heard_.action(), 100);
        // Hands the page over the way a reply arrives, wrapped under "data", so no connection is
        // needed.
        menu->popCometdList(Dict{{"data", data}});
        settle();
        return menu;
    }
    // Reduces the sections to first row, row count and key, so that a test can compare the whole
    // list at once.
    static QList<std::tuple<int, int, QString>> sections(const ZVMenu& menu)
    {
        QList<std::tuple<int, int, QString>> out;
        for (const ZVIndexElement& e : menu.indexes())
            out.append({e.first(), e.count(), e.key()});
        return out;
    }

    ManualClock* clock_ = nullptr;
    AppDelegate app_;
    Heard heard_;
};
}

TEST_F(MenuModelTest, CommandGetsTheContextMenuParameters)
{
    auto menu = ZVMenu::withCommand(Dict{{"cmd", List{"browselibrary", "items"}}, {"params", Dict{{"mode", "albums"}}}}, SortFlag::Text,
                                    heard_.action(), 100);
    // The two extra parameters are added next to those of the caller, and "mode" must survive.
    const Dict params = dictionaryForKey(menu->cmd(), S("params"));
    EXPECT_EQ(params.value(S("useContextMenu")), Value(1));
    EXPECT_EQ(params.value(S("userInterfaceIdiom")), Value("Zorvo"));
    EXPECT_EQ(params.value(S("mode")), Value("albums"));
}

TEST_F(MenuModelTest, FirstLettersOutOfOrderMeanServerOrder)
{
    // Case is put aside: the letters read A, A, B and do not go back, so the sort by text stays.
    EXPECT_EQ(inline_(Dict{{"item_loop", textItems({"A", "a", "B"})}})->sort(), SortFlag::Text);
    // Here B is followed by A. A list that goes back is not in letter order, so letter sections
    // would be wrong and the server's order is kept.
    EXPECT_EQ(inline_(Dict{{"item_loop", textItems({"B", "a"})}})->sort(), SortFlag::Unsorted);
    // A text key switches to sections by it, even after the letters switched to server order.
    List items = textItems({"B", "a"});
    items.append(Dict{{"text", "c"}, {"params", Dict{{"textkey", "C"}}}});
    EXPECT_EQ(inline_(Dict{{"item_loop", items}})->sort(), SortFlag::TextKey);
}

TEST_F(MenuModelTest, ASliderEndsTheAnalysis)
{
    // The slider is the third row. The two lines of the second row still count, but the radio and
    // the icon of the fourth are not looked at, so noIndex and hasImages stay false.
    const List items{Dict{{"text", "One"}}, Dict{{"text", "Two\nlines"}}, Dict{{"text", "Bass"}, {"slider", 1}},
                     Dict{{"text", "Radio"}, {"radio", 1}, {"icon", "/x.png"}}};
    auto menu = inline_(Dict{{"item_loop", items}});
    EXPECT_TRUE(menu->isSlider());
    EXPECT_FALSE(menu->noIndex());
    EXPECT_FALSE(menu->hasImages());
    EXPECT_EQ(menu->maxLines(), 2);
}

TEST_F(MenuModelTest, ANodeMenuNeverHasImagesNorLines)
{
    // Three lines and an icon, which would both count in a server's page, must have no effect in a
    // node menu.
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "a"}, {"node", "extras"}, {"text", "A\nB\nC"}, {"icon", "/a.png"}, {"weight", 2}}, false);
    // Added last but with the lower weight, so it has to come out as row 0.
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "b"}, {"node", "extras"}, {"text", "Before"}, {"weight", 1}}, false);
    auto menu = ZVMenu::withNodes(Value("extras"), heard_.action());
    settle();
    EXPECT_FALSE(menu->hasImages());
    EXPECT_EQ(menu->maxLines(), 0);
    EXPECT_EQ(menu->state(), 19);
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(stringForKey(menu->entryForRow(0), S("id")), S("b"));  // by weight
    EXPECT_EQ(menu->nodes(), QStringList{S("extras")});
}

TEST_F(MenuModelTest, SectionsOfServerOrderAreBlocks)
{
    // A short list is not cut: one section with all 30 rows and an empty key.
    auto small = inline_(Dict{{"item_loop", numberedItems(30)}, {"count", 30}}, SortFlag::Unsorted);
    EXPECT_EQ(sections(*small), (QList<std::tuple<int, int, QString>>{{0, 30, ""}}));
    EXPECT_EQ(small->trackIndexArray(), QStringList{S("0")});

    // Blocks of 25 rows, each named after its first row: 0 to 24, 25 to 49, and row 50 alone. The
    // index shows a dot for each block instead of the number.
    auto middle = inline_(Dict{{"item_loop", numberedItems(51)}, {"count", 51}}, SortFlag::Unsorted);
    EXPECT_EQ(sections(*middle), (QList<std::tuple<int, int, QString>>{{0, 25, "0"}, {25, 25, "25"}, {50, 1, "50"}}));
    EXPECT_EQ(middle->trackIndexArray(), (QStringList{S("."), S("."), S(".")}));

    // A long list is cut into blocks of 50. Rows 0 to 999 fill 20 blocks and row 1000 is left for
    // a 21st with a single row.
    auto large = inline_(Dict{{"item_loop", numberedItems(1001)}, {"count", 1001}}, SortFlag::Unsorted);
    EXPECT_EQ(large->indexes().size(), 21);
    EXPECT_EQ(large->indexes().at(1).first(), 50);
    EXPECT_EQ(large->indexes().last().count(), 1);
}

TEST_F(MenuModelTest, LetterSectionsByText)
{
    // Each row lands under the letter of its first word, the first row too; accents and case aside.
    struct Run {
        const char* text;
        int letter;  // 0 "#", 1 "A" ... 26 "Z"
        int rows;
    };
    struct Case {
        const char* what;
        QList<Run> runs;
    };
    // The cases have 61, 52 and 61 rows. A letter with a single row, at the start or in the
    // middle, is where a section border is easily off by one.
    const QList<Case> cases{
        {"a lone Abba first", {{"Abba", 1, 1}, {"Beta", 2, 20}, {"Cake", 3, 20}, {"Doves", 4, 20}}},
        {"from a digit", {{"12 Stones", 0, 1}, {"Abba", 1, 1}, {"air", 1, 10}, {"Beta", 2, 10}, {"Élan", 5, 10}, {"eels", 5, 10}, {"Feist", 6, 10}}},
        {"from Beta", {{"Beta", 2, 30}, {"Cake", 3, 1}, {"Doves", 4, 30}}},
    };
    for (const Case& c : cases) {
        QStringList texts;
        QList<int> letters;
        for (const Run& run : c.runs) {
            for (int i = 0; i < run.rows; ++i) {
                // The number makes the texts of a case distinct, so the lookup by path below
                // proves that it returns exactly this row and not just one of the same letter.
                texts.append(S(run.text) + QString::number(i));
                letters.append(run.letter);
            }
        }
        // Guards the cases against being shortened: a list that is too small is not cut into
        // letters, as the 30 rows in the test above show for server order.
        ASSERT_GT(texts.size(), 50) << c.what;
        auto menu = inline_(Dict{{"item_loop", textItems(texts)}, {"count", texts.size()}}, SortFlag::Text);
        // "Élan" comes before "eels" here, which must not count as going back, since both begin
        // with E.
        ASSERT_EQ(menu->sort(), SortFlag::Text) << c.what;
        // All 27 entries exist whether or not rows fall under them. "#" is 0 and "Z" is 26, so a
        // section's number equals the letter number in Run.
        EXPECT_EQ(menu->indexArray(), QStringList({"#", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P",
                                                   "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}));
        for (int row = 0; row < int(texts.size()); ++row) {
            // Checked in both directions: from row to path, then from the path back to the entry.
            const ZVListPath path = menu->indexPathForRow(row);
            EXPECT_EQ(path.section, letters[row]) << c.what << " " << texts[row].toStdString();
            EXPECT_EQ(stringForKey(menu->entryForIndexPath(path), S("text")), texts[row]) << c.what;
        }
        for (int letter = 0; letter < int(menu->indexes().size()); ++letter) {
            // A letter without rows keeps its place as an empty section; dropping it would shift
            // the numbers of those behind it.
            if (!letters.contains(letter)) {
                EXPECT_EQ(menu->indexes().at(letter).count(), 0) << c.what << " " << letter;
            }
        }
        // A row far beyond the end of the last section gives a null entry and not some other row.
        EXPECT_TRUE(menu->entryForIndexPath(ZVListPath{int(menu->indexes().size()) - 1, 9999}).isNull());
    }
}

TEST_F(MenuModelTest, LettersSkipNoArticleTheServerIgnores)
{
    // The server ignores "The" in its own sorting; a menu's rows still fall under their first word.
    app_.addAppState(List{"The"}, S("ignoredarticles"));
    const std::unique_ptr<ZVServer> server = ZVServer::dummyServer(S("127.0.0.1:9"));
    ZVServer::setCurrentServer(server.get());
    // Makes sure that the server really ignores the article; otherwise the test would pass without
    // proving anything.
    ASSERT_EQ(server->ignoredarticles(), QStringList{S("The")});
    QStringList texts;
    for (const char* word : {"Abba", "Mango"})
        for (int i = 0; i < 20; ++i)
            texts.append(S(word) + QString::number(i));
    // Placed between Mango and Tiger, where its first word belongs. Were "The" skipped, the row
    // would count as Z, and the step back to Tiger would also end the letter order.
    texts.append(S("The Zoo"));
    for (int i = 0; i < 20; ++i)
        texts.append(S("Tiger") + QString::number(i));
    auto menu = inline_(Dict{{"item_loop", textItems(texts)}, {"count", texts.size()}});
    // T is the 20th letter, and as "#" takes section 0, letter and section number agree: A is 1, M
    // is 13.
    const int t = 20;
    for (int row = 0; row < int(texts.size()); ++row) {
        const QString text = stringForKey(menu->entryForRow(row), S("text"));
        const int expected = text.startsWith(u'A') ? 1 : text.startsWith(u'M') ? 13 : t;
        EXPECT_EQ(menu->indexPathForRow(row).section, expected) << text.toStdString();
    }
    // Rows 0 to 19 are Abba and 20 to 39 Mango, so this row is the 41st.
    EXPECT_EQ(stringForKey(menu->entryForRow(40), S("text")), S("The Zoo")) << "the menu keeps the server's order";
    // The server is a local of this test, so the global pointer has to be cleared before it is
    // destroyed.
    ZVServer::setCurrentServer(nullptr);
}

TEST_F(MenuModelTest, SectionsByTextKey)
{
    // Six runs of 10 rows make 60. A and D come twice in a row, and equal neighbours must join
    // into one section of 20.
    List items;
    for (const char* key : {"A", "A", "B", "D", "D", "Z"})
        for (int i = 0; i < 10; ++i)
            items.append(Dict{{"text", S(key) + QString::number(i)}, {"params", Dict{{"textkey", S(key)}}}});
    // Asked for with the default sort by text; the keys found in the items switch it.
    auto menu = inline_(Dict{{"item_loop", items}, {"count", items.size()}});
    EXPECT_EQ(menu->sort(), SortFlag::TextKey);
    const QList<ZVIndexElement>& s = menu->indexes();
    // As with letters, "#" and A to Z are all there, and those without rows are empty.
    ASSERT_EQ(s.size(), 27);
    EXPECT_EQ(s[0].count(), 0);                            // "#"
    EXPECT_EQ(std::make_pair(s[1].first(), s[1].count()), std::make_pair(0, 20));   // "A"
    EXPECT_EQ(std::make_pair(s[2].first(), s[2].count()), std::make_pair(20, 10));  // "B"
    EXPECT_EQ(s[3].count(), 0);                            // "C"
    EXPECT_EQ(std::make_pair(s[4].first(), s[4].count()), std::make_pair(30, 20));  // "D"
    EXPECT_EQ(std::make_pair(s[26].first(), s[26].count()), std::make_pair(50, 10));  // "Z"
}

TEST_F(MenuModelTest, FullScreenTextComesFirstAndSkipsTheAnalysis)
{
    // The double backslash makes the text hold a backslash and an n, as the server sends it; the
    // menu turns the pair into a real line break. The icon and the base are there to show that
    // neither is taken up.
    auto menu = paged(Dict{{"window", Dict{{"textarea", "Line one\\nLine two"}}}, {"base", Dict{{"actions", Dict()}}},
                           {"item_loop", List{Dict{{"text", "Z"}, {"icon", "/z.png"}}}}});
    EXPECT_TRUE(menu->isFullscreen());
    EXPECT_TRUE(menu->baseFields().isNull());
    EXPECT_FALSE(menu->hasImages());
    // One item came from the server; the full-screen text is a row of its own in front of it.
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(stringForKey(menu->entryForRow(0), S("textarea")), S("Line one\nLine two"));
}

TEST_F(MenuModelTest, APageWithoutItemsShowsTheServersError)
{
    // No item_loop and a count of 0, yet the list is not left empty: the error text becomes its
    // one row.
    auto menu = paged(Dict{{"error", "No such\\nthing"}, {"count", 0}});
    EXPECT_TRUE(menu->isError());
    ASSERT_EQ(menu->count(), 1);
    EXPECT_EQ(stringForKey(menu->entryForRow(0), S("text")), S("No such\nthing"));

    // No data at all: the error row with an empty text.
    auto empty = ZVMenu::withCommand(Dict{{"cmd", List{"x"}}}, SortFlag::Text, heard_.action(), 100);
    // This reply has no "data" at all, so there is no error text to show either.
    empty->popCometdList(Dict{{"id", "7"}});
    settle();
    ASSERT_EQ(empty->count(), 1);
    EXPECT_EQ(stringForKey(empty->entryForRow(0), S("text")), S(""));
}

TEST_F(MenuModelTest, BaseFieldsTitleModalAndTheirText)
{
    // Here the window sits inside "base" and not beside it as in the full-screen test. setupWindow
    // makes the menu modal, "text" becomes the title and "textarea" the first row.
    auto menu = paged(Dict{{"base", Dict{{"window", Dict{{"setupWindow", 1}, {"text", "Set Up"}, {"textarea", "Welcome\\nhere"}}},
                                         {"actions", Dict{{"go", Dict{{"cmd", List{"x"}}}}}}}},
                           {"item_loop", List{Dict{{"text", "Next"}}}},
                           {"count", 1}});
    EXPECT_TRUE(menu->isModal());
    EXPECT_EQ(menu->title(), S("Set Up"));
    EXPECT_FALSE(menu->baseFields().isNull());
    // The text row and the one item, although the server's count says 1.
    ASSERT_EQ(menu->count(), 2);
    EXPECT_EQ(stringForKey(menu->entryForRow(0), S("textarea")), S("Welcome\nhere"));
}

TEST_F(MenuModelTest, CustomItemsJoinTheFirstPageUnlessTheirTextIsThere)
{
    auto menu = ZVMenu::withCommand(Dict{{"cmd", List{"x"}}}, SortFlag::Unsorted, heard_.action(), 100);
    // Must be set before the page arrives, as the items join it on arrival. Alpha is already in
    // the page and is dropped, Custom is new and goes behind Beta.
    menu->setCustomItems(List{Dict{{"text", "Alpha"}}, Dict{{"text", "Custom"}}});
    menu->popCometdList(Dict{{"data", Dict{{"item_loop", textItems({"Alpha", "Beta"})}, {"count", 2}}}});
    settle();
    EXPECT_EQ(menu->count(), 3);
    // The server counted 2; the total has to grow with the added row, or it would not match the
    // rows held.
    EXPECT_EQ(menu->numentries(), 3);
    EXPECT_EQ(stringForKey(menu->entryForRow(2), S("text")), S("Custom"));
}

TEST_F(MenuModelTest, BadEntriesAndScreenClassesLeaveServerPages)
{
    // The string and the number are no dictionaries and are left out. The third entry stays but
    // loses its class and item type, so a reply cannot name a screen class.
    auto menu = paged(Dict{{"item_loop", List{"junk", 42, Dict{{"text", "Evil"}, {"class", "BVSettings"}, {"ZorvoItemType", 128}}}},
                           {"count", 3}});
    ASSERT_EQ(menu->count(), 1);
    // Lowered from the server's 3 to the one entry that remains.
    EXPECT_EQ(menu->numentries(), 1);
    const Dict item = menu->entryForRow(0);
    EXPECT_FALSE(item.contains(S("class")));
    EXPECT_FALSE(item.contains(S("ZorvoItemType")));
}

TEST_F(MenuModelTest, AHugePageIsHeldWholeWithItsUnknownKeys)
{
    List items = numberedItems(100000);
    items[7].toDict().insert(S("neverHeardOf"), Dict{{"deep", List{1, 2}}});
    // The count comes as a string and must still be read as the number 100000; the unknown
    // "surprise" key must not make the page an error.
    auto menu = paged(Dict{{"item_loop", items}, {"count", "100000"}, {"surprise", List{}}});
    EXPECT_EQ(menu->count(), 100000);
    EXPECT_EQ(menu->numentries(), 100000);
    EXPECT_EQ(stringForKey(menu->entryForRow(99999), S("text")), S("Item 99999"));
    EXPECT_FALSE(menu->isError());
}

TEST_F(MenuModelTest, NodeMenusFollowTheirNodesOnly)
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    auto menu = ZVMenu::withNodes(Value("settings"), heard_.action());
    settle();
    // Taken as a base, so the test does not depend on how many built-in settings items there are.
    const int before = menu->count();
    ZVMenuRegistry::shared().addMenuItem(Dict{{"id", "s1"}, {"node", "settings"}, {"text", "New"}, {"ZorvoItemType", 8}}, false);
    ZVMenu::notifyMenus(List::null());  // a complete change: kept as it is
    settle();
    EXPECT_EQ(menu->count(), before);
    // A notice for another node is ignored too, although the new item is already in the registry.
    ZVMenu::notifyMenus(List{"home"});
    settle();
    EXPECT_EQ(menu->count(), before);
    // Only the menu's own node makes it read the registry again, and the waiting item appears.
    ZVMenu::notifyMenus(List{"settings"});
    settle();
    EXPECT_EQ(menu->count(), before + 1);
    EXPECT_EQ(menu->state(), 3);
}

TEST_F(MenuModelTest, InlineMenuOfAnItemThatIsNoReply)
{
    // Null data gives no menu at all, so callers must check the pointer.
    EXPECT_EQ(ZVMenu::withData(Dict::null(), SortFlag::Text, heard_.action(), 10), nullptr);
    // Data of the wrong kind does give a menu, one that reports an error; the string is not taken
    // for a list.
    auto menu = inline_(Dict{{"item_loop", "not a list"}});
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isError());
}

// The item browser, music folder and radio list models against the double:
// what the first page decides (sort flags, menu style, images, sub-folders),
// the sections of the server's order, the query words (ids and search texts
// as values), paging, the two radio queries with the stream-address entry
// ahead, the provider command set, and bad input (names missing, counts
// that lie, a folder that is gone, a refused radio list).
#include "ListTestSupport.h"

#include "DictionaryZorvo.h"
#include "ItemMenuDouble.h"
#include "MusicFolderDouble.h"
#include "ZVMusicFolder.h"
#include "ZVRadios.h"
#include "ZVSections.h"
#include "ZVSortFlags.h"
#include "ZVXML.h"

namespace {
// Exercises the list models without a screen: a test scripts the double's replies, makes a list
// through xml, folder or radios with the recorder as its listener, waits for a state or count,
// then checks the list and the queries the double received. The server and player must be made
// current first. named and manyItems build the entries; named numbers ids from t.0 and puts each
// text under the given key, or leaves it out when the key is empty. Known radio commands outlive a
// single list, so tear-down clears them.
List named(const QStringList& names, const QString& key = QStringLiteral("name"))
{
    List items;
    int i = 0;
    for (const QString& n : names) {
        Dict d{{"id", QStringLiteral("t.%1").arg(i++)}, {"type", "audio"}, {"isaudio", 1}, {"hasitems", 0}};
        if (!key.isEmpty())
            d.insert(key, n);
        items.append(d);
    }
    return items;
}

List manyItems(int n, bool alphabetic)
{
    // The alphabetic form climbs from A to Z in even runs: with 120 items, 0 to 4 get A and 5
    // starts B. The other form runs from Z down to A and begins again at item 26, so its initials
    // are never in rising order.
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << (alphabetic ? QStringLiteral("%1 item %2").arg(QChar(u'A' + (i * 26 / n))).arg(i) : QStringLiteral("%1 item").arg(QChar(u'Z' - (i % 26))));
    return named(names);
}
}

class ItemListsTest : public ListTest {
protected:
    void TearDown() override
    {
        // The provider commands are static, and a radio test expects none to be known at its
        // start.
        ZVRadios::resetForTests();
        ListTest::TearDown();
    }
    ItemMenuDouble& menus() { return double_.itemMenus(); }
    MusicFolderDouble& folders() { return double_.musicFolder(); }
    std::unique_ptr<ZVXML> xml(const QString& cmd, const Dict& criterion = Dict::null(), const QString& search = QString())
    {
        // Unsorted is only the starting value; the first page replaces it with the order it finds.
        // The 100 is the size of that first page.
        return ZVXML::withCommand(cmd, criterion, SortFlag::Unsorted, search, recorder_.action(), 100);
    }
    std::unique_ptr<ZVMusicFolder> folder(const Dict& criterion = Dict::null())
    {
        // The file name order is likewise a starting value: a loaded folder can end up as TextKey
        // or Unsorted.
        return ZVBaseList::withCriterion<ZVMusicFolder>(criterion, SortFlag::FileName, recorder_.action(), 100);
    }
    // The "key:value" words after the first four of a query.
    static QStringList paramWords(const List& words, int from = 4)
    {
        // from is the index of the first word to keep. Item queries begin with command, "items",
        // start and count, hence 4; music folder queries have no "items" word, so their callers
        // pass 3.
        QStringList out;
        for (int i = from; i < words.size(); ++i)
            out << words.at(i).toString();
        return out;
    }
    ActionRecorder recorder_;
};

TEST_F(ItemListsTest, TheFirstPageDecidesSectionsMenuStyleAndImages)
{
    struct Case {
        const char* what;
        List items;
        int32_t sort;
        bool menuStyle;
        bool images;
    };
    Dict text{{"id", "x.0"}, {"name", "A long text"}, {"type", "text"}};
    Dict pictured{{"id", "x.1"}, {"name", "Beta"}, {"type", "link"}, {"image", "plugins/x.png"}};
    Dict keyed{{"id", "x.2"}, {"name", "Gamma"}, {"textkey", "G"}};
    // Name order asks for rising initials, not full alphabetical order: folded, "eclair" comes
    // after "echo", yet E, E, F passes. An empty name after "Alpha" breaks it. Text keys win over
    // names, since four times "Gamma" would have passed as Name too. deepCopy gives each entry a
    // dictionary of its own.
    const QList<Case> cases{
        {"A, b, G in order", named({"Alpha", "beta", "Gamma"}), SortFlag::Name, false, false},
        {"B then a", named({"Beta", "alpha"}), SortFlag::Unsorted, false, false},
        {"empty name after a name", named({"Alpha", ""}), SortFlag::Unsorted, false, false},
        {"accents and case fold", named({"Éclair", "echo", "Fig"}), SortFlag::Name, false, false},
        {"titles without names", named({"Alpha", "Beta"}, "title"), SortFlag::TitleServerOrder, false, false},
        {"neither name nor title", named({"Alpha", "Beta"}, QString()), SortFlag::Unsorted, false, false},
        {"a text and an image", List{text, pictured}, SortFlag::Name, true, true},
        {"text keys", List{keyed, keyed.deepCopy(), keyed.deepCopy(), keyed.deepCopy()}, SortFlag::TextKey, false, false},
        {"an empty menu", List(), SortFlag::Name, false, false},
    };
    current();
    for (const Case& c : cases) {
        menus().setItems("probe", QString(), c.items);
        auto list = xml("probe");
        ASSERT_TRUE(reaches(*list, ZVBaseList::Complete)) << c.what;
        EXPECT_EQ(list->sort(), c.sort) << c.what;
        EXPECT_EQ(list->isMenuStyle(), c.menuStyle) << c.what;
        EXPECT_EQ(list->hasImages(), c.images) << c.what;
        EXPECT_EQ(list->count(), c.items.size()) << c.what;
        // The list keeps the server's order.
        EXPECT_EQ(list->theList(), c.items) << c.what;
    }
    // The log gives one count for the list's nameless entries.
    EXPECT_TRUE(logged("2 items of \"probe items\" have no name"));
}

TEST_F(ItemListsTest, ServerOrderIsCutIntoChunksAndLettersFollowTheName)
{
    struct Case {
        int items;
        bool alphabetic;
        int sections;
        int chunk;
    };
    // Chunks hold 25 items up to 1000 and 50 above that. So 1001 items make 21 sections, 1000 make
    // 40 and 60 make 3. A chunk of 0 marks the rows sectioned by letter, where 30 items are too
    // few to be split and stay in one section.
    const QList<Case> cases{{1001, false, 21, 50}, {1000, false, 40, 25}, {60, false, 3, 25}, {120, true, 27, 0}, {30, true, 1, 0}};
    current();
    for (const Case& c : cases) {
        menus().setItems("probe", QString(), manyItems(c.items, c.alphabetic));
        auto list = xml("probe");
        ASSERT_TRUE(reaches(*list, ZVBaseList::Complete)) << c.items;
        EXPECT_EQ(list->count(), c.items);
        EXPECT_EQ(list->indexes().size(), c.sections) << c.items;
        if (c.chunk) {
            EXPECT_EQ(list->sort(), SortFlag::Unsorted);
            EXPECT_EQ(list->indexArray(), QStringList(c.sections, QStringLiteral(".")));
            for (int s = 0; s < c.sections; ++s) {
                // Both the start and the key come from the position: section 20 of the 1001 items
                // starts at 1000 and has the key "1000".
                EXPECT_EQ(list->indexes().at(s).first(), s * c.chunk);
                EXPECT_EQ(list->indexes().at(s).key(), QString::number(s * c.chunk));
            }
            // The last section takes the remainder: 1001 - 20 * 50 = 1, 60 - 2 * 25 = 10, and a
            // full 25 for 1000 items.
            EXPECT_EQ(list->indexes().last().count(), c.items - (c.sections - 1) * c.chunk);
        } else {
            EXPECT_EQ(list->sort(), SortFlag::Name);
            // The titles are the full alphabet even for the 30 items in one section, so indexArray
            // and indexes can differ in length.
            EXPECT_EQ(list->indexArray(), Sections::alphabeticTitles());
        }
    }
    // 1001 items come in pages of 100, then 300.
    QList<int> starts;
    // The double keeps the queries of all the cases, so the first five belong to the 1001 items
    // only while that case stays first in the table. Word 2 is the start of the page.
    for (const List& q : menus().itemQueries("probe").mid(0, 5))
        starts << int(q.at(2).toInt());
    EXPECT_EQ(starts, (QList<int>{0, 100, 400, 700, 1000}));
}

TEST_F(ItemListsTest, IdsAndSearchTextsReachTheQueryAsWordsOfTheirOwn)
{
    current();
    // The quotes and commas would end the word and begin new ones if the id were pasted into the
    // request text. It has to come back as one unchanged value.
    const QString id = QStringLiteral("7fa1.0\", \"playlist\", \"clear");
    const QString search = QStringLiteral("rock \"n\" roll: \\live");
    menus().setItems("podcast", id, named({"Alpha"}));
    auto list = xml("podcast", Dict{{"item_id", id}}, search);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    const List words = menus().itemQueries("podcast").last();
    EXPECT_EQ(words.at(1), Value("items"));
    EXPECT_EQ(words.at(2), Value(0));
    EXPECT_EQ(words.at(3), Value(100));
    EXPECT_EQ(paramWords(words), (QStringList{"search:" + search, "item_id:" + id}));
    EXPECT_EQ(list->count(), 1);
    // A criterion's own "search" wins over the text.
    auto other = xml("podcast", Dict{{"item_id", id}, {"search", "mine"}}, search);
    ASSERT_TRUE(reaches(*other, ZVBaseList::Complete));
    // The criterion's text takes the place of the argument, so there is still a single search word
    // and it still precedes item_id.
    EXPECT_EQ(paramWords(menus().itemQueries("podcast").last()), (QStringList{"search:mine", "item_id:" + id}));
    // A search item answers what was searched for.
    auto found = xml("podcast", Dict{{"item_id", menus().idOf("podcast", "Search Podcasts")}}, "tides");
    ASSERT_TRUE(reaches(*found, ZVBaseList::Complete));
    EXPECT_EQ(stringForKey(found->entryForRow(0), "name"), "tides (result 1)");
}

TEST_F(ItemListsTest, ACountThatLiesEndsTheLoadWithWhatCame)
{
    current();
    menus().setItems("probe", QString(), manyItems(120, true));
    // More than there is: the pages run out, the list stops in the error state with what it holds.
    menus().setCount("probe", QString(), 500);
    auto over = xml("probe");
    // The first page brings 100 and the second the remaining 20. A page that brings nothing while
    // 500 are promised ends the load, which is why at most three queries are allowed below.
    ASSERT_TRUE(reaches(*over, ZVBaseList::Failed));
    EXPECT_EQ(over->count(), 120);
    quietly();
    EXPECT_LE(menus().itemQueries("probe").size(), 3);
    // Fewer than there is, or a text: the page's own items count.
    for (const Value& count : {Value(5), Value("120"), Value("lots")}) {
        menus().setCount("probe", QString(), count);
        auto list = xml("probe");
        ASSERT_TRUE(reaches(*list, ZVBaseList::Complete)) << count.debugText().toStdString();
        // "120" is read as a number although it is text, so the second page is fetched as well. 5
        // is less than the 100 that already came and "lots" is no number, so both stop with the
        // first page.
        EXPECT_EQ(list->count(), count == Value("120") ? 120 : 100) << count.debugText().toStdString();
    }
}

TEST_F(ItemListsTest, AMusicFolderKnowsItsSubfoldersAndCovers)
{
    current();
    // The top: folders with text keys, sections by the server's text key.
    auto top = folder();
    ASSERT_TRUE(reaches(*top, ZVBaseList::Complete));
    EXPECT_TRUE(top->hasSubfolders());
    EXPECT_FALSE(top->hasImages());
    EXPECT_EQ(top->sort(), SortFlag::TextKey);
    // Without a criterion the query carries no folder_id word.
    EXPECT_EQ(paramWords(folders().queries().last(), 3), (QStringList{"tags:s"}));
    QStringList names;
    for (const Value& v : top->theList())
        names << stringForKey(v.toDict(), "filename");
    EXPECT_EQ(names.first(), "Ada Quartz");
    EXPECT_EQ(top->count(), int(folders().entries(MusicFolderDouble::kTop).size()));

    // Sixty tracks: server order in chunks, covers on the rows, 100 then 500 a page.
    const int sine = folders().idOf(MusicFolderDouble::kTop, "The Sine Waves");
    auto tracks = folder(Dict{{"folder_id", sine}});
    ASSERT_TRUE(reaches(*tracks, ZVBaseList::Complete));
    EXPECT_FALSE(tracks->hasSubfolders());
    EXPECT_TRUE(tracks->hasImages());
    EXPECT_EQ(tracks->sort(), SortFlag::Unsorted);
    // Sixty entries are cut by 25, as in the item browser: 25, 25 and 10. They fit the first page
    // of 100, so the last query recorded is also this folder's only one.
    EXPECT_EQ(tracks->indexes().size(), 3);
    EXPECT_EQ(tracks->indexArray(), (QStringList{".", ".", "."}));
    EXPECT_EQ(paramWords(folders().queries().last(), 3), (QStringList{"tags:s", "folder_id:" + QString::number(sine)}));

    // Folders and tracks together: letter sections by file name.
    auto mixed = folder(Dict{{"folder_id", folders().idOf(MusicFolderDouble::kTop, "Björn Sågtand")}});
    ASSERT_TRUE(reaches(*mixed, ZVBaseList::Complete));
    // The two flags are independent: a sub-folder does not switch off the covers that the tracks
    // bring.
    EXPECT_TRUE(mixed->hasSubfolders());
    EXPECT_TRUE(mixed->hasImages());
}

TEST_F(ItemListsTest, AFolderThatIsGoneIsAnEmptyList)
{
    current();
    const int ada = folders().idOf(MusicFolderDouble::kTop, "Ada Quartz");
    // The id is looked up by name before the removal, while the entry is still there to be found.
    folders().remove(ada);
    auto gone = folder(Dict{{"folder_id", ada}});
    // A missing folder ends as Complete with no entries, not as Failed, so a caller cannot tell it
    // from an empty folder by the state.
    ASSERT_TRUE(reaches(*gone, ZVBaseList::Complete));
    EXPECT_EQ(gone->count(), 0);
    EXPECT_FALSE(gone->hasSubfolders());
    // The task is registered under the list's address, and an empty result has to end it just as a
    // full one does.
    EXPECT_FALSE(app_.isRunningTask(gone.get()));
    // An id of any text goes as the value of its own word.
    const QString odd = QStringLiteral("12\", \"playlist\", \"clear");
    auto strange = folder(Dict{{"folder_id", odd}});
    ASSERT_TRUE(reaches(*strange, ZVBaseList::Complete));
    EXPECT_EQ(paramWords(folders().queries().last(), 3), (QStringList{"tags:s", "folder_id:" + odd}));
    EXPECT_EQ(strange->count(), 0);
}

class RadiosTest : public ItemListsTest {
protected:
    // The entry the caller puts ahead of the server's. Its "url" command is recorded among the
    // radio commands like that of a provider.
    static Dict urlEntry() { return Dict{{"id", "0"}, {"isaudio", "1"}, {"hasitems", "1"}, {"name", "Tune In URL"}, {"type", "xmlbrowser_search"}, {"cmd", "url"}}; }
    std::unique_ptr<ZVRadios> radios()
    {
        // The additional entry appears with the first answer, not before: a list whose query fails
        // holds nothing at all.
        return ZVRadios::withAdditionalItems(Dict::null(), SortFlag::Unsorted, recorder_.action(), 50, List{urlEntry()});
    }
    static QStringList commands(const ZVBaseList& list)
    {
        QStringList out;
        for (const Value& v : list.theList())
            out << stringForKey(v.toDict(), "cmd");
        return out;
    }
};

TEST_F(RadiosTest, RadiosThenMusicServicesBehindTheAddressEntry)
{
    current();
    auto list = radios();
    // -1 means that no answer has come yet, as distinct from 0, which a refused list reports.
    EXPECT_EQ(list->numentries(), -1);
    EXPECT_TRUE(list->indexes().isEmpty());
    EXPECT_FALSE(ZVRadios::radioCommands().has_value());
    // Six is the address entry plus five radios. The second query waits for the manual clock, so
    // the double has seen only "radios" at this point.
    ASSERT_TRUE(waitFor([&] { return list->count() == 6; }));
    EXPECT_EQ(commands(*list), (QStringList{"url", "picks", "search", "local", "lma", "wfmu"}));
    EXPECT_EQ(list->numentries(), 6);
    // One untitled section covers all the entries, unlike the chunks and letters of the other
    // lists.
    EXPECT_EQ(list->indexes(), (QList<ZVIndexElement>{ZVIndexElement(0, 6, "")}));
    EXPECT_EQ(menus().providerQueries(), QStringList{"radios"});
    // The second query goes a tenth of a second later.
    clock_->advance(ZVRadios::kSecondQueryDelay);
    ASSERT_TRUE(waitFor([&] { return list->count() == 8; }));
    EXPECT_EQ(commands(*list).mid(6), (QStringList{"spotify", "mixcloud"}));
    EXPECT_EQ(list->numentries(), 8);
    EXPECT_EQ(list->state(), ZVBaseList::Complete);
    EXPECT_EQ(menus().providerQueries(), (QStringList{"radios", "music_services"}));
    EXPECT_FALSE(app_.isRunningTask(list.get()));
    // The commands are kept in order of arrival across both answers.
    EXPECT_EQ(*ZVRadios::radioCommands(), (QStringList{"url", "picks", "search", "local", "lma", "wfmu", "spotify", "mixcloud"}));
    // A further list adds what is new, and forgets nothing.
    menus().setRadios(List{ItemMenuDouble::provider("bbc", "BBC", "plugins/BBC/icon.png")});
    auto again = radios();
    // The new list holds just the address entry and "bbc", while the shared commands grow from 8
    // to 9, because "url" was already known.
    ASSERT_TRUE(waitFor([&] { return again->count() == 2; }));
    EXPECT_EQ(ZVRadios::radioCommands()->size(), 9);
    EXPECT_EQ(ZVRadios::radioCommands()->last(), "bbc");
}

TEST_F(RadiosTest, TheEntryCountIsWhatCameWhateverTheServerCounts)
{
    current();
    // With no music services, a second answer could not change the total of three.
    menus().setMusicServices(List());
    for (const Value& count : {Value(40), Value("2"), Value(-1)}) {
        const List two{ItemMenuDouble::provider("picks", "Staff Picks", "x.png"), ItemMenuDouble::provider("lma", "Archive", "y.png")};
        // This sets the whole reply, so the count goes out exactly as written: too high, as text,
        // or negative. The two providers plus the address entry make three each time.
        double_.cometd().setReply("radios", Dict{{"count", count}, {"radioss_loop", two}});
        auto list = radios();
        ASSERT_TRUE(waitFor([&] { return list->count() == 3; }));
        EXPECT_EQ(list->numentries(), 3) << count.debugText().toStdString();
        EXPECT_EQ(list->state(), ZVBaseList::Complete);
    }
}

TEST_F(RadiosTest, ARadioListThatFailsGoesToTheErrorStateAndStopsKeepingTheApplicationAwake)
{
    current();
    menus().refuse("radios");
    auto list = radios();
    // The task runs from the moment the list is made, before any answer, so the failure path has
    // to end it as well.
    EXPECT_TRUE(app_.isRunningTask(list.get()));
    ASSERT_TRUE(reaches(*list, ZVBaseList::Failed));
    EXPECT_FALSE(app_.isRunningTask(list.get()));
    EXPECT_FALSE(list->lastError().isEmpty());
    EXPECT_EQ(list->count(), 0);
    // The count leaves -1 on failure too; a screen waiting for a value of 0 or more would
    // otherwise wait for good.
    EXPECT_EQ(list->numentries(), 0);
    EXPECT_EQ(recorder_.states.last(), ZVBaseList::Failed);
    // This goes well past the delay of the second query, so one still scheduled would be sent now
    // and counted below.
    clock_->advance(1);
    quietly();
    // Nothing more is asked.
    int asked = 0;
    for (const Dict& m : double_.cometd().messages("/slim/request")) {
        // The request is a pair whose second element holds the command words.
        const List words = m.value("data").toDict().value("request").toList().at(1).toList();
        asked += words.at(0) == Value("music_services") ? 1 : 0;
    }
    EXPECT_EQ(asked, 0);
}

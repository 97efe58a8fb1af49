// Sorting and sections: the comparison (articles, accents, case, numbers,
// track numbers, the collation's language), the three section regimes and
// the runs with their meta index, and the sort thread: a sort asked for
// while one runs, a sort that is cancelled or overtaken, the unsorted flag.
#include "ListTestSupport.h"

#include "ZVListSort.h"
#include "ZVSections.h"
#include "ZVSortFlags.h"
#include "ZVTrackList.h"

namespace {
const QStringList kThe{QStringLiteral("The")};

Dict item(const QString& key, const Value& value) { return Dict{{key, value}}; }

List items(const QString& key, const QStringList& values)
{
    List out;
    for (const QString& v : values)
        out.append(item(key, v));
    return out;
}

// n names that all begin with the same letter, for lists above 50 entries.
QStringList padded(const QStringList& names, int n, const QString& filler)
{
    QStringList out = names;
    for (int i = out.size(); i < n; ++i)
        out.append(filler + QString::number(i));
    return out;
}

QStringList sortedTexts(const QStringList& values, const QString& key, const QStringList& articles, uint32_t options)
{
    const List list = items(key, values);
    const auto result = ListSort::sort(ZVSortInput::of(list, {key}, articles, options));
    QStringList out;
    for (const Value& v : ListSort::apply(list, result->order))
        out.append(v.toDict().value(key).toString());
    return out;
}

}

class SortSectionsTest : public ListTest {
protected:
    // A list of these items that asks the server nothing more; its sorts wait in jobs_ until run.
    std::unique_ptr<ZVAlbums> heldList(const List& held, int32_t sort, ActionRecorder& r)
    {
        if (!server_) {
            library().generate(0);
            current();
            app_.addAppState(server_->urlIdentity(), "ZVCacheAlbums");
            ZVBaseList::setSortExecutor([this](std::function<void()> job) { jobs_.push_back(std::move(job)); });
        }
        auto list = ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), sort, r.action(), 0, held);
        list->cancel();
        list->setTarget(r.action());
        return list;
    }
    std::vector<std::function<void()>> jobs_;
};

TEST_F(SortSectionsTest, TextsCompareWithoutArticlesAccentsOrCaseAndNumbersByValue)
{
    struct Case {
        QStringList in;
        QStringList articles;
        QStringList out;
    };
    const QList<Case> cases{
        {{"The Beatles", "Beach Boys"}, kThe, {"Beach Boys", "The Beatles"}},
        {{"Zappa", "The"}, kThe, {"The", "Zappa"}},  // the article alone keeps its word
        {{"the Who", "Queen"}, kThe, {"Queen", "the Who"}},  // articles match exactly, case included
        {{"Fleet", "Émile", "eagles"}, {}, {"eagles", "Émile", "Fleet"}},
        {{"Album 10", "Album 2"}, {}, {"Album 2", "Album 10"}},
        {{"abba", "ABBA", "Abba"}, {}, {"ABBA", "Abba", "abba"}},  // equal but for case: the literal order
    };
    for (const Case& c : cases)
        EXPECT_EQ(sortedTexts(c.in, "album", c.articles, Collation::kQueryOptions), c.out) << c.in.join(", ").toStdString();
}

TEST_F(SortSectionsTest, TrackNumbersSortAsNumbersAndAMissingOneAsZero)
{
    const List tracks{Dict{{"tracknum", "10"}}, Dict{{"tracknum", "9"}}, Dict(), Dict{{"tracknum", 2}}};
    const auto result = ListSort::sort(ZVSortInput::of(tracks, {"tracknum"}, {}, Collation::kQueryOptions));
    EXPECT_EQ(result->order, (std::vector<int>{2, 3, 1, 0}));
}

TEST_F(SortSectionsTest, TheCollationFollowsTheChosenLanguage)
{
    Collation::setLocaleName("sv");
    EXPECT_GT(Collation::compare("Öresund", "Zebra", Collation::kQueryOptions), 0);  // Swedish: Ö after Z
    Collation::setLocaleName("de");
    EXPECT_LT(Collation::compare("Öresund", "Zebra", Collation::kQueryOptions), 0);
    EXPECT_EQ(Collation::compare("Öresund", "oresund", Collation::kFollowerOptions), 0);
}

TEST_F(SortSectionsTest, LetterSectionsExamineEveryItemAndFoldAccentsAndCase)
{
    struct Case {
        const char* what;
        QStringList names;
        QStringList articles;
        QList<ZVIndexElement> expected;  // the first sections
    };
    const ZVIndexElement none = ZVIndexElement::empty();
    const QList<Case> cases{
        {"the example", {"Abba", "Aha", "Beatles", "Cream", "Doors"}, {}, {none, {0, 2}, {2, 1}, {3, 1}}},
        // Abba as the first item is examined like any other: it stays under "A".
        {"first item", {"Abba", "Beatles", "Cream"}, {}, {none, {0, 1}, {1, 1}}},
        {"digits", {"12 Stones", "Abba", "Aha", "Beatles"}, {}, {{0, 1}, {1, 2}, {3, 1}}},
        {"accents and case", {"ábba", "Ärzte", "beatles", "Émile"}, {}, {none, {0, 2}, {2, 1}, none, none, {3, 1}}},
        {"articles", {"The Animals", "Beck", "The Cure"}, kThe, {none, {0, 1}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        // Padding under "Z" keeps the list above 50 entries without touching the letters before.
        const List list = items("artist", padded(c.names, 60, "Zz"));
        const QList<ZVIndexElement> sections = Sections::alphabetic(list, "artist", c.articles, Collation::kQueryOptions);
        EXPECT_EQ(sections.mid(0, c.expected.size()), c.expected) << c.what;
        EXPECT_EQ(sections.size(), 27) << c.what;
        EXPECT_EQ(sections.last(), ZVIndexElement(c.names.size(), 60 - int(c.names.size()))) << c.what;
    }
}

TEST_F(SortSectionsTest, NumberedSectionsUseChunksOf25OrAbove1000Of50)
{
    struct Case {
        int n;
        int sections;
        int lastCount;
    };
    for (const Case& c : QList<Case>{{1000, 40, 25}, {1001, 21, 1}, {1200, 24, 50}, {51, 3, 1}}) {
        QList<ZVIndexElement> sections;
        QStringList titles;
        Sections::numbered(c.n, sections, titles);
        EXPECT_EQ(sections.size(), c.sections) << c.n;
        EXPECT_EQ(sections.last().count(), c.lastCount) << c.n;
        EXPECT_EQ(titles.size(), c.sections);
    }
    QList<ZVIndexElement> sections;
    QStringList titles;
    Sections::numbered(1200, sections, titles);
    EXPECT_EQ(titles.mid(0, 5), (QStringList{"0", " .", "1", " .", "2"}));
    EXPECT_EQ(sections[3], ZVIndexElement(150, 50, "150"));
}

TEST_F(SortSectionsTest, RunsOfEqualKeyWithAMetaIndexAboveNineRuns)
{
    const QStringList ten{"Abbey Road", "abbey road", "Blue", "Clouds", "The Dark", "Dark", "Echo", "Fog", "Gold", "Haze", "Ice", "Jade"};
    Sections::Runs runs = Sections::runs(items("album", ten), "album", kThe, Collation::kQueryOptions);
    // "Abbey Road" twice (case aside) and "The Dark"/"Dark" (article aside) are one run each.
    ASSERT_EQ(runs.sections.size(), 10);
    EXPECT_EQ(runs.sections[0], ZVIndexElement(0, 2, "Abbey Road"));
    EXPECT_EQ(runs.sections[3], ZVIndexElement(4, 2, "The Dark"));
    EXPECT_EQ(runs.titles, QStringList(10, " ."));
    ASSERT_FALSE(runs.meta.isEmpty());
    EXPECT_EQ(runs.meta[0], ZVIndexElement::empty());     // "#"
    EXPECT_EQ(runs.meta[1], ZVIndexElement(0, 1));        // "A": one run
    EXPECT_EQ(runs.meta[4], ZVIndexElement(3, 1));        // "D"

    const Sections::Runs nine = Sections::runs(items("album", ten.mid(0, 11)), "album", kThe, Collation::kQueryOptions);
    EXPECT_EQ(nine.sections.size(), 9);
    EXPECT_TRUE(nine.meta.isEmpty());
    EXPECT_TRUE(Sections::runs(List(), "album", kThe, Collation::kQueryOptions).sections.isEmpty());
}

TEST_F(SortSectionsTest, ListsCutTheRegimeTheirSizeAndFlagsAsk)
{
    struct Case {
        int n;
        int32_t sort;
        int sections;
        QStringList firstTitles;
    };
    const QList<Case> cases{
        {50, SortFlag::Album, 1, {"#", "A"}},            // a short list: one section
        {50, SortFlag::TrackNumber, 1, {"0"}},
        {51, SortFlag::Unsorted, 3, {"0", " .", " ."}},  // numbered
    };
    for (const Case& c : cases) {
        ActionRecorder r;
        auto list = heldList(items("album", padded({}, c.n, "Aa")), c.sort, r);
        EXPECT_EQ(list->indexes().size(), c.sections) << c.n << "/" << c.sort;
        EXPECT_EQ(list->indexArray().mid(0, c.firstTitles.size()), c.firstTitles) << c.n << "/" << c.sort;
    }
}

TEST_F(SortSectionsTest, ASortAskedForWhileOneRunsFollowsOnceOverAllItems)
{
    ActionRecorder r;
    auto list = heldList(items("album", {"Cherry", "Apple"}), SortFlag::Album, r);
    std::vector<std::function<void()>>& jobs = jobs_;
    list->sortList();
    ASSERT_EQ(jobs.size(), 1u);
    // Two pages arrive while it runs.
    list->theList().append(item("album", "Banana"));
    list->sortList();
    list->theList().append(item("album", "Aardvark"));
    list->sortList();
    EXPECT_EQ(jobs.size(), 1u);
    const int before = r.calls();

    jobs[0]();
    ASSERT_TRUE(waitFor([&] { return jobs.size() == 2; }));
    // The sorted copy stands first, the pages behind it; sections and the action came.
    EXPECT_EQ(list->entryForRow(0).value("album").toString(), "Apple");
    EXPECT_EQ(list->entryForRow(2).value("album").toString(), "Banana");
    EXPECT_EQ(r.calls(), before + 1);
    jobs[1]();
    ASSERT_TRUE(waitFor([&] { return !list->isSorting(); }));
    QStringList order;
    for (const Value& v : list->theList())
        order.append(v.toDict().value("album").toString());
    EXPECT_EQ(order, (QStringList{"Aardvark", "Apple", "Banana", "Cherry"}));
    EXPECT_EQ(r.calls(), before + 2);
}

TEST_F(SortSectionsTest, SectionsCutAgainAfterASortFollowTheItemsItMoved)
{
    ActionRecorder r;
    // Given in the reverse order: once sorted, every row holds another item than when first cut.
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Zebra %1").arg(i);
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Apple %1").arg(i);
    auto list = heldList(items("album", names), SortFlag::Album, r);
    // Sorted on its thread, then cut again: the sections of the items where they now stand.
    const auto sortedAndCutAsNew = [&] {
        list->sortList();
        if (jobs_.empty())
            return false;
        jobs_.back()();
        return waitFor([&] { return !list->isSorting(); }) &&
               list->indexes() == Sections::alphabetic(list->theList(), "album", list->ignoredarticles(), list->compareOptions());
    };
    ASSERT_TRUE(sortedAndCutAsNew());
    EXPECT_EQ(list->indexes()[1], ZVIndexElement(0, 30));  // "A"

    // A page of new items lands among the known ones.
    for (int i = 0; i < 5; ++i)
        list->theList().append(item("album", QStringLiteral("Mango %1").arg(i)));
    ASSERT_TRUE(sortedAndCutAsNew());
    EXPECT_EQ(list->indexes()[13], ZVIndexElement(30, 5));  // "M"
}

TEST_F(SortSectionsTest, ASortThatWasCancelledOrOvertakenIsDroppedWhole)
{
    ActionRecorder r;
    auto list = heldList(items("album", {"Cherry", "Apple"}), SortFlag::Album, r);
    std::vector<std::function<void()>>& jobs = jobs_;

    // Cancelled: the sort stops and nothing comes back.
    list->sortList();
    list->cancel();
    jobs.back()();
    QTest::qWait(20);
    EXPECT_EQ(list->entryForRow(0).value("album").toString(), "Cherry");

    // Overtaken: the list was emptied and filled anew while it ran; the stale order never lands.
    list->setTarget(r.action());
    list->sortList();
    list->clearList();
    list->theList().append(item("album", "Plum"));
    list->theList().append(item("album", "Fig"));
    list->sortList();
    ASSERT_EQ(jobs.size(), 3u);
    jobs[1]();
    QTest::qWait(20);
    EXPECT_EQ(list->entryForRow(0).value("album").toString(), "Plum");
    jobs[2]();
    ASSERT_TRUE(waitFor([&] { return list->entryForRow(0).value("album").toString() == "Fig"; }));
    EXPECT_EQ(list->count(), 2);
}

TEST_F(SortSectionsTest, TheUnsortedFlagSectionsAndCallsAtOnce)
{
    ActionRecorder r;
    auto list = heldList(items("album", {"b", "a"}), SortFlag::Unsorted, r);
    list->sortList();
    EXPECT_TRUE(jobs_.empty());
    EXPECT_EQ(r.calls(), 2);
    EXPECT_EQ(list->entryForRow(0).value("album").toString(), "b");
}

TEST_F(SortSectionsTest, AListWhoseItemsCarryTextKeysKeepsTheServersOrder)
{
    library().generate(80);
    current();
    ActionRecorder r;
    auto list = ZVBaseList::withCriterion<ZVArtists>(Dict::null(), SortFlag::Artist, r.action(), 500);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    EXPECT_EQ(list->sort(), SortFlag::TextKey);
    EXPECT_EQ(list->indexKey(), "textkey");
    EXPECT_EQ(list->theList(), serverItems("artists", "artists_loop", {"tags:s"}));
}

TEST_F(SortSectionsTest, ATrackListSectionsByRuns)
{
    library().generate(30);
    current();
    ActionRecorder r;
    auto tracks = ZVBaseList::withCriterion<ZVTrackList>(Dict::null(), SortFlag::AlbumNumberTitle, r.action(), 100);
    ASSERT_TRUE(reaches(*tracks, ZVBaseList::Complete));
    EXPECT_EQ(tracks->count(), 60);
    EXPECT_EQ(library().queries("titles").first().params, (QStringList{"sort:tracknum", "tags:altedi"}));
    ASSERT_FALSE(tracks->indexes().isEmpty());
    EXPECT_EQ(tracks->indexArray().first(), " .");
    int total = 0;
    for (const ZVIndexElement& e : tracks->indexes())
        total += e.count();
    EXPECT_EQ(total, 60);
}

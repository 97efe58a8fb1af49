// The list model core against the double's library: loading page by page to
// the complete state, keeping held items on a matching first reply, the
// refresh modes, failures and retries, invalidations, replies it cannot
// read, the registry's announcements, lists that follow a master, and rows
// by table path.
#include "ListTestSupport.h"

#include "DictionaryZorvo.h"
#include "ZVListSort.h"
#include "ZVSortFlags.h"

namespace {
// Every item in order, and the sections cover the items one after another.
void expectSortedAndSectioned(const ZVBaseList& list)
{
    // Neighbours are compared with the list's own sort keys, ignored articles and options, so the
    // check fits any order, including that of a following list. Equal neighbours are allowed.
    const List items = list.theList();
    for (int i = 1; i < items.size(); ++i) {
        ASSERT_LE(ListSort::compareListEntries(items.at(i - 1).toDict(), items.at(i).toDict(), list.sortArray(), list.ignoredarticles(),
                                               list.compareOptions()),
                  0)
            << "at " << i;
    }
    // Running total of the items covered so far. Sections with counts 3, 0 and 2 must start at 0,
    // anywhere, and 3, and the total must end at 5; a gap or an overlap breaks the chain.
    int next = 0;
    for (const ZVIndexElement& e : list.indexes()) {
        if (e.count() == 0)
            continue;
        ASSERT_EQ(e.first(), next);
        next += e.count();
    }
    EXPECT_EQ(next, items.size());
}

// Ids in list order, each turned into text, so two lists can be compared whether an id came as a
// number or as a string.
QList<QVariant> ids(const List& items)
{
    QList<QVariant> out;
    for (const Value& v : items)
        out.append(QVariant::fromValue(textForm(v.toDict().value("id"))));
    return out;
}
}

class ListCoreTest : public ListTest {
protected:
    // The held items are this server's.
    void ownCache() { app_.addAppState(server_->urlIdentity(), "ZVCacheAlbums"); }
    std::unique_ptr<ZVAlbums> albums(const List& items = List::null())
    {
        // Without items the list starts empty and loads everything. With items it shows them at
        // once and lets the first reply decide whether they stay.
        return ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), SortFlag::Album, recorder_.action(), 750, items);
    }
    // Shared by the lists made through albums(). A test that needs the calls of one list alone
    // uses a recorder of its own.
    ActionRecorder recorder_;
};

TEST_F(ListCoreTest, AColdLoadGoesPageByPageToCompleteSortedAndSectioned)
{
    library().generate(250);
    current();
    auto list = albums();
    // The total is -1 until a first reply names one, which tells "not known yet" from an empty
    // library.
    EXPECT_EQ(list->numentries(), -1);
    // The list counts as a running task from its creation until the load ends, whether that end is
    // completion, failure or cancelling.
    EXPECT_TRUE(app_.isRunningTask(list.get()));
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    EXPECT_EQ(list->count(), 250);
    EXPECT_EQ(list->numentries(), 250);
    EXPECT_FALSE(app_.isRunningTask(list.get()));
    // Albums go 100 at a time.
    QList<int> starts;
    for (const auto& q : library().queries("albums"))
        starts.append(q.start);
    // 250 albums make two full pages and one of 50; no fourth query is sent to find the end.
    EXPECT_EQ(starts, (QList<int>{0, 100, 200}));
    EXPECT_TRUE(library().queries("albums").first().params.contains("tags:ljywags"));
    EXPECT_TRUE(library().queries("albums").first().params.contains("sort:album"));
    expectSortedAndSectioned(*list);
    EXPECT_EQ(list->indexArray().first(), "#");
    EXPECT_EQ(recorder_.states.last(), ZVBaseList::Complete);
    EXPECT_TRUE(recorder_.states.contains(ZVBaseList::Partial));
}

TEST_F(ListCoreTest, AFirstReplyWithTheHeldCountKeepsTheItems)
{
    library().generate(120);
    current();
    // Must come before the list is made: held items recorded for another server, or for none, are
    // not this server's to confirm.
    ownCache();
    const List held = serverAlbums();
    auto list = albums(held);
    EXPECT_EQ(list->state(), ZVBaseList::Partial);  // shown at once, not yet confirmed
    // This call comes from showing the held items during construction; the second one, checked
    // below, comes from the server's confirmation.
    ASSERT_EQ(recorder_.calls(), 1);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Kept));
    quietly();
    // 120 albums span two pages, so a single query shows that the matching total ended the load
    // early.
    EXPECT_EQ(queries(), 1);  // no second page
    EXPECT_EQ(recorder_.calls(), 2);
    EXPECT_EQ(list->count(), 120);
    EXPECT_FALSE(app_.isRunningTask(list.get()));
}

TEST_F(ListCoreTest, AnotherCountEmptiesTheListAndLoadsEveryPage)
{
    library().generate(120);
    current();
    ownCache();
    List held = serverAlbums();
    held.removeAt(0);  // 119 held, 120 on the server
    auto list = albums(held);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // The reply that reveals the difference also serves as the first page, so a full load of 120
    // still takes only the queries at 0 and 100.
    EXPECT_EQ(queries(), 2);
    EXPECT_EQ(list->count(), 120);
    expectSortedAndSectioned(*list);
}

TEST_F(ListCoreTest, RefreshOfTheFirstPageReplacesItemsByIdAndSortsAgain)
{
    library().generate(150);
    current();
    auto list = albums();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    const List before = list->theList();
    // The server's first album is certain to be on the first page, so the refresh must replace it.
    const int first = int(serverAlbums().at(0).toDict().value("id").toInt());
    const Dict old = list->entryForID(first);

    refreshWhenIdle(*list, ZVBaseList::FirstPageRefresh);
    // The list was Complete before, so Kept can only come from the refresh. Sorting may still be
    // running at that point and has to finish before the order is compared.
    ASSERT_TRUE(waitFor([&] { return list->state() == ZVBaseList::Kept && !list->isSorting(); }));
    quietly();
    EXPECT_EQ(list->count(), 150);
    // The same ids in the list's own order, each item the server's new one.
    EXPECT_EQ(ids(list->theList()), ids(before));
    EXPECT_FALSE(list->entryForID(first).same(old));
    expectSortedAndSectioned(*list);
}

TEST_F(ListCoreTest, RefreshOfTheFirstPageReloadsFullyWhenTheIdsDiffer)
{
    library().generate(150);
    current();
    auto list = albums();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // Same total, but an album at the top that the list does not hold.
    library().removeAlbum(library().albums().back().id);
    const int added = library().addAlbum("AAA First Of All", "Someone New");
    const int before = queries();

    refreshWhenIdle(*list, ZVBaseList::FirstPageRefresh);
    // Complete already holds from the first load, so the wait also asks for two more queries,
    // which 150 albums need for a full reload.
    ASSERT_TRUE(waitFor([&] { return queries() >= before + 2 && list->state() == ZVBaseList::Complete && !list->isSorting(); }));
    EXPECT_EQ(list->count(), 150);
    EXPECT_FALSE(list->entryForID(added).isNull());
    expectSortedAndSectioned(*list);
}

TEST_F(ListCoreTest, ReplyCountsAreReadWhateverTheirForm)
{
    struct Case {
        Value count;
        int32_t state;
        int entries;
    };
    // The double sends a first page of 100 of 250 albums with this "count".
    const QList<Case> cases{
        {Value("250"), ZVBaseList::Partial, 250},  // a text: its number
        {Value(40), ZVBaseList::Complete, 100},   // smaller than the page: the page's size
        {Value(-5), ZVBaseList::Complete, 100},   // negative
        {Value("many"), ZVBaseList::Complete, 100},
    };
    library().generate(250);
    current();
    for (const Case& c : cases) {
        library().setCount("albums", c.count);
        ActionRecorder r;
        auto list = ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), SortFlag::Album, r.action(), 750);
        // Limits the load to one page. Otherwise the "250" case would go on to further pages and
        // the Partial state could not be checked.
        list->requestor()->setStartIncrement(100, ZVCometdLoader::kOnlyFirstPage);
        // A total of 0 or more means the reply has been handled. The recorder belongs to this case
        // alone, so its calls cannot come from an earlier list.
        ASSERT_TRUE(waitFor([&] { return list->numentries() >= 0 && !list->isSorting() && r.calls() > 0; })) << c.count.debugText().toStdString();
        EXPECT_EQ(list->state(), c.state) << c.count.debugText().toStdString();
        EXPECT_EQ(list->numentries(), c.entries) << c.count.debugText().toStdString();
        EXPECT_EQ(list->count(), 100);
    }
}

TEST_F(ListCoreTest, ALibraryThatChangesBetweenPagesEndsCompleteWithTheLastTotal)
{
    struct Case {
        const char* what;
        int change;  // albums added (or removed) before the second page
    };
    // Growing gives 250 + 30 = 280, so a third page is still needed; shrinking gives 250 - 60 =
    // 190, so the second page is the last.
    for (const Case& c : QList<Case>{{"grows", 30}, {"shrinks", -60}}) {
        library().generate(250, 11);
        // Runs just before the double answers, so the first page still names 250 and the second
        // already names the new total.
        library().setBeforeAnswer([&](const QString& command, int start) {
            if (command != "albums" || start != 100)
                return;
            // Only one of the two loops runs: with 30 this one adds 30 albums and the next does
            // nothing, with -60 this one is skipped and the next counts down from 0 and removes
            // 60.
            for (int i = 0; i < c.change; ++i)
                library().addAlbum(QStringLiteral("Late Arrival %1").arg(i), "Latecomer");
            for (int i = 0; i > c.change; --i)
                library().removeAlbum(library().albums().back().id);
            library().setBeforeAnswer({});
        });
        // The connection is made once and serves both cases; only the library is generated again.
        if (!server_)
            current();
        // Declared before the list, so it is destroyed after it and outlives the action the list
        // holds.
        ActionRecorder r;
        auto list = ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), SortFlag::Album, r.action(), 750);
        ASSERT_TRUE(reaches(*list, ZVBaseList::Complete)) << c.what << ": " << list->count() << " of " << list->numentries();
        EXPECT_EQ(list->numentries(), 250 + c.change) << c.what;
        EXPECT_EQ(list->count(), 250 + c.change) << c.what;
    }
}

TEST_F(ListCoreTest, AnEmptyLibraryIsCompleteWithNoItems)
{
    library().generate(0);
    current();
    auto list = albums();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    EXPECT_EQ(list->count(), 0);
    // 0 and not -1: the server did answer, and its total was zero.
    EXPECT_EQ(list->numentries(), 0);
    // One section is left even without items, so code that walks the sections must expect an empty
    // one.
    EXPECT_EQ(list->indexes().size(), 1);
}

TEST_F(ListCoreTest, APageWithoutItsItemsEndsTheLoadInTheErrorState)
{
    library().generate(250);
    // The reply for the page starting at 100 arrives without its array of albums. That is a bad
    // answer rather than a lost connection, so it is not retried.
    library().dropLoopAt("albums", 100);
    current();
    auto list = albums();
    ASSERT_TRUE(waitFor([&] { return list->state() == ZVBaseList::Failed; }));
    quietly();
    EXPECT_EQ(queries(), 2);  // no retry, no further page
    // The first page stays in the list; a failure later in the load does not empty it.
    EXPECT_EQ(list->count(), 100);
    EXPECT_FALSE(app_.isRunningTask(list.get()));
    EXPECT_EQ(recorder_.states.last(), ZVBaseList::Failed);
}

TEST_F(ListCoreTest, AConnectionFailureIsRetriedOnceFromTheFirstPage)
{
    library().generate(150);
    current();
    int failures = 0;
    // The POSTs that carry an albums page fail as often as asked.
    std::function<void(int)> failAlbums;
    // Declared as a std::function first, because the lambda has to call itself by reference to arm
    // the next failure.
    failAlbums = [&](int times) {
        failures = times;
        double_.http().replyNextWith("/cometd", 500, "<html>busy</html>", "text/html", [&](const RecordedRequest& r) {
            // Other POSTs on the same path, such as those that keep the connection going, must
            // pass untouched, so only a body naming albums is failed.
            if (!r.body.contains("\"albums\"") || failures <= 0)
                return false;
            // The canned reply is used up by this one: armed again after it.
            if (--failures > 0)
                QMetaObject::invokeMethod(qApp, [&] { failAlbums(failures); }, Qt::QueuedConnection);
            return true;
        });
    };
    // One failure uses up the single retry, and that retry succeeds.
    failAlbums(1);
    auto once = albums();
    ASSERT_TRUE(reaches(*once, ZVBaseList::Complete));
    EXPECT_EQ(once->count(), 150);

    // The retry fails as well, so the list gives up instead of asking a third time.
    failAlbums(2);
    ActionRecorder r;
    auto twice = ZVBaseList::withCriterion<ZVAlbums>(Dict::null(), SortFlag::Album, r.action(), 750);
    ASSERT_TRUE(waitFor([&] { return twice->state() == ZVBaseList::Failed; }));
    // The total moves from the unknown -1 to 0 when the load fails, so it cannot be used to tell a
    // failure from an empty library; the state can.
    EXPECT_EQ(twice->numentries(), 0);  // no reply ever came
    EXPECT_FALSE(app_.isRunningTask(twice.get()));
}

TEST_F(ListCoreTest, AListErrorGivesUpAtOnceAndASuccessInBetweenResetsTheRetry)
{
    library().generate(10);
    current();
    auto list = albums();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // The error is handed over directly, without a real failed request. The "[CONN]" text is what
    // makes the list try again.
    list->popError("[CONN] Connect error.");  // the first failure: a new request
    EXPECT_TRUE(list->newRequest());
    // The retry finds the same 10 albums, so the items are kept and the allowance for one retry is
    // restored.
    ASSERT_TRUE(reaches(*list, ZVBaseList::Kept));
    list->popError("[CONN] Connect error.");  // a success came in between: retried again
    EXPECT_NE(list->state(), ZVBaseList::Failed);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Kept));
    // A "[LIST]" error is final even though a retry would be allowed. The state is checked without
    // waiting, since it changes within the call.
    list->popError("[LIST] Unexpected response 'x'.");
    EXPECT_EQ(list->state(), ZVBaseList::Failed);
}

TEST_F(ListCoreTest, RefreshWhileALoadIsOnItsWayDoesNothing)
{
    library().generate(150);
    current();
    // With the acknowledgement held back, the page's POST stays open and the requestor busy for as
    // long as the test needs.
    double_.cometd().setHoldAcknowledgements(true);
    auto list = albums();
    ASSERT_TRUE(waitFor([&] { return queries() == 1; }));
    ASSERT_TRUE(list->requestor()->busy());
    list->refreshList(ZVBaseList::FullRefresh);
    // The request is dropped, not queued: no refresh mode is remembered for when the load ends.
    EXPECT_EQ(list->isRefresh(), ZVBaseList::NoRefresh);
    double_.cometd().setHoldAcknowledgements(false);
    double_.cometd().releaseAcknowledgements();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
}

TEST_F(ListCoreTest, AnInvalidationWhileAPageIsOnItsWayRestartsTheLoadInFull)
{
    library().generate(250);
    current();
    auto list = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // A page on its way when the library changes and the server says so.
    double_.cometd().setHoldAcknowledgements(true);
    refreshWhenIdle(*list, ZVBaseList::FirstPageRefresh);
    // Loading 250 albums took three queries, so the fourth is the refresh now on its way.
    ASSERT_TRUE(waitFor([&] { return list->requestor()->busy() && queries() == 4; }));
    const int added = library().addAlbum("Brand New Album", "Brand New Artist");
    // Arrives while the requestor is busy. The list has to remember it and start over when the
    // open request ends, or it would settle with the outdated 250.
    server_->flushCache(ZVAlbums::kCacheBit);
    EXPECT_TRUE(app_.isRunningTask(list));
    double_.cometd().setHoldAcknowledgements(false);
    double_.cometd().releaseAcknowledgements();
    // Only a full reload can bring the count to 251, so the old Complete state cannot satisfy this
    // wait.
    ASSERT_TRUE(waitFor([&] { return list->state() == ZVBaseList::Complete && list->count() == 251 && !list->isSorting(); }))
        << list->state() << " " << list->count() << " " << queries();
    EXPECT_FALSE(list->entryForID(added).isNull());
    EXPECT_EQ(server_->cacheInfo() & ZVAlbums::kCacheBit, 0u);
    EXPECT_FALSE(app_.isRunningTask(list));
}

TEST_F(ListCoreTest, AnInvalidationAfterTheLastPageButBeforeItsPostEndsReloadsInFull)
{
    // Exactly one full page, so the first page is also the last and the list is Complete as soon
    // as it is in.
    library().generate(100);  // one page
    current();
    auto list = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    double_.cometd().setHoldAcknowledgements(true);
    refreshWhenIdle(*list, ZVBaseList::FullRefresh);
    // The page is in, its POST still open.
    ASSERT_TRUE(waitFor([&] { return !list->newRequest() && list->state() == ZVBaseList::Complete && list->requestor()->busy(); }));
    const int added = library().addAlbum("Brand New Album", "Brand New Artist");
    server_->flushCache(ZVAlbums::kCacheBit);
    double_.cometd().setHoldAcknowledgements(false);
    double_.cometd().releaseAcknowledgements();
    // The total of 101 now needs a second page, so the reload has to run through all pages and not
    // just repeat the first.
    ASSERT_TRUE(waitFor([&] { return list->state() == ZVBaseList::Complete && list->count() == 101 && !list->isSorting(); }))
        << list->state() << " " << list->count() << " " << queries();
    EXPECT_FALSE(list->entryForID(added).isNull());
    EXPECT_FALSE(app_.isRunningTask(list));
}

TEST_F(ListCoreTest, AnInvalidationOfAnIdleMasterReloadsItInFull)
{
    library().generate(120);
    current();
    auto master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    const int before = queries();
    // Each master reacts only to its own bit, so this one must cause no albums query.
    server_->flushCache(ZVArtists::kCacheBit);  // not the albums' bit
    quietly();
    EXPECT_EQ(queries(), before);
    server_->flushCache(ZVAlbums::kCacheBit);
    // Checked without waiting: an idle master is emptied and becomes a running task within the
    // flushCache() call itself.
    EXPECT_EQ(master->count(), 0);
    EXPECT_TRUE(app_.isRunningTask(master));
    // Exactly two queries, at 0 and 100, for 120 albums; a second reload started by the same
    // invalidation would miss this count.
    ASSERT_TRUE(waitFor([&] { return queries() == before + 2 && master->state() == ZVBaseList::Complete && !master->isSorting(); }));
    EXPECT_EQ(master->count(), 120);
}

TEST_F(ListCoreTest, TheMasterAnnouncesByStateToTheRecordsItsMaskSelects)
{
    library().generate(120);
    current();
    EventScreen newOnly, completeOnly, both, images;
    ZVAlbumsClass& side = ZVAlbums::classSide();
    // Registered before the master exists, so the announcement of the very first page is not
    // missed.
    side.registerMasterNotifier(&newOnly, ListEvent::ListNew);
    side.registerMasterNotifier(&completeOnly, ListEvent::ListComplete);
    side.registerMasterNotifier(&both, ListEvent::ListNew);
    side.registerMasterNotifier(&both, ListEvent::ListComplete);  // a known target gains the bit
    side.registerMasterNotifier(&images, ListEvent::ImageLoaded);
    // The bits 1 and 2 are joined in a single record. Two records for one target would deliver
    // each event twice.
    EXPECT_EQ(side.masterNotifiers().maskFor(&both), 3u);

    auto master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    // Partial after the first page: new items only; complete: both, in that order, whatever the mask.
    EXPECT_EQ(newOnly.events, (QStringList{"new", "new", "complete"}));
    EXPECT_EQ(completeOnly.events, (QStringList{"new", "complete"}));
    EXPECT_EQ(both.events, (QStringList{"new", "new", "complete"}));
    EXPECT_TRUE(images.events.isEmpty());
    EXPECT_EQ(both.lists.last(), master);

    // Kept (state 2): complete only, to the records with bit 2.
    newOnly.events.clear();
    completeOnly.events.clear();
    // The total still matches, so this ends in Kept: no items are new, and only the completion is
    // announced.
    refreshWhenIdle(*master, ZVBaseList::NoRefresh);
    ASSERT_TRUE(reaches(*master, ZVBaseList::Kept));
    EXPECT_TRUE(newOnly.events.isEmpty());
    EXPECT_EQ(completeOnly.events, QStringList{"complete"});
}

TEST_F(ListCoreTest, AFollowingListTakesTheMastersItemsInItsOwnOrder)
{
    library().generate(120);
    current();
    auto master = ZVAlbums::albumsMaster();
    ActionRecorder r;
    // Made while the master is still loading, so the items have to reach it through the master's
    // later announcements.
    auto byArtist = ZVBaseList::withMaster<ZVAlbums>(master, Dict::null(), SortFlag::ArtistYearAlbum, r.action(), 750);
    EXPECT_EQ(byArtist->requestor(), nullptr);  // no query of its own
    EXPECT_EQ(byArtist->compareOptions(), Collation::kFollowerOptions);
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    ASSERT_TRUE(waitFor([&] { return byArtist->count() == 120 && !byArtist->isSorting(); }));
    // All 120 items are there, yet the state stays Partial. Code that waits for a following list
    // has to look at its count, not for Complete.
    EXPECT_EQ(byArtist->state(), ZVBaseList::Partial);
    expectSortedAndSectioned(*byArtist);
    EXPECT_EQ(byArtist->indexKey(), "artist");
    EXPECT_FALSE(app_.isRunningTask(byArtist.get()));
    // The linear search of a following list compares ids exactly.
    const Value id = byArtist->entryForRow(0).value("id");
    EXPECT_FALSE(byArtist->entryForID(id).isNull());
    // The same id given as text finds nothing, so callers must pass the id in the type the item
    // holds.
    EXPECT_TRUE(byArtist->entryForID(textForm(id)).isNull());

    // With a criterion it is a query of its own.
    const Dict criterion{{"artist_id", QString::number(library().albums().front().artistId)}};
    auto ofOne = ZVBaseList::withMaster<ZVAlbums>(master, criterion, SortFlag::Album, r.action(), 750);
    ASSERT_TRUE(reaches(*ofOne, ZVBaseList::Complete));
    EXPECT_TRUE(library().queries("albums").last().params.contains(QStringLiteral("artist_id:") + criterion.value("artist_id").toString()));
}

TEST_F(ListCoreTest, RowsByTablePathAndPathsByRow)
{
    library().generate(120);
    current();
    auto list = albums();
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // Some letter section with items: its first row and the one after its last.
    qsizetype s = 1;
    while (list->indexes()[s].count() == 0)
        ++s;
    const ZVIndexElement e = list->indexes()[s];
    struct Case {
        ZVListPath path;
        bool offset;
        int row;
    };
    const int section = int(s);
    // The flag says that the table shows one extra section in front, so table section s + 1 stands
    // for list section s and both lead to the same row. The last three cases leave the valid
    // range: a negative section, one past the last, and a row no section can have.
    const QList<Case> cases{
        {{section, 0}, false, e.first()},
        {{section + 1, 0}, true, e.first()},
        {{0, 0}, true, -1},  // the special section
        {{-1, 0}, false, -1},
        {{int(list->indexes().size()), 0}, false, -1},
        {{section, list->count()}, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->rowForIndexPath(c.path, c.offset), c.row) << c.path.section << "/" << c.path.row;
        // The entry lookup must agree with the row lookup: a null entry exactly where the row is
        // -1.
        EXPECT_EQ(list->entryForIndexPath(c.path, c.offset).isNull(), c.row < 0);
    }
    // The way back: the last row of the section gives its last position, and with the flag the
    // section number goes up by one again.
    EXPECT_EQ(list->indexPathForRow(e.first() + e.count() - 1), (ZVListPath{section, e.count() - 1}));
    EXPECT_EQ(list->indexPathForRow(e.first(), true), (ZVListPath{section + 1, 0}));
    // Rows run from 0 to count() - 1, so count() itself is the first one outside.
    EXPECT_FALSE(list->indexPathForRow(list->count()).isValid());
    EXPECT_TRUE(list->entryForRow(list->count()).isNull());
    EXPECT_TRUE(list->hasSectionForKey(list->indexArray()[s]));
    EXPECT_FALSE(list->hasSectionForKey("?"));
}

TEST_F(ListCoreTest, ACancelledListAnnouncesNothingAndADestroyedOneLeavesNoTrace)
{
    library().generate(300);
    current();
    auto list = albums();
    // Cancelled before the event loop runs again, so no reply can have been handled yet.
    list->cancel();
    // Gives a reply or a delayed announcement the time to arrive, as the checks below expect
    // nothing.
    quietly(150);
    EXPECT_EQ(recorder_.calls(), 0);
    EXPECT_FALSE(app_.isRunningTask(list.get()));

    auto other = albums();
    EventScreen screen;
    other->registerMasterNotifier(&screen, ListEvent::ListNew);
    // 300 albums take three pages, so after the second query the load is still under way when the
    // list is destroyed.
    ASSERT_TRUE(waitFor([&] { return queries() >= 2; }));
    other.reset();
    // Registering through a list puts the record on the class side, so it outlives that list; 1 is
    // the bit for new items.
    EXPECT_EQ(ZVAlbums::classSide().masterNotifiers().maskFor(&screen), 1u);
    quietly(100);
    // Counts the tasks of the whole application, so a leftover of either list would show.
    EXPECT_EQ(app_.runningTaskCount(), 0);
}

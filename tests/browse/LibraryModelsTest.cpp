// The library's further list models against the double's browse library:
// New Music (one page by the server's age limit), the sorted albums (rows
// answered from the albums master), genres, saved playlists and their
// tracks, the search with its follow-up track query, and a multi-disc
// album's tracks by album, disc and number.
#include "ListTestSupport.h"

#include "DictionaryZorvo.h"
#include "ZVGenres.h"
#include "ZVListSort.h"
#include "ZVNewMusic.h"
#include "ZVPlaylistTracks.h"
#include "ZVPlaylists.h"
#include "ZVSearch.h"
#include "ZVSortFlags.h"
#include "ZVSortedAlbums.h"
#include "ZVTrackList.h"

namespace {
// The words of the double's recorded command after its start and count.
QStringList paramsOf(const List& words)
{
    QStringList out;
    for (const Value& w : words) {
        // Only words of the form "name:value" are kept, in their order: {"albums", 0, 100,
        // "sort:new"} gives {"sort:new"}. A subcommand such as "tracks" drops out as well, so
        // tests check it by its position.
        if (w.toString().contains(u':'))
            out << w.toString();
    }
    return out;
}
}

// Tests first fill the double's library or set a fixed reply, then call current(), and only then
// create a list, since creating it starts the loading. What the list holds is compared with the
// library's own data, and what it asked for with the commands the double recorded. recorder_
// supplies the action that lists and searches are given.
class LibraryModelsTest : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        double_.browse().setEnabled(true);
        // A cache file left by an earlier test could fill a master with old rows before its first
        // reply.
        for (const char* name : {"ZVCacheGenres", "ZVCachePlaylists", "ZVCacheSortedAlbums"})
            QFile::remove(Paths::documentPath(QString::fromLatin1(name)));
    }
    void TearDown() override
    {
        // These masters are shared statics; without the resets the next test would be handed the
        // lists of this one.
        ZVGenres::classSide().resetForTests();
        ZVPlaylists::classSide().resetForTests();
        ZVSortedAlbums::classSide().resetForTests();
        ListTest::TearDown();
    }
    BrowseLibraryDouble& browse() { return double_.browse(); }
    // What the browse library answers to a query of every item.
    List browseItems(const QString& command, const QString& loop, const QStringList& params)
    {
        // The count is far above the at most 200 albums a test generates, so the answer comes in
        // one page, in the server's order.
        List words{command, 0, 100000};
        for (const QString& p : params)
            words.append(p);
        return browse().peek(words).toDict().value(loop).toList();
    }
    // Recorded queries add up during a test, so a caller that wants those of one step takes the
    // number before it and compares afterwards.
    int browseQueries(const QString& command) { return int(browse().queries(command).size()); }
    ActionRecorder recorder_;
};

// --- New Music ----------------------------------------------------------------------------------------

TEST_F(LibraryModelsTest, NewMusicIsOnePageOfTheNewestAlbumsUpToTheAgeLimit)
{
    library().generate(150);
    current();
    auto list = ZVBaseList::withCriterion<ZVNewMusic>(Dict::null(), SortFlag::New, recorder_.action(), 100);
    // Partial is where this list comes to rest: it holds 100 of the 150 albums and asks for no
    // more.
    ASSERT_TRUE(reaches(*list, ZVBaseList::Partial));
    quietly();
    const QList<List> asked = browse().queries("albums");
    ASSERT_EQ(asked.size(), 1);  // the one page, nothing after it
    // Word 0 is the command, word 1 the start and word 2 the count, which must be the server's age
    // limit.
    EXPECT_EQ(asked.first().at(2).toInt(), server_->browseagelimit());
    EXPECT_TRUE(paramsOf(asked.first()).contains("sort:new"));
    EXPECT_EQ(list->count(), 100);
    EXPECT_EQ(list->numentries(), 150);
    EXPECT_FALSE(app_.isRunningTask(list.get()));
    // Newest first, as the server sent them, in numbered chunks.
    EXPECT_EQ(list->entryForRow(0).value("id").toInt(), 150);
    // The ids run from 1 to 150 and the newest album has the highest, so row 99 holds 150 - 99 =
    // 51.
    EXPECT_EQ(list->entryForRow(99).value("id").toInt(), 51);
    // 100 rows in chunks of 25; a chunk's key is the number of its first row.
    EXPECT_EQ(list->indexes().size(), 4);
    EXPECT_EQ(list->indexArray().first(), "0");
}

TEST_F(LibraryModelsTest, NewAlbumsWithoutIdAreNeitherHeldNorCounted)
{
    List page;
    for (int i = 0; i < 100; ++i)
        page.append(i == 3 || i == 40 ? Dict{{"album", "no id"}} : Dict{{"id", 1000 - i}, {"album", QStringLiteral("A%1").arg(i)}});
    double_.cometd().setReply("albums", Dict{{"count", 120}, {"albums_loop", page}});
    current();
    auto list = ZVBaseList::withCriterion<ZVNewMusic>(Dict::null(), SortFlag::New, recorder_.action(), 100);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Partial));
    // Entries 3 and 40 have no id, so 98 of the 100 are held, and the total drops by the same two,
    // from 120 to 118.
    EXPECT_EQ(list->count(), 98);
    EXPECT_EQ(list->numentries(), 118);
    // A later reply whose total is what the list holds keeps it.
    double_.cometd().setReply("albums", Dict{{"count", 100}, {"albums_loop", page}});
    // The second reply has the same two entries without an id, so its total of 100 comes down to
    // 98. That is what the list already holds, and so it moves from Partial to Kept with its rows
    // in place.
    refreshWhenIdle(*list, ZVBaseList::NoRefresh);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Kept));
    EXPECT_EQ(list->count(), 98);
}

// --- Sorted albums ------------------------------------------------------------------------------------

TEST_F(LibraryModelsTest, SortedRowsAreTheAlbumsMastersItemsInTheServersArtistOrder)
{
    library().generate(130);
    current();
    ZVSortedAlbums* sorted = ZVSortedAlbums::sortedAlbumsMaster();
    ASSERT_TRUE(reaches(*sorted, ZVBaseList::Complete));
    const List first = browse().queries("albums").first();
    // The sort query asks for the s tag alone. The albums themselves have to come from the albums
    // master, which is why the rows below are null until that one has loaded.
    EXPECT_TRUE(paramsOf(first).contains("tags:s"));
    EXPECT_TRUE(paramsOf(first).contains("sort:artflow"));
    EXPECT_EQ(sorted->requestor()->increment(), 1000);
    // Text keys: the server's order stands, with letter sections by them.
    EXPECT_EQ(sorted->sort(), SortFlag::TextKey);
    EXPECT_TRUE(sorted->entryForRow(0).isNull());  // no albums master yet

    ZVAlbums* albums = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*albums, ZVBaseList::Complete));
    const List server = browseItems("albums", "albums_loop", {"sort:artflow", "tags:ljywags"});
    // The first row, one in the middle and the last of the 130; row 130, one past the end, must
    // give null.
    for (int row : {0, 64, 129}) {
        const Dict entry = sorted->entryForRow(row);
        EXPECT_EQ(textForm(entry.value("id")), textForm(server.at(row).toDict().value("id"))) << row;
        // A title shows that the entry is the master's album and not just the id from the sort
        // query.
        EXPECT_FALSE(entry.value("album").isNull()) << row;
    }
    EXPECT_TRUE(sorted->entryForRow(130).isNull());
}

TEST_F(LibraryModelsTest, TheSortedMasterSkipsItsCacheWhenTheServerMarksItInvalid)
{
    library().generate(20);
    current();
    // The server's identity is entered under the name of the cache before the list is stored, as
    // the genres test also does.
    app_.addAppState(server_->urlIdentity(), "ZVCacheSortedAlbums");
    ZVSortedAlbums* first = ZVSortedAlbums::sortedAlbumsMaster();
    ASSERT_TRUE(reaches(*first, ZVBaseList::Complete));
    ASSERT_TRUE(ZVSortedAlbums::storeList());
    // Drops the list in memory but leaves the file, so the next call has to build a new master and
    // decide whether to read it.
    ZVSortedAlbums::classSide().resetForTests();

    server_->setCacheInfo(ZVSortedAlbums::kCacheBit);  // the albums' own bit stays clear
    ZVSortedAlbums* second = ZVSortedAlbums::sortedAlbumsMaster();
    // Checked before any wait, while no reply can have come in: rows at this point could only be
    // from the file.
    EXPECT_EQ(second->count(), 0);  // nothing read from the file
    ASSERT_TRUE(reaches(*second, ZVBaseList::Complete));
    ZVSortedAlbums::classSide().resetForTests();

    // With the bit clear again the same kind of call reads the file. The 20 rows are there without
    // a wait, which rules out the server as their source.
    server_->setCacheInfo(0);
    ZVSortedAlbums* third = ZVSortedAlbums::sortedAlbumsMaster();
    EXPECT_EQ(third->count(), 20);  // shown from the file at once
}

// --- Genres ---------------------------------------------------------------------------------------------

TEST_F(LibraryModelsTest, TheGenresMasterLoadsEveryGenreAndIsKeptUnderItsCacheBit)
{
    library().generate(40);
    current();
    ZVGenres* genres = ZVGenres::genresMaster();
    ASSERT_TRUE(reaches(*genres, ZVBaseList::Complete));
    EXPECT_EQ(genres->count(), int(library().genres().size()));
    EXPECT_EQ(genres->cacheInfo(), ZVGenres::kCacheBit);
    // A second call must return the same object, so that its users share one list.
    EXPECT_EQ(ZVGenres::genresMaster(), genres);
    // Compared as a whole list, so an additional parameter would fail the test too.
    EXPECT_EQ(library().queries("genres").first().params, QStringList{"tags:s"});
    app_.addAppState(server_->urlIdentity(), "ZVCacheGenres");
    EXPECT_TRUE(ZVGenres::storeList());
}

// --- Playlists --------------------------------------------------------------------------------------------

TEST_F(LibraryModelsTest, PlaylistsAreListedAndATracksListKeepsThePlaylistsOrderInNumberedChunks)
{
    library().generate(30);
    QList<int> ids51, ids50;
    for (int i = 0; i < 51; ++i)
        ids51 << browse().tracksOfAlbum(library().albums().at(i % 30).id).at(0).id;
    // One track fewer than the big playlist, to test both sides of the limit for chunks.
    ids50 = ids51.mid(0, 50);
    const int big = browse().addPlaylist("Big One", ids51);
    const int fifty = browse().addPlaylist("Fifty", ids50);
    current();
    ZVPlaylists* playlists = ZVPlaylists::playlistsMaster();
    ASSERT_TRUE(reaches(*playlists, ZVBaseList::Complete));
    EXPECT_EQ(playlists->count(), 2);
    EXPECT_EQ(playlists->entryForRow(0).value("playlist").toString(), "Big One");

    auto list = ZVBaseList::withCriterion<ZVPlaylistTracks>(Dict{{"playlist_id", big}}, SortFlag::Unsorted, recorder_.action(), 50);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // The playlists master used the same command earlier, so the track query is the last one
    // recorded. Its word 1 is the subcommand.
    const List asked = browse().queries("playlists").last();
    EXPECT_EQ(asked.at(1).toString(), "tracks");
    EXPECT_TRUE(paramsOf(asked).contains("tags:altesd"));
    EXPECT_TRUE(paramsOf(asked).contains(QStringLiteral("playlist_id:%1").arg(big)));
    EXPECT_EQ(list->count(), 51);
    EXPECT_EQ(textForm(list->entryForRow(50).value("id")), QString::number(ids51.at(50)));
    // 51 tracks make chunks of 25, 25 and 1, keyed by their first rows, so the second key is "25".
    EXPECT_EQ(list->indexes().size(), 3);  // chunks of 25
    EXPECT_EQ(list->indexes().at(1).key(), "25");

    auto small = ZVBaseList::withCriterion<ZVPlaylistTracks>(Dict{{"playlist_id", fifty}}, SortFlag::Unsorted, recorder_.action(), 50);
    ASSERT_TRUE(reaches(*small, ZVBaseList::Complete));
    // 50 tracks are still one section; only the 51st brings the division into chunks.
    EXPECT_EQ(small->indexes().size(), 1);
}

TEST_F(LibraryModelsTest, PlaylistTracksWithoutIdAreNeverShownOrCountedOverSeveralPages)
{
    // Ten of the first page's 100 entries and one of the second page's 20 have no id. The
    // remaining ids do not overlap: 2 to 100, then 201 to 219.
    List first, second;
    for (int i = 0; i < 100; ++i)
        first.append(i % 10 == 0 ? Dict{{"title", "no id"}} : Dict{{"id", i + 1}, {"title", "t"}});
    for (int i = 0; i < 20; ++i)
        second.append(i == 0 ? Dict{{"title", "no id"}} : Dict{{"id", 200 + i}, {"title", "t"}});
    int page = 0;
    // Answers only the track query of a playlist, the first time with the first page and after
    // that with the second. The lambda refers to page, first and second, so these have to live as
    // long as the list is loading.
    double_.cometd().setResponder([&](const QString&, const List& words) -> Value {
        if (words.at(0).toString() != "playlists" || words.at(1).toString() != "tracks")
            return Value();
        return Dict{{"count", 120}, {"playlisttracks_loop", page++ == 0 ? first : second}};
    });
    current();
    auto list = ZVBaseList::withCriterion<ZVPlaylistTracks>(Dict{{"playlist_id", 7}}, SortFlag::Unsorted, recorder_.action(), 50);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    // 109 tracks are held and the total also falls to 109. Had it stayed at 120, the list would be
    // 11 tracks short of its own total with nothing left to load.
    EXPECT_EQ(list->count(), 90 + 19);
    EXPECT_EQ(list->numentries(), 120 - 11);
}

TEST_F(LibraryModelsTest, APlaylistThatDisappearsWhileOpenEmptiesItsTrackList)
{
    library().generate(10);
    const int id = browse().addPlaylist("Short Lived", {browse().tracksOfAlbum(1).at(0).id, browse().tracksOfAlbum(2).at(0).id});
    current();
    auto list = ZVBaseList::withCriterion<ZVPlaylistTracks>(Dict{{"playlist_id", id}}, SortFlag::Unsorted, recorder_.action(), 50);
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    ASSERT_EQ(list->count(), 2);
    browse().removePlaylist(id);
    refreshWhenIdle(*list, ZVBaseList::FirstPageRefresh);
    // The list was already Complete before the refresh, so the state alone would end the wait at
    // once; the row count shows that the refresh has taken effect.
    ASSERT_TRUE(waitFor([&] { return list->count() == 0 && list->state() == ZVBaseList::Complete; }));
    EXPECT_EQ(list->numentries(), 0);
}

// --- Search -------------------------------------------------------------------------------------------------

TEST_F(LibraryModelsTest, ASearchFillsOneSectionPerCategoryAndASubmittedOneReplacesTheTracksSorted)
{
    library().generate(200);
    current();
    auto search = ZVSearch::withTarget(recorder_.action());
    // The start of an existing title, so the albums section is sure to have a result.
    const QString term = library().albums().at(0).title.left(3);
    // With false the search asks for the short page and is Complete after one reply; with true,
    // further down, it asks for the long page and a track query follows.
    search->startLoading(term, false);
    ASSERT_TRUE(waitFor([&] { return recorder_.calls() == 1; }));
    EXPECT_EQ(search->state(), ZVBaseList::Complete);
    const List asked = browse().queries("search").last();
    EXPECT_EQ(asked.at(2).toInt(), ZVSearch::kShortPage);
    EXPECT_TRUE(paramsOf(asked).contains("term:" + term));
    ASSERT_EQ(search->indexes().size(), ZVSearch::kCategories);
    const ZVIndexElement albums = search->indexes().at(1);
    ASSERT_GT(albums.count(), 0);
    EXPECT_LE(albums.count(), ZVSearch::kShortPage);
    // The album's row 0 is the section's special row when it has two or more results.
    EXPECT_EQ(search->rowForIndexPath({1, 1}, true), albums.first());
    // The special row pushes the results down by one: path {1, 1} is the section's first album,
    // while {1, 0} stands for no entry and gives -1.
    EXPECT_EQ(search->rowForIndexPath({1, 0}, true), -1);

    // calls() starts again from the cleared states. Without this the next wait would be met at
    // once by the call of the first search.
    recorder_.states.clear();
    search->startLoading(term, true);
    ASSERT_TRUE(waitFor([&] { return recorder_.calls() == 1; }));
    EXPECT_EQ(search->state(), ZVBaseList::Partial);  // the track query follows
    EXPECT_EQ(browse().queries("search").last().at(2).toInt(), ZVSearch::kLongPage);
    // Taken before the clock moves, because the follow-up waits for its delay on the test's clock;
    // the comparison below then proves that exactly one query was sent.
    const int titlesBefore = browseQueries("titles");
    clock_->advance(ZVSearch::kFollowUpDelay);
    ASSERT_TRUE(waitFor([&] { return recorder_.calls() == 2; }));
    EXPECT_EQ(browseQueries("titles"), titlesBefore + 1);
    const List titles = browse().queries("titles").last();
    EXPECT_TRUE(paramsOf(titles).contains("search:" + term));
    EXPECT_TRUE(paramsOf(titles).contains("sort:title"));
    EXPECT_EQ(search->state(), ZVBaseList::Complete);
    const ZVIndexElement tracks = search->indexes().at(ZVSearch::kTrackSection);
    const List all = search->theList();
    // The tracks are the last section, so they must end where the list ends; tracks left over from
    // the first reply would break the sum.
    EXPECT_EQ(tracks.first() + tracks.count(), all.size());
    // Each track is compared with the one before it, by the search's own sort keys, articles and
    // options. Equal neighbours are allowed, and a section of one track or none has nothing to
    // compare.
    for (int i = tracks.first() + 1; i < tracks.first() + tracks.count(); ++i) {
        ASSERT_LE(ListSort::compareListEntries(all.at(i - 1).toDict(), all.at(i).toDict(), search->sortArray(), search->ignoredarticles(),
                                               search->compareOptions()),
                  0);
    }
}

TEST_F(LibraryModelsTest, ASearchReplyWithoutSomeCategoriesLeavesThemEmptyAndAlbumsTakeTheMastersArtist)
{
    library().generate(40);
    current();
    ZVAlbums* master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    const LibraryDouble::Album& known = library().albums().at(5);
    // Only albums: no "count", one album without an artist, one with the year "0".
    browse().setAlbumFault(known.id, BrowseLibraryDouble::AlbumFault::YearZero);
    // The master loaded above still has the album's former year, so it is released and loaded
    // again to take in the "0".
    ZVAlbums::releaseMaster();
    master = ZVAlbums::albumsMaster();
    ASSERT_TRUE(reaches(*master, ZVBaseList::Complete));
    double_.cometd().setReply("search", Dict{{"albums_loop", List{Dict{{"album_id", known.id}, {"album", known.title}}}}});
    auto search = ZVSearch::withTarget(recorder_.action());
    // The term has no influence here, since the reply is fixed.
    search->startLoading("xy", false);
    ASSERT_TRUE(waitFor([&] { return recorder_.calls() == 1; }));
    EXPECT_EQ(search->indexes().at(0), ZVIndexElement::empty());
    // The section starts at row 0 and has one row, counted from the loop itself because the reply
    // gives no count.
    EXPECT_EQ(search->indexes().at(1), ZVIndexElement(0, 1));
    EXPECT_EQ(search->indexes().at(3), ZVIndexElement::empty());
    // A single result brings no special row, so path row 0 is the album itself. The reply named
    // neither artist nor year.
    const Dict album = search->entryForIndexPath({1, 0});
    EXPECT_EQ(album.value("artist").toString(), double_.browse().albumArtist(known));
    EXPECT_TRUE(album.value("year").isNull());  // a year "0" is no year
    EXPECT_EQ(search->rowForIndexPath({0, 0}), -1);
}

// --- Tracks of a multi-disc album --------------------------------------------------------------------------

TEST_F(LibraryModelsTest, TracksByAlbumDiscAndNumberKeepEachTrackAtItsPlaceInTheServersAlbum)
{
    library().generate(60);
    const int albumId = browse().multiDiscAlbum();
    // Fatal, since the album pointer fetched with this id is used without a further check.
    ASSERT_GT(albumId, 0);
    const LibraryDouble::Album* album = library().album(albumId);
    current();
    // All songs of the artist: the server sends them by disc and number across albums.
    auto list = ZVBaseList::withCriterion<ZVTrackList>(Dict{{"artist_id", album->artistId}}, SortFlag::AlbumNumberTitle, recorder_.action(), 50);
    // The artist's other albums are in this list too, so tracks that the server mixes by disc and
    // number have to be gathered by album again.
    ASSERT_TRUE(reaches(*list, ZVBaseList::Complete));
    EXPECT_TRUE(paramsOf(browse().queries("titles").last()).contains("tags:altedi"));
    // The album's section holds its tracks in the order the server loads the album.
    const List server = browseItems("titles", "titles_loop", {QStringLiteral("album_id:%1").arg(albumId), "sort:tracknum", "tags:altedi"});
    // Sections are found by their key, the album's title; -1 remains when none matches and fails
    // the check below.
    int section = -1;
    for (int s = 0; s < list->indexes().size(); ++s) {
        if (list->indexes().at(s).key() == album->title)
            section = s;
    }
    ASSERT_GE(section, 0);
    // Checked before the loop, which takes its row numbers from the server's list. Tracks of
    // another album in this section would show up here.
    ASSERT_EQ(list->indexes().at(section).count(), server.size());
    // The path counts rows within the section, so row 0 is the album's first track wherever the
    // section lies in the whole list.
    for (int row = 0; row < server.size(); ++row)
        EXPECT_EQ(textForm(list->entryForIndexPath({section, row}).value("id")), textForm(server.at(row).toDict().value("id"))) << row;
}

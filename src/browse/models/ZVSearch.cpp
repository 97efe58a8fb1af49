/*
 * Runs a search and lays its results out as one flat list with a section for each category.
 * startLoading sends the search and popList takes the reply; a long search then schedules a titles
 * request, whose reply replaces the track section. newRequest() tells the two replies apart, so
 * startLoading sets it and popList clears it last. Sections hold positions into the flat list, so
 * items and sections must change together.
 */
#include "ZVSearch.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Scheduler.h"
#include "ZVAlbums.h"
#include "ZVCollation.h"
#include "ZVCometdLoader.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <algorithm>

namespace {
const QString kFollowUp = QStringLiteral("searchFollowUp");
const QString kArtist = QStringLiteral("artist");
const QString kYear = QStringLiteral("year");
// The position is the section number, and the name with "s_loop" added is the reply's key: index 1
// reads "albums_loop".
const char* const kCategoryNames[ZVSearch::kCategories] = {"contributor", "album", "genre", "track"};

Dict searchCommand(const QString& term)
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("search")}}, {QStringLiteral("params"), Dict{{QStringLiteral("term"), term}}}};
}
}

std::unique_ptr<ZVSearch> ZVSearch::withTarget(Action action)
{
    std::unique_ptr<ZVSearch> list(new ZVSearch());
    list->setTarget(std::move(action));
    list->setSort(SortFlag::ArtistYearAlbum);
    list->setCompareOptions(Collation::kFollowerOptions);
    list->mutableIndexes().reserve(kCategories);
    list->mutableTrackIndexArray() = QStringList(kCategories, QStringLiteral(" ."));
    list->setNumentries(0);
    // Without a current server the list starts with no loader, and startLoading tries again to
    // make one.
    if (ZVServer* server = ZVServer::currentServer())
        list->setRequestor(std::make_unique<ZVCometdLoader>(server));
    return list;
}

QString ZVSearch::searchCategory(int index)
{
    return index >= 0 && index < kCategories ? QString::fromLatin1(kCategoryNames[index]) : QString();
}

Dict ZVSearch::cmdLoadDict() const { return searchCommand(sCriterion_); }

void ZVSearch::startLoading(const QString& term, bool all)
{
    if (!requestor()) {
        ZVServer* server = ZVServer::currentServer();
        if (!server)
            return;
        setRequestor(std::make_unique<ZVCometdLoader>(server));
    }
    longlist_ = all;
    sCriterion_ = term;
    ZVCometdLoader* loader = requestor();
    // A follow-up left from the previous search would otherwise start the loader a second time,
    // with this search's settings.
    Scheduler::instance().cancel(this, kFollowUp);
    // The term is one value of the command; the loader writes it as a JSON word.
    loader->setJiveCommand(searchCommand(term));
    loader->setStartIncrement(all ? kLongPage : kShortPage, ZVCometdLoader::kOnlyFirstPage);
    loader->setCountKey(QStringLiteral("count"), loopIdentifier());
    loader->setTarget(
        this, [this](const Dict& message, ZVPlayer*) { popCometdList(message); }, [this](const QString& error, QObject*) { popError(error); });
    // Set before the loader starts, so that the reply is taken as a search reply and not as the
    // titles of a long search.
    setNewRequest(true);
    loader->startLoading();
}

void ZVSearch::cancelLoading()
{
    Scheduler::instance().cancel(this, kFollowUp);
    if (requestor())
        requestor()->cancel();
}

void ZVSearch::clearList(bool recordOwner)
{
    // The sections have to go with the items, or they would point at positions no longer held.
    ZVTrackList::clearList(recordOwner);
    mutableIndexes().clear();
}

int32_t ZVSearch::resultSort() const
{
    return AppDelegate::shared().boolAppStateForKey(QStringLiteral("albumsortAlbum")) ? SortFlag::Album : SortFlag::ArtistYearAlbum;
}

void ZVSearch::popList(const Dict& data)
{
    setFailedBefore(false);
    setState(Partial);
    // Only the second reply of a long search comes here; a short search has just the one reply and
    // takes the other branch.
    if (longlist_ && !newRequest()) {
        takeTracksReply(data);
        setState(Complete);
    } else {
        takeSearchReply(data);
        if (longlist_)
            startFollowUp();
        else
            setState(Complete);
    }
    // Cleared only after the branch above has read it; the next reply of a long search then counts
    // as the titles reply.
    setNewRequest(false);
    tellTarget();
}

void ZVSearch::takeSearchReply(const Dict& data)
{
    clearList(false);
    List items = theList();
    int held = 0;
    for (int c = 0; c < kCategories; ++c) {
        const List results = data.value(searchCategory(c) + QStringLiteral("s_loop")).toList();
        if (results.isNull()) {
            // A missing category still takes its place, so that later categories keep their
            // section numbers.
            mutableIndexes().append(ZVIndexElement::empty());
            continue;
        }
        List kept;
        for (const Value& r : results) {
            if (r.isDict())
                kept.append(r);
        }
        // Only albums are completed and sorted here, and completed first because the sort may
        // depend on artist and year. The other categories keep the server's order.
        if (c == 1) {
            completeAlbums(kept);
            setSort(resultSort());
            unthreadedSortList(kept);
        }
        // With 3 contributors, 2 albums, no genres and 4 tracks, the sections start at 0, 3, none
        // and 5.
        mutableIndexes().append(ZVIndexElement(held, kept.size()));
        items.items().insert(items.items().end(), kept.begin(), kept.end());
        held += kept.size();
    }
    // A reply without "count" still shows what it holds.
    setNumentries(int(std::clamp<int64_t>(intForKey(data, QStringLiteral("count")), held, INT32_MAX)));
}

// Fills in missing artists and years from the albums master. The changes reach the caller's list
// only because the Dict taken from each entry shares its data; without a master the albums stay as
// they came.
void ZVSearch::completeAlbums(const List& albums)
{
    const ZVAlbums* master = ZVAlbums::masterList();
    if (!master)
        return;
    for (const Value& v : albums) {
        Dict album = v.toDict();
        const Value id = album.value(QStringLiteral("album_id"));
        if (id.isNull())
            continue;
        Dict known = Dict::null();
        bool looked = false;
        // The master is searched at most once per album, and only when artist or year is missing;
        // a miss is remembered as well.
        const auto lookUp = [&] {
            if (!looked)
                known = master->entryForID(id);
            looked = true;
            return known;
        };
        // An artist that is not text is replaced by the master's value, or removed when the master
        // has none.
        if (!album.value(kArtist).isString()) {
            const Dict entry = lookUp();
            const Value artist = entry.isNull() ? Value() : entry.value(kArtist);
            if (artist.isNull())
                album.remove(kArtist);
            else
                album.insert(kArtist, artist);
        }
        if (album.value(kYear).isNull()) {
            const Dict entry = lookUp();
            const Value year = entry.isNull() ? Value() : entry.value(kYear);
            // A year "0" is no year.
            if (!year.isNull() && textForm(year) != QLatin1String("0"))
                album.insert(kYear, year);
        }
    }
}

// Sets the loader up for the titles request at once but starts it only after the delay, so nothing
// else may reconfigure the loader in between without cancelling this.
void ZVSearch::startFollowUp()
{
    ZVCometdLoader* loader = requestor();
    if (!loader)
        return;
    loader->setJiveCommand(Dict{{QStringLiteral("cmd"), List{QStringLiteral("titles")}},
                                {QStringLiteral("params"), Dict{{QStringLiteral("sort"), QStringLiteral("title")},
                                                                {QStringLiteral("tags"), QStringLiteral("altes")},
                                                                {QStringLiteral("search"), sCriterion_}}}});
    loader->setStartIncrement(kFollowUpPage, ZVCometdLoader::kOnlyFirstPage);
    loader->setCountKey(QStringLiteral("count"), QStringLiteral("titles_loop"));
    Scheduler::instance().cancel(this, kFollowUp);
    Scheduler::instance().after(this, kFollowUp, kFollowUpDelay, [this] {
        // Fetched again because the loader may have been replaced or dropped during the delay.
        if (ZVCometdLoader* l = requestor())
            l->startLoading();
    });
}

void ZVSearch::takeTracksReply(const Dict& data)
{
    List tracks;
    for (const Value& t : data.value(QStringLiteral("titles_loop")).toList()) {
        if (t.isDict())
            tracks.append(t);
    }
    // The same setting as in resultSort, but tracks go by Title where albums go by Album.
    setSort(AppDelegate::shared().boolAppStateForKey(QStringLiteral("albumsortAlbum")) ? SortFlag::Title : SortFlag::ArtistYearAlbum);
    unthreadedSortList(tracks);

    QList<ZVIndexElement>& sections = mutableIndexes();
    List items = theList();
    std::vector<Value>& held = items.items();
    // Makes the index below valid even if the sections were cleared; added ones are empty and
    // start at the end of the held items.
    while (sections.size() <= kTrackSection)
        sections.append(ZVIndexElement(int(held.size()), 0));
    ZVIndexElement& section = sections[kTrackSection];
    const int first = section.first();
    if (first >= 0 && first < int(held.size())) {
        // With 9 items held and a track section of 4 from position 5, positions 5 to 8 go and 30
        // titles take their place, leaving 35. Other sections are not shifted, so the track
        // section has to be the last one.
        const int end = std::min<int>(int(held.size()), first + std::max(section.count(), 0));
        held.erase(held.begin() + first, held.begin() + end);
        held.insert(held.begin() + first, tracks.begin(), tracks.end());
    } else {
        // A track section without a usable start gets its tracks at the end of the list.
        section.setFirst(int(held.size()));
        held.insert(held.end(), tracks.begin(), tracks.end());
    }
    section.setCount(tracks.size());
    // The total never shrinks here: a search count of 120 stays 120 with 35 items held.
    setNumentries(std::max<int>(numentries(), int(held.size())));
}

// Maps a section and row to a position in the flat list, or -1 when no held item stands there.
int ZVSearch::rowForIndexPath(const ZVListPath& path, bool offset) const
{
    if (numentries() <= 0 || count() == 0 || path.section < 0 || path.section >= indexes().size())
        return -1;
    const ZVIndexElement& e = indexes()[path.section];
    // With offset, row 0 of a section is no item: in a section of 2 from position 3, row 0 gives
    // -1 and row 2 gives 4.
    const int inSection = path.row - (offset ? 1 : 0);
    if (e.first() < 0 || inSection < 0 || inSection >= e.count())
        return -1;
    const int row = e.first() + inSection;
    // The section's bounds may reach past the items held, so the result is checked against them as
    // well.
    return row < count() ? row : -1;
}

/*
 * Asks the server for titles and cuts the loaded items into runs, taking sections, index titles
 * and letter index from one result so that they match.
 */
#include "ZVTrackList.h"

#include "ZVCometdLoader.h"
#include "ZVSections.h"

ZVTrackList::ZVTrackList()
{
    mutableTrackIndexArray().reserve(25);
    metaIndex_.reserve(25);
}

Dict ZVTrackList::cmdLoadDict() const { return sortedQuery(QStringLiteral("titles"), QStringLiteral("altedi")); }

void ZVTrackList::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 300); }

std::optional<QList<ZVIndexElement>> ZVTrackList::metaIndex() const
{
    // With nine runs or fewer the letter index is empty, and callers get none instead of an empty
    // list.
    if (metaIndex_.isEmpty())
        return std::nullopt;
    return metaIndex_;
}

void ZVTrackList::indexMake()
{
    Sections::Runs runs = Sections::runs(theList(), indexKey(), ignoredarticles(), compareOptions());
    mutableIndexes() = std::move(runs.sections);
    mutableTrackIndexArray() = std::move(runs.titles);
    metaIndex_ = std::move(runs.meta);
}

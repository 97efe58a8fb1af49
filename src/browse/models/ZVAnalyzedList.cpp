/*
 * Lets a request's first page settle the sort, on which the later cut into letters or chunks
 * depends.
 */
#include "ZVAnalyzedList.h"

#include "ZVSections.h"
#include "ZVSortFlags.h"

void ZVAnalyzedList::popList(const Dict& data)
{
    // The base's popList clears this flag.
    if (newRequest())
        analyzeList(data);
    ZVTrackList::popList(data);
}

void ZVAnalyzedList::indexMake()
{
    if (sort() != SortFlag::Unsorted) {
        mutableTrackIndexArray() = Sections::alphabeticTitles();
        ZVBaseList::indexMake();
        return;
    }
    Sections::chunked(count(), mutableIndexes(), mutableTrackIndexArray());
}

/*
 * Asks for a folder's entries and chooses the list's sort from the entry types found in the page
 * given to analyzeList.
 */
#include "ZVMusicFolder.h"

#include "DictionaryZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

Dict ZVMusicFolder::cmdLoadDict() const
{
    return Dict{{QStringLiteral("cmd"), List{QStringLiteral("musicfolder")}}, {QStringLiteral("params"), Dict{{QStringLiteral("tags"), QStringLiteral("s")}}}};
}

void ZVMusicFolder::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 500); }

void ZVMusicFolder::analyzeList(const Dict& data)
{
    // Reset first, so an empty or missing page leaves both flags false and the sort at FileName.
    hasImages_ = false;
    hasSubfolders_ = false;
    setSort(SortFlag::FileName);
    const List items = data.value(loopIdentifier()).toList();
    if (items.isNull() || items.isEmpty())
        return;
    for (const Value& v : items) {
        const QString type = stringForKey(v.toDict(), QStringLiteral("type"));
        if (type == QLatin1String("track"))
            hasImages_ = true;
        else if (type == QLatin1String("folder") || type == QLatin1String("playlist"))
            hasSubfolders_ = true;
        if (hasImages_ && hasSubfolders_)
            break;
    }
    // One folder or playlist among many tracks is enough for FileName; a page with neither becomes
    // Unsorted.
    setSort(hasSubfolders_ ? SortFlag::FileName : SortFlag::Unsorted);
}

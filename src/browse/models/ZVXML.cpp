/*
 * Sends a plug-in's item query as soon as the list is made, then reads a page of the reply to
 * decide how the list is shown. The command, criterion and search text are stored first and turned
 * into the request by cmdLoadDict. analyzeList later sets the sort and the two display flags from
 * the items it is given.
 */
#include "ZVXML.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "ZVCollation.h"
#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

#include <algorithm>

namespace {
const QString kName = QStringLiteral("name");
const QString kTitle = QStringLiteral("title");
const QString kType = QStringLiteral("type");
const QString kImage = QStringLiteral("image");
const QString kSearch = QStringLiteral("search");

// The first character, a surrogate pair whole; empty stays empty.
QString firstCharacter(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Half a surrogate pair is no character and could not be collated sensibly, so both units are
    // taken.
    return text.left(text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1);
}
}

std::unique_ptr<ZVXML> ZVXML::withCommand(const QString& cmd, const Dict& criterion, int32_t sort, const QString& search, Action action,
                                          int capacity)
{
    std::unique_ptr<ZVXML> list(new ZVXML());
    list->initWithCommand(cmd, criterion, sort, search, std::move(action), capacity);
    return list;
}

void ZVXML::initWithCommand(const QString& cmd, const Dict& criterion, int32_t sort, const QString& search, Action action, int capacity)
{
    setNumentries(-1);
    setTarget(std::move(action));
    setSort(sort);
    cmd_ = cmd;
    setCriterion(criterion);
    search_ = search;
    setCompareOptions(kCompareOptions);
    mutableIndexes().clear();
    mutableTrackIndexArray().clear();
    List items = theList();
    items.reserve(std::clamp(capacity, 0, 10000));
    // The query is built from cmd_, search_ and the criterion, so these must be set before this
    // line. Loading starts last, when the request is in place.
    setRequestor(makeLoader(cmdLoadDict()));
    setNewRequest(true);
    requestor()->startLoading();
}

Dict ZVXML::cmdLoadDict() const
{
    Dict params;
    // Only a null text is left out; an empty one that is not null is still sent.
    if (!search_.isNull())
        params.insert(kSearch, search_);
    const Dict criterion = this->criterion();
    if (!criterion.isNull()) {
        for (const auto& [key, value] : criterion.entries())
            params.insert(key, value);
    }
    return Dict{{QStringLiteral("cmd"), List{cmd_, QStringLiteral("items")}}, {QStringLiteral("params"), params}};
}

void ZVXML::analyzeList(const Dict& data)
{
    // Reset before the items are looked at, so an empty page leaves both flags false and the sort
    // at Name.
    isMenuStyle_ = false;
    hasImages_ = false;
    setSort(SortFlag::Name);
    const List items = data.value(loopIdentifier()).toList();
    if (items.isNull() || items.isEmpty())
        return;
    const Dict first = items.at(0).toDict();
    // The first item alone picks the key: "name", else "title", else the server's order.
    if (nonNullObjextForKey(first, kName).isNull())
        setSort(nonNullObjextForKey(first, kTitle).isNull() ? SortFlag::Unsorted : SortFlag::TitleServerOrder);
    const QString key = indexKey();
    QString previous;
    int unnamed = 0;
    for (const Value& v : items) {
        const Dict item = v.toDict();
        if (item.isNull())
            continue;
        // Only first characters are compared, so "Beta" before "Bach" passes, while "Bach" before
        // "Abba" makes the list Unsorted. After that the letter check stops, but the loop goes on
        // for the type and image flags.
        if (sort() != SortFlag::Unsorted) {
            const Value value = nonNullObjextForKey(item, key);
            if (!value.isNull()) {
                const QString letter = firstCharacter(textForm(value));
                // A step back in the letters: the server has its own order.
                if (Collation::compare(previous, letter, compareOptions()) > 0)
                    setSort(SortFlag::Unsorted);
                else
                    previous = letter;
            }
        }
        if (stringForKey(item, kType) == QLatin1String("text"))
            isMenuStyle_ = true;
        if (!nonNullObjextForKey(item, kImage).isNull())
            hasImages_ = true;
        if (nonNullObjextForKey(item, kName).isNull() && nonNullObjextForKey(item, kTitle).isNull())
            ++unnamed;
    }
    if (unnamed)
        Log::line(QStringLiteral("%1 items of \"%2 items\" have no name").arg(unnamed).arg(cmd_));
}

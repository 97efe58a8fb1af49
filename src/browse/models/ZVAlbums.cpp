/*
 * Keeps the albums master's items ordered by id and halves that order to look an album up. When
 * the master confirms its items the class side rebuilds the sorted copy and then tells the cover
 * service; entryForID reads the copy, and clearing or releasing the master drops it. Sorting and
 * searching share one comparison and must go on doing so, or the search would miss items.
 */
#include "ZVAlbums.h"

#include "DictionaryZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVSortFlags.h"

#include <algorithm>

namespace {
const QString kId = QStringLiteral("id");

int sign(int64_t c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digit runs by value, everything else by code unit.
int naturalCompare(QStringView a, QStringView b)
{
    // Two cursors walk the texts, and where both stand on a digit the whole runs are compared. So
    // "a9" comes before "a10", which plain code unit order would put the other way round.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            QStringView x = a.mid(i, ie - i), y = b.mid(j, je - j);
            // Leading zeros go but one digit stays: "007" equals "7", and "000" becomes "0".
            // Without zeros the longer run is the larger number and equal lengths compare as text,
            // so a long run cannot overflow an integer.
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return sign(c);
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one text is used up here. The one with characters left is the greater, so "a" sorts
    // before "a1".
    return sign(int64_t(a.size() - i) - int64_t(b.size() - j));
}

Value idOf(const Value& item)
{
    const Dict d = item.toDict();
    return d.isNull() ? Value() : d.value(kId);
}

// An id read once for sorting: numbers by value, anything else by its text form.
struct SortId {
    bool number = false;
    bool whole = false;  // a number without fraction: compared as an integer
    int64_t integer = 0;
    double real = 0;
    QString text;
};

// withText: the text form is read too (a number needs it only against a text).
SortId sortIdOf(const Value& id, bool withText)
{
    SortId s;
    if (id.isNumber()) {
        s.number = true;
        s.whole = !id.isDouble();
        s.integer = id.toInt();
        s.real = id.toDouble();
    }
    if (withText || !s.number)
        s.text = textForm(id);
    return s;
}

int compareSortIds(const SortId& a, const SortId& b)
{
    if (a.number && b.number) {
        // Whole numbers are compared as integers because a double loses digits above 2^53:
        // 9007199254740992 and 9007199254740993 would come out equal.
        if (a.whole && b.whole)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        return a.real < b.real ? -1 : a.real > b.real ? 1 : 0;
    }
    return naturalCompare(a.text, b.text);
}

// The items ascending by id as numericCompare orders them; equal ids keep their order.
List byId(const List& items)
{
    const int n = items.size();
    std::vector<Value> ids;
    ids.reserve(size_t(n));
    for (const Value& item : items)
        ids.push_back(idOf(item));
    // A number is compared with a text through its text form, so a single id that is no number
    // makes the number keys carry their texts too.
    const bool allNumbers = std::all_of(ids.begin(), ids.end(), [](const Value& id) { return id.isNumber(); });
    std::vector<std::pair<SortId, int>> keys;
    keys.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        keys.emplace_back(sortIdOf(ids[size_t(i)], !allNumbers), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return compareSortIds(a.first, b.first) < 0; });
    List sorted;
    std::vector<Value>& out = sorted.items();
    out.reserve(size_t(n));
    for (const auto& key : keys)
        out.push_back(items.items()[size_t(key.second)]);
    return sorted;
}
}

// --- The class side ----------------------------------------------------------------------------

ZVAlbumsClass::ZVAlbumsClass() : ZVListClass(QStringLiteral("ZVCacheAlbums")) {}

void ZVAlbumsClass::announceListComplete(ZVBaseList* master)
{
    if (!master)
        return;
    // The copy comes before the call to the covers, since albumsMasterReady promises that it is
    // fresh.
    idSorted_ = byId(master->theList());
    if (covers_)
        covers_->albumsMasterReady(*static_cast<ZVAlbums*>(master));
}

void ZVAlbumsClass::releaseMaster()
{
    ZVListClass::releaseMaster();
    // The next master's lookups must not find this one's items.
    idSorted_.reset();
    if (covers_)
        covers_->albumsMasterReleased();
}

void ZVAlbumsClass::resetForTests()
{
    ZVListClass::resetForTests();
    idSorted_.reset();
    covers_ = nullptr;
}

// --- Albums ---------------------------------------------------------------------------------------

ZVAlbumsClass& ZVAlbums::classSide()
{
    static auto* side = new ZVAlbumsClass();
    return *side;
}

ZVAlbums* ZVAlbums::masterList() { return static_cast<ZVAlbums*>(classSide().masterList()); }

ZVAlbums* ZVAlbums::albumsMaster()
{
    ZVAlbumsClass& side = classSide();
    if (ZVAlbums* master = masterList())
        return master;
    // The class hears first when the master confirms its items: the id-sorted copy is made before anyone looks.
    side.registerMasterNotifier(&side, ListEvent::ListComplete);
    return createMaster<ZVAlbums>(side, kCacheBit, SortFlag::Album, 750);
}

// Only the master answers for the cache; other album lists give 0, which matches no invalid bit of
// the server.
uint32_t ZVAlbums::cacheInfo() const { return classSide().isMaster(this) ? kCacheBit : 0; }

Dict ZVAlbums::cmdLoadDict() const { return sortedQuery(QStringLiteral("albums"), QStringLiteral("ljywags")); }

void ZVAlbums::setIncrements(ZVCometdLoader& loader) const { loader.setStartIncrement(100, 100); }

int ZVAlbums::numericCompare(const Value& a, const Value& b)
{
    const bool withText = !(a.isNumber() && b.isNumber());
    return compareSortIds(sortIdOf(a, withText), sortIdOf(b, withText));
}

Dict ZVAlbums::entryForID(const Value& id) const
{
    const ZVAlbumsClass& side = classSide();
    if (!side.isMaster(this) || !side.idSortedCopy())
        return ZVBaseList::entryForID(id);
    const List& sorted = *side.idSortedCopy();
    // An id below the first or above the last is answered without a search. The empty test must
    // stay in front, as at(0) needs an item.
    if (sorted.isEmpty() || numericCompare(id, idOf(sorted.at(0))) < 0 || numericCompare(id, idOf(sorted.at(sorted.size() - 1))) > 0)
        return Dict::null();
    int lo = 0, hi = sorted.size() - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = numericCompare(id, idOf(sorted.at(mid)));
        if (c < 0)
            hi = mid - 1;
        else if (c > 0)
            lo = mid + 1;
        else
            return sorted.at(mid).toDict();
    }
    return Dict::null();
}

void ZVAlbums::clearList(bool recordOwner)
{
    ZVAlbumsClass& side = classSide();
    // A list that is not the master normally empties only itself, and the sorted copy stays. With
    // recordOwner the cache has changed hands, so the copy goes whichever list was cleared.
    const bool wholeReset = recordOwner || side.isMaster(this);
    ZVBaseList::clearList(recordOwner);
    if (wholeReset)
        side.dropIdSortedCopy();
    if (ZVAlbumsCovers* covers = side.covers())
        covers->albumsCleared(wholeReset);
}

/*
 * Splits a list sort into a step that reads the items and a step that compares them.
 * ZVSortInput::of copies key texts and identities out of the items, and ListSort::sort works from
 * that input alone: it prepares the missing rows, orders positions and hands the rows back for the
 * next call. ListSort::apply turns the positions into a list, so it needs the same items in the
 * same sequence that of() was given. compareListEntries follows the same key rules for two items
 * without prepared rows.
 */
#include "ZVListSort.h"

#include "DictionaryZorvo.h"
#include "ZVCollation.h"
#include "ZVListText.h"

#include <algorithm>
#include <cstring>

namespace {
const QString kTrackNumber = QStringLiteral("tracknum");
const QString kDisc = QStringLiteral("disc");

// Track and disc numbers compare by value.
bool isNumberKey(const QString& key) { return key == kTrackNumber || key == kDisc; }

struct Cancelled {};

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    // Only the common length is compared, so the shorter array must lose ties below: "ab" sorts
    // before "abc".
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::shared_ptr<const ZVSortRow> prepare(const ZVSortInput& input, const QStringList& texts, const void* item)
{
    auto row = std::make_shared<ZVSortRow>();
    row->item = item;
    row->fields.resize(size_t(input.keys.size()));
    for (qsizetype k = 0; k < input.keys.size(); ++k) {
        ZVSortRow::Field& f = row->fields[size_t(k)];
        const QString stripped = ListText::stripArticles(k < texts.size() ? texts[k] : QString(), input.articles);
        // A number key fills only the number; order and text stay empty, so the comparison must
        // pick its branch by the same key test.
        if (isNumberKey(input.keys[k])) {
            f.number = leadingInteger(stripped);
            continue;
        }
        f.order = Collation::sortKey(stripped, input.options);
        f.text = stripped;
    }
    return row;
}
}

ZVSortInput ZVSortInput::of(const List& items, const QStringList& keys, const QStringList& articles, uint32_t options, const ZVSortRows& known)
{
    ZVSortInput input;
    input.keys = keys;
    input.articles = articles;
    input.options = options;
    const int n = items.size();
    input.rows.resize(size_t(n));
    input.texts.resize(size_t(n));
    input.identities.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        input.identities[size_t(i)] = items.items()[size_t(i)].identity();
    // Known rows count while they stand at the place of the very item they were made for.
    int prefix = 0;
    // Reuse ends at the first mismatch: with rows for A, B, C and items A, B, X, C, only A and B
    // keep theirs. Only identity is checked here, so the caller must pass rows made with the same
    // keys, articles and options.
    while (prefix < n && size_t(prefix) < known.size() && known[size_t(prefix)] &&
           known[size_t(prefix)]->item == input.identities[size_t(prefix)]) {
        input.rows[size_t(prefix)] = known[size_t(prefix)];
        ++prefix;
    }
    input.sortedPrefix = prefix;
    for (int i = prefix; i < n; ++i) {
        const Dict item = items.at(i).toDict();
        QStringList& texts = input.texts[size_t(i)];
        texts.reserve(keys.size());
        for (const QString& key : keys)
            texts.append(ListText::keyText(item, key));
    }
    return input;
}

namespace ListSort {

std::optional<ZVSortResult> sort(const ZVSortInput& input, const std::atomic<bool>* cancelled)
{
    const int n = input.itemCount();
    // Relaxed order is enough because the flag publishes no other data. A null pointer means the
    // sort can't be cancelled.
    const auto stop = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    const bool literalTie = input.options & Collation::ForcedOrdering;
    std::vector<bool> isNumber;
    for (const QString& key : input.keys)
        isNumber.push_back(isNumberKey(key));

    ZVSortRows rows = input.rows;
    for (int i = 0; i < n; ++i) {
        if (rows[size_t(i)])
            continue;
        // Preparing is costly, so the flag is polled here only at positions 0, 64, 128 and so on,
        // and only where a row is missing.
        if ((i & 63) == 0 && stop())
            return std::nullopt;
        rows[size_t(i)] = prepare(input, input.texts[size_t(i)], input.identities[size_t(i)]);
    }
    // The standard algorithms offer no way to stop from inside a comparison, so an exception
    // carries the cancellation out to the catch below.
    const auto less = [&](int a, int b) {
        // A cancelled sort must not go on comparing: it is abandoned whole.
        if (stop())
            throw Cancelled();
        const ZVSortRow& x = *rows[size_t(a)];
        const ZVSortRow& y = *rows[size_t(b)];
        for (size_t k = 0; k < x.fields.size(); ++k) {
            int c = 0;
            if (isNumber[k]) {
                c = x.fields[k].number < y.fields[k].number ? -1 : x.fields[k].number > y.fields[k].number ? 1 : 0;
            } else {
                c = compareBytes(x.fields[k].order, y.fields[k].order);
                if (c == 0 && literalTie)
                    c = Collation::literalCompare(x.fields[k].text, y.fields[k].text);
            }
            if (c != 0)
                return c < 0;
        }
        // Equal on every key means neither goes first, which lets the stable sort and merge keep
        // the items' existing order.
        return false;
    };
    ZVSortResult result;
    result.order.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        result.order[size_t(i)] = i;
    try {
        // The known order stays; the new items are sorted and merged into it.
        const auto middle = result.order.begin() + std::min(input.sortedPrefix, n);
        // With a sorted prefix of 3 among 5 items, positions 3 and 4 are sorted, then merged with
        // 0, 1, 2. On a tie the merge takes the known item first, as a full stable sort would.
        std::stable_sort(middle, result.order.end(), less);
        std::inplace_merge(result.order.begin(), middle, result.order.end(), less);
    } catch (const Cancelled&) {
        return std::nullopt;
    }
    result.rows.reserve(size_t(n));
    // Rows follow the sorted order, so they serve as known rows only once the items have been put
    // into that order too.
    for (const int i : result.order)
        result.rows.push_back(rows[size_t(i)]);
    return result;
}

List apply(const List& items, const std::vector<int>& order)
{
    List out;
    out.reserve(int(order.size()));
    for (const int i : order)
        out.append(items.at(i));
    return out;
}

int compareListEntries(const Dict& a, const Dict& b, const QStringList& keys, const QStringList& articles, uint32_t options)
{
    // The first key that differs decides; later keys are not even read.
    for (const QString& key : keys) {
        const QString x = ListText::stripArticles(ListText::keyText(a, key), articles);
        const QString y = ListText::stripArticles(ListText::keyText(b, key), articles);
        int c = 0;
        if (isNumberKey(key)) {
            const int64_t p = leadingInteger(x), q = leadingInteger(y);
            c = p < q ? -1 : p > q ? 1 : 0;
        } else {
            c = Collation::compare(x, y, options);
        }
        if (c != 0)
            return c;
    }
    return 0;
}

}

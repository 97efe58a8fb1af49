// ZVListSort: the local sort of a list's items by its sort keys, with the
// ignored articles skipped and texts compared under the list's options; a
// track or disc number compares as a number. It reads only the texts it is given, so
// it can run on a sort thread while the items stay on the main thread.
//
// Each item's keys are prepared once (articles stripped, collation keys made)
// and handed back with the result, so that the next sort of a growing list
// prepares only the new items and merges them into the order already known.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// One item's keys, ready to compare.
struct ZVSortRow {
    struct Field {
        QString text;      // articles stripped (the literal tie-break)
        QByteArray order;  // collation key
        int64_t number = 0;  // track numbers
    };
    const void* item = nullptr;  // the item it was made for (its identity)
    std::vector<Field> fields;
};
using ZVSortRows = std::vector<std::shared_ptr<const ZVSortRow>>;

struct ZVSortInput {
    QStringList keys;  // compared in this order
    QStringList articles;
    uint32_t options = 0;
    // rows[i]: item i's prepared keys, or none; the first sortedPrefix rows are known and in order.
    ZVSortRows rows;
    int sortedPrefix = 0;
    // texts[i]: the texts of item i's keys (as ListText::keyText reads them) where rows[i] is none.
    std::vector<QStringList> texts;
    // identities[i]: the item's identity, kept with its row.
    std::vector<const void*> identities;

    // Reads the texts of the items that have no row yet, on the items' own thread.
    static ZVSortInput of(const List& items, const QStringList& keys, const QStringList& articles, uint32_t options,
                          const ZVSortRows& known = {});
    int itemCount() const { return int(rows.size()); }
};

struct ZVSortResult {
    std::vector<int> order;  // the items' positions in sorted order
    ZVSortRows rows;         // their rows, in that order
};

namespace ListSort {
// The sorted order; equal items keep their order. None when cancelled
// meanwhile: a cancelled sort stops at once and gives nothing.
std::optional<ZVSortResult> sort(const ZVSortInput& input, const std::atomic<bool>* cancelled = nullptr);
// The items in the order's sequence.
List apply(const List& items, const std::vector<int>& order);
// Two items as the sort compares them (-1, 0, 1).
int compareListEntries(const Dict& a, const Dict& b, const QStringList& keys, const QStringList& articles, uint32_t options);
}

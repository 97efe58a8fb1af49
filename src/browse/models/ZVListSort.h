// ZVListSort: the local sort of a list's items by its sort keys, with the
// ignored articles skipped and texts compared under the list's options; a
// track or disc number compares as a number. It reads only the texts it is given, so
// it can run on a sort thread while the items stay on the main thread.
#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

struct ZVSortInput {
    QStringList keys;  // compared in this order
    QStringList articles;
    uint32_t options = 0;
    // texts[k][i]: the text of key k of item i, as ListText::keyText reads it.
    std::vector<std::vector<QString>> texts;

    // The texts of the items' keys, read on the items' own thread.
    static ZVSortInput of(const List& items, const QStringList& keys, const QStringList& articles, uint32_t options);
    int itemCount() const { return texts.empty() ? 0 : int(texts.front().size()); }
};

namespace ListSort {
// The items' positions in sorted order; equal items keep their order. None
// when cancelled meanwhile: a cancelled sort stops at once and gives nothing.
std::optional<std::vector<int>> permutation(const ZVSortInput& input, const std::atomic<bool>* cancelled = nullptr);
// The items in the permutation's order.
List apply(const List& items, const std::vector<int>& order);
// Two items as the sort compares them (-1, 0, 1).
int compareListEntries(const Dict& a, const Dict& b, const QStringList& keys, const QStringList& articles, uint32_t options);
}

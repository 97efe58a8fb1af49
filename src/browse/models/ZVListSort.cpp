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

// One key of one item, ready to compare.
struct Prepared {
    QString text;      // articles stripped
    QByteArray order;  // collation key
    int64_t number = 0;
};

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareTexts(const QString& a, const QString& b, bool isNumber, uint32_t options)
{
    if (isNumber) {
        const int64_t x = leadingInteger(a), y = leadingInteger(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return Collation::compare(a, b, options);
}
}

ZVSortInput ZVSortInput::of(const List& items, const QStringList& keys, const QStringList& articles, uint32_t options)
{
    ZVSortInput input;
    input.keys = keys;
    input.articles = articles;
    input.options = options;
    input.texts.resize(size_t(keys.size()));
    for (qsizetype k = 0; k < keys.size(); ++k) {
        auto& column = input.texts[size_t(k)];
        column.reserve(size_t(items.size()));
        for (const Value& item : items)
            column.push_back(ListText::keyText(item.toDict(), keys[k]));
    }
    return input;
}

namespace ListSort {

std::optional<std::vector<int>> permutation(const ZVSortInput& input, const std::atomic<bool>* cancelled)
{
    const int n = input.itemCount();
    const auto stop = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    const bool literalTie = input.options & Collation::ForcedOrdering;
    std::vector<std::vector<Prepared>> prepared(input.texts.size());
    for (size_t k = 0; k < input.texts.size(); ++k) {
        const bool isNumber = isNumberKey(input.keys[qsizetype(k)]);
        prepared[k].resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            if ((i & 255) == 0 && stop())
                return std::nullopt;
            Prepared& p = prepared[k][size_t(i)];
            const QString& raw = input.texts[k][size_t(i)];
            if (isNumber) {
                p.number = leadingInteger(ListText::stripArticles(raw, input.articles));
                continue;
            }
            p.text = ListText::stripArticles(raw, input.articles);
            p.order = Collation::sortKey(p.text, input.options);
        }
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    const auto less = [&](int a, int b) {
        // A cancelled sort must not go on comparing: it is abandoned whole.
        if (stop())
            throw Cancelled();
        for (size_t k = 0; k < prepared.size(); ++k) {
            const Prepared& x = prepared[k][size_t(a)];
            const Prepared& y = prepared[k][size_t(b)];
            int c = 0;
            if (isNumberKey(input.keys[qsizetype(k)])) {
                c = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
            } else {
                c = compareBytes(x.order, y.order);
                if (c == 0 && literalTie)
                    c = Collation::literalCompare(x.text, y.text);
            }
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    try {
        std::stable_sort(order.begin(), order.end(), less);
    } catch (const Cancelled&) {
        return std::nullopt;
    }
    return order;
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
    for (const QString& key : keys) {
        const QString x = ListText::stripArticles(ListText::keyText(a, key), articles);
        const QString y = ListText::stripArticles(ListText::keyText(b, key), articles);
        const int c = compareTexts(x, y, isNumberKey(key), options);
        if (c != 0)
            return c;
    }
    return 0;
}

}

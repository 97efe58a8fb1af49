// ZVLetterCache: what a list learnt of its items' letters (their positions
// among "#", "A" ... "Z"), kept while the way of sectioning stays, so that
// cutting the sections again after a page or a sort looks only at the items
// it has not seen. An item is known by its identity; the cache holds every
// item it knows, so that no other item can take an identity it has seen.
#pragma once

#include "Value.h"
#include "ZVSections.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class ZVLetterCache {
public:
    // Each item's letter position (Sections::letterPosition) by the key, the
    // articles and the options; what was known for another way is forgotten first.
    const std::vector<int>& letters(const List& items, const QString& key, const QStringList& articles, uint32_t options);
    void clear();

private:
    int letterOf(const Value& item, const QString& key);
    // Every known item by identity, those of this pass so far included.
    void index(const std::vector<const void*>& items, const std::vector<int>& letters, size_t done);

    QString way_;
    std::optional<Sections::LetterFinder> finder_;
    std::vector<Value> kept_;
    // The order last asked about and its letters: an item still at its place is known at once.
    std::vector<const void*> lastItems_;
    std::vector<int> lastLetters_;
    std::vector<const void*> nextItems_;
    std::vector<int> nextLetters_;
    // Every item known by identity; made only once the items move.
    QHash<const void*, int> byItem_;
    bool indexed_ = false;
};

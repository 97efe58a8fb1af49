/*
 * Finds a letter position for each item, trying the cheapest source first: the same item at the
 * same place in the last call, then a hash by identity, then the finder. Results go into a spare
 * pair of buffers that is swapped in at the end, so the returned reference shows these letters
 * only until the next call of letters() or clear().
 */
#include "ZVLetterCache.h"

#include "ZVListText.h"

#include <algorithm>

const std::vector<int>& ZVLetterCache::letters(const List& items, const QString& key, const QStringList& articles, uint32_t options)
{
    const QString way = ListText::wayOf({key}, articles, options);
    // An empty finder forces the set-up even if the two texts match, since letterOf needs one.
    if (!finder_ || way != way_) {
        clear();
        way_ = way;
        finder_.emplace(articles, options);
    }
    const std::vector<Value>& all = items.items();
    const size_t n = all.size();
    // Every place is written below: the buffers of the pass before serve again.
    std::vector<const void*>& ids = nextItems_;
    std::vector<int>& letters = nextLetters_;
    ids.resize(n);
    letters.resize(n);
    if (kept_.empty())
        kept_.reserve(n);
    for (size_t p = 0; p < n; ++p) {
        const void* id = all[p].identity();
        ids[p] = id;
        if (id && p < lastItems_.size() && lastItems_[p] == id) {
            letters[p] = lastLetters_[p];
            continue;
        }
        // A new item past the end of the last list gets here too, so the first miss by place after
        // the first call builds the hash.
        if (id && !lastItems_.empty()) {
            // The items moved (or came anew): what is known is found by identity.
            if (!indexed_)
                index(ids, letters, p);
            const auto known = byItem_.constFind(id);
            if (known != byItem_.constEnd()) {
                letters[p] = *known;
                continue;
            }
        }
        letters[p] = letterOf(all[p], key);
        // An item without an identity cannot be recognised again: its letter is worked out on each
        // call.
        if (!id)
            continue;
        kept_.push_back(all[p]);
        if (indexed_)
            byItem_.insert(id, letters[p]);
    }
    lastItems_.swap(ids);
    lastLetters_.swap(letters);
    return lastLetters_;
}

void ZVLetterCache::clear()
{
    way_.clear();
    finder_.reset();
    // Identities are bare pointers, so the items held and the tables that name them are emptied
    // together; a freed address could return as another item.
    kept_.clear();
    lastItems_.clear();
    lastLetters_.clear();
    nextItems_.clear();
    nextLetters_.clear();
    byItem_.clear();
    indexed_ = false;
}

int ZVLetterCache::letterOf(const Value& item, const QString& key)
{
    const QString* text = Sections::sectionTextOf(item.toDict(), key);
    // An item without section text is passed as an empty view, so the finder places it as well.
    return finder_->letterOf(text ? QStringView(*text) : QStringView());
}

void ZVLetterCache::index(const std::vector<const void*>& items, const std::vector<int>& letters, size_t done)
{
    byItem_.reserve(qsizetype(std::max(lastItems_.size(), items.size())));
    for (size_t i = 0; i < lastItems_.size(); ++i) {
        if (lastItems_[i])
            byItem_.insert(lastItems_[i], lastLetters_[i]);
    }
    for (size_t i = 0; i < done; ++i) {
        if (items[i])
            byItem_.insert(items[i], letters[i]);
    }
    indexed_ = true;
}

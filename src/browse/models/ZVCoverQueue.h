// ZVCoverQueue: the cover requests waiting for a loader, front first. New
// requests go to the front, so the covers asked for last are served first.
#pragma once

#include "ZVArtworkStack.h"

#include <QHash>

#include <deque>
#include <optional>

class ZVCoverQueue {
public:
    void pushFront(const ZVArtworkStack& request);
    void pushBack(const ZVArtworkStack& request);
    std::optional<ZVArtworkStack> takeFront();

    // The position of the first request with the key, counted from 0; -1 when none is queued.
    int indexOf(const ZVCoverKey& key) const;
    void moveToFront(int index);

    int size() const { return int(requests_.size()); }
    bool isEmpty() const { return requests_.empty(); }
    const ZVArtworkStack& at(int index) const { return requests_.at(size_t(index)); }
    void clear();

private:
    void forget(const ZVCoverKey& key);

    std::deque<ZVArtworkStack> requests_;
    QHash<ZVCoverKey, int> queued_;  // how many requests of each key wait: a lookup that finds none scans nothing
};

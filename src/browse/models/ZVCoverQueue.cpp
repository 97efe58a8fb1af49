/*
 * Keeps a count per key beside the waiting requests: both pushes raise it and takeFront lowers it,
 * so indexOf can rule out a key before it walks the queue.
 */
#include "ZVCoverQueue.h"

void ZVCoverQueue::pushFront(const ZVArtworkStack& request)
{
    requests_.push_front(request);
    ++queued_[request.albumId];
}

void ZVCoverQueue::pushBack(const ZVArtworkStack& request)
{
    requests_.push_back(request);
    ++queued_[request.albumId];
}

std::optional<ZVArtworkStack> ZVCoverQueue::takeFront()
{
    if (requests_.empty())
        return std::nullopt;
    ZVArtworkStack front = std::move(requests_.front());
    requests_.pop_front();
    forget(front.albumId);
    return front;
}

int ZVCoverQueue::indexOf(const ZVCoverKey& key) const
{
    if (!queued_.contains(key))
        return -1;
    for (size_t i = 0; i < requests_.size(); ++i) {
        if (requests_[i].albumId == key)
            return int(i);
    }
    return -1;
}

void ZVCoverQueue::moveToFront(int index)
{
    // Index 0 is in front already. The counts stay as they are, since the request only changes
    // place: a, b, c with index 2 becomes c, a, b.
    if (index <= 0 || index >= size())
        return;
    ZVArtworkStack request = std::move(requests_[size_t(index)]);
    requests_.erase(requests_.begin() + index);
    requests_.push_front(std::move(request));
}

void ZVCoverQueue::clear()
{
    requests_.clear();
    queued_.clear();
}

void ZVCoverQueue::forget(const ZVCoverKey& key)
{
    const auto it = queued_.find(key);
    if (it == queued_.end())
        return;
    // With two requests of one key waiting, taking the first leaves 1; the entry goes at 0, which
    // keeps contains() in indexOf exact.
    if (--it.value() <= 0)
        queued_.erase(it);
}

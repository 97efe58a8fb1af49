/*
 * Keeps requests alive in one process-wide vector of owning pointers, with each access made under
 * the heap's mutex. Ownership goes in through add() and comes out through take() or takeAll(), so
 * a request taken out is destroyed by the caller after the lock is released. Lookups run through
 * the vector and compare addresses only; they never dereference the pointer passed in.
 */
#include "ZVRequestHeap.h"

#include "ZVJSONRPCRequest.h"

#include <QMutex>

#include <algorithm>
#include <vector>

namespace {
struct Heap {
    QMutex lock;
    std::vector<std::unique_ptr<ZVJSONRPCRequest>> requests;
};

Heap& heap()
{
    static Heap* h = new Heap();  // lives for the process: requests may finish during exit
    return *h;
}
}

ZVJSONRPCRequest* ZVRequestHeap::add(std::unique_ptr<ZVJSONRPCRequest> request)
{
    // Read before the move below, which leaves request null.
    ZVJSONRPCRequest* raw = request.get();
    if (!raw)
        return nullptr;
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    h.requests.push_back(std::move(request));
    return raw;
}

std::unique_ptr<ZVJSONRPCRequest> ZVRequestHeap::take(const ZVJSONRPCRequest* request)
{
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    const auto it = std::find_if(h.requests.begin(), h.requests.end(), [&](const auto& r) { return r.get() == request; });
    if (it == h.requests.end())
        return nullptr;
    std::unique_ptr<ZVJSONRPCRequest> out = std::move(*it);
    h.requests.erase(it);
    return out;
}

QList<QPointer<ZVJSONRPCRequest>> ZVRequestHeap::requests()
{
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    // The entries do not own: one turns null once its request is deleted, so test each before use.
    QList<QPointer<ZVJSONRPCRequest>> out;
    out.reserve(qsizetype(h.requests.size()));
    for (const auto& r : h.requests)
        out.append(r.get());
    return out;
}

bool ZVRequestHeap::contains(const ZVJSONRPCRequest* request)
{
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    return std::any_of(h.requests.begin(), h.requests.end(), [&](const auto& r) { return r.get() == request; });
}

int ZVRequestHeap::size()
{
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    return int(h.requests.size());
}

std::vector<std::unique_ptr<ZVJSONRPCRequest>> ZVRequestHeap::takeAll()
{
    Heap& h = heap();
    QMutexLocker locker(&h.lock);
    return std::exchange(h.requests, {});
}

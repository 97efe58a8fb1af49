// ZVRequestHeap: the class-wide list that owns every one-shot request from
// its creation until it finishes, is cancelled or the heap is emptied.
// Guarded by a lock, since the cover loaders run requests on their own thread.
#pragma once

#include <QList>
#include <QPointer>

#include <memory>

class ZVJSONRPCRequest;

class ZVRequestHeap {
public:
    // Takes the request; answers it for the caller to configure.
    static ZVJSONRPCRequest* add(std::unique_ptr<ZVJSONRPCRequest> request);
    // Gives the request back (none when the heap does not hold it).
    static std::unique_ptr<ZVJSONRPCRequest> take(const ZVJSONRPCRequest* request);
    // Everything the heap holds, in order of entry.
    static QList<QPointer<ZVJSONRPCRequest>> requests();
    static bool contains(const ZVJSONRPCRequest* request);
    static int size();
    // Gives every request back.
    static std::vector<std::unique_ptr<ZVJSONRPCRequest>> takeAll();
};

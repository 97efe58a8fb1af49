/*
 * Keeps a list of observations and hands each posted notification to the handlers whose name and
 * sender filters match it. Posting first purges observations whose observer has died, then walks a
 * copy of the list, so handlers may add or remove observers while it runs. The ids given at
 * registration link the copy to the live list.
 */
#include "NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, const QObject* object, Handler handler)
{
    if (!handler)
        return;
    // The null test is stored because a destroyed sender also leaves its QPointer null; without
    // the flag, such an observation would start to match every sender.
    observations_.push_back(Observation{observer, observer, name, object, object == nullptr,
                                        std::make_shared<Handler>(std::move(handler)), ++nextId_});
}

void NotificationCenter::removeObserver(const QObject* observer)
{
    std::erase_if(observations_, [&](const Observation& o) { return o.observerKey == observer; });
}

void NotificationCenter::removeObserver(const QObject* observer, const QString& name, const QObject* object)
{
    std::erase_if(observations_, [&](const Observation& o) {
        // An empty name or a null object acts as a wildcard here, so passing both empty removes
        // everything the observer registered.
        return o.observerKey == observer && (name.isEmpty() || o.name == name) && (!object || o.object == object);
    });
}

void NotificationCenter::post(const QString& name, QObject* object, const Dict& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& n)
{
    std::erase_if(observations_, [](const Observation& o) { return o.observerKey && !o.observer; });
    const auto copy = observations_;
    for (const auto& o : copy) {
        if (!o.name.isEmpty() && o.name != n.name)
            continue;
        if (!o.anyObject && (!o.object || o.object.data() != n.object))
            continue;
        if (o.observerKey && !o.observer)
            continue;
        // Skip an observation removed by an earlier handler of this post.
        const bool still = std::any_of(observations_.begin(), observations_.end(), [&](const Observation& x) { return x.id == o.id; });
        if (!still)
            continue;
        (*o.handler)(n);
    }
}

int NotificationCenter::observerCount(const QString& name) const
{
    return int(std::count_if(observations_.begin(), observations_.end(), [&](const Observation& o) {
        return o.name == name && (!o.observerKey || o.observer);
    }));
}

void NotificationCenter::reset() { observations_.clear(); }

/*
 * Stores values and objects under text keys and tells matching observers about a change after it
 * is stored, so a handler that reads the key back gets the new state. Announcing works on a copy
 * of the observations and checks each id against the live list, which lets handlers add or remove
 * observers midway.
 */
#include "Observable.h"

#include <algorithm>

void Observable::addObserver(QObject* observer, const QString& key, Handler handler)
{
    if (!handler)
        return;
    observations_.push_back(Observation{observer, observer, key, std::make_shared<Handler>(std::move(handler)), ++nextId_});
}

void Observable::removeObserver(const QObject* observer, const QString& key)
{
    std::erase_if(observations_, [&](const Observation& o) { return o.observerKey == observer && (key.isEmpty() || o.key == key); });
}

int Observable::observationCount() const
{
    return int(std::count_if(observations_.begin(), observations_.end(), [](const Observation& o) { return !o.observerKey || o.observer; }));
}

bool Observable::setValueForKey(const QString& key, const Value& value)
{
    const Value old = values_.value(key);
    // A container changed in place and set again compares equal to itself and is not announced;
    // setValueForKeyAlways skips this test.
    if (old == value)
        return false;
    values_.insert(key, value);
    announce(PropertyChange{key, old, value});
    return true;
}

void Observable::setValueForKeyAlways(const QString& key, const Value& value)
{
    const Value old = values_.value(key);
    values_.insert(key, value);
    announce(PropertyChange{key, old, value});
}

bool Observable::setObjectForKey(const QString& key, QObject* object)
{
    // A destroyed object reads as null, so setting null after its death counts as no change and
    // announces nothing.
    QObject* old = objects_.value(key).data();
    if (old == object)
        return false;
    objects_.insert(key, object);
    PropertyChange c;
    c.key = key;
    c.oldObject = old;
    c.newObject = object;
    announce(c);
    return true;
}

void Observable::announce(const PropertyChange& change)
{
    std::erase_if(observations_, [](const Observation& o) { return o.observerKey && !o.observer; });
    const auto copy = observations_;
    for (const auto& o : copy) {
        if (!o.key.isEmpty() && o.key != change.key)
            continue;
        // An earlier handler in this loop may have destroyed this observer since the purge above.
        if (o.observerKey && !o.observer)
            continue;
        const bool still = std::any_of(observations_.begin(), observations_.end(), [&](const Observation& x) { return x.id == o.id; });
        if (still)
            (*o.handler)(change);
    }
}

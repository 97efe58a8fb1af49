// Observable: named properties that announce key, old and new value to their
// observers, only when the value really changes.
#pragma once

#include "Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct PropertyChange {
    QString key;
    Value oldValue;
    Value newValue;
    QObject* oldObject = nullptr;  // for object-valued properties
    QObject* newObject = nullptr;
};

class Observable {
public:
    using Handler = std::function<void(const PropertyChange&)>;

    virtual ~Observable() = default;

    // key empty: every key. The observation ends when the observer is destroyed.
    void addObserver(QObject* observer, const QString& key, Handler handler);
    void removeObserver(const QObject* observer, const QString& key = QString());
    int observationCount() const;

    Value valueForKey(const QString& key) const { return values_.value(key); }
    QObject* objectForKey(const QString& key) const { return objects_.value(key).data(); }

protected:
    // Store and announce when different; returns whether it changed.
    bool setValueForKey(const QString& key, const Value& value);
    bool setObjectForKey(const QString& key, QObject* object);
    // Announce even when unchanged (the few properties that must).
    void setValueForKeyAlways(const QString& key, const Value& value);
    // Store without announcing (an estimate that the next report corrects).
    void setValueForKeySilently(const QString& key, const Value& value) { values_.insert(key, value); }
    void announce(const PropertyChange& change);

private:
    struct Observation {
        QPointer<QObject> observer;
        const QObject* observerKey;
        QString key;
        std::shared_ptr<Handler> handler;
        quint64 id;
    };
    Dict values_;
    QHash<QString, QPointer<QObject>> objects_;
    std::vector<Observation> observations_;
    quint64 nextId_ = 0;
};

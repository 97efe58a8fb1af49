// NotificationCenter: named notifications with an object and user information.
#pragma once

#include "Value.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

struct Notification {
    QString name;
    QObject* object = nullptr;  // the sender, or none
    Dict userInfo;
    // Objects carried with the user information ("oldServer", "newServer"), by key.
    QHash<QString, QPointer<QObject>> objects = {};
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // object: only notifications from this sender (none: from any).
    void addObserver(QObject* observer, const QString& name, const QObject* object, Handler handler);
    // Removes every observation of the observer.
    void removeObserver(const QObject* observer);
    void removeObserver(const QObject* observer, const QString& name, const QObject* object = nullptr);

    // Delivered synchronously, in registration order, over a copy of the list.
    void post(const QString& name, QObject* object = nullptr, const Dict& userInfo = Dict::null());
    void post(const Notification& n);

    int observerCount(const QString& name) const;
    void reset();  // tests

private:
    struct Observation {
        QPointer<QObject> observer;
        const QObject* observerKey;
        QString name;
        QPointer<const QObject> object;
        bool anyObject;
        std::shared_ptr<Handler> handler;
        quint64 id;
    };
    std::vector<Observation> observations_;
    quint64 nextId_ = 0;
};

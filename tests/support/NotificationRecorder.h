// NotificationRecorder: the notifications of one name (of every name when
// none is given) posted on the default center while it lives, in order.
#pragma once

#include "NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class NotificationRecorder final : public QObject {
public:
    explicit NotificationRecorder(const QString& name = QString())
    {
        NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const Notification& n) { seen.append(n); });
    }

    int count() const { return int(seen.size()); }
    QStringList names() const
    {
        QStringList out;
        for (const Notification& n : seen)
            out.append(n.name);
        return out;
    }

    QList<Notification> seen;
};

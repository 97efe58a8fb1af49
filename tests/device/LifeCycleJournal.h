// LifeCycleJournal: the life-cycle events posted while it lives, in the order
// they came ("active", "resign", "background", "foreground", "terminate").
#pragma once

#include "LifeCycle.h"

#include <QObject>
#include <QStringList>

#include <ostream>

// Readable failure messages, shared by the test headers that a test may include together.
#ifndef KALVEX_TEST_PRINTS_QSTRINGLIST
#define KALVEX_TEST_PRINTS_QSTRINGLIST
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
#endif

class LifeCycleJournal : public QObject {
public:
    LifeCycleJournal()
    {
        LifeCycle& life = LifeCycle::shared();
        connect(&life, &LifeCycle::didBecomeActive, this, [this] { events << QStringLiteral("active"); });
        connect(&life, &LifeCycle::willResignActive, this, [this] { events << QStringLiteral("resign"); });
        connect(&life, &LifeCycle::didEnterBackground, this, [this] { events << QStringLiteral("background"); });
        connect(&life, &LifeCycle::willEnterForeground, this, [this] { events << QStringLiteral("foreground"); });
        connect(&life, &LifeCycle::willTerminate, this, [this] { events << QStringLiteral("terminate"); });
    }
    QStringList events;
};

/*
 * Exercises two ways of being told about things: posts through the shared notification center, and
 * change announcements from an object holding named values. Callbacks count or record what reaches
 * them, and the checks compare those records after each step. The center is one instance used by
 * several tests, so each of them resets it before registering anything.
 */
#include "NotificationCenter.h"
#include "Observable.h"

#include <gtest/gtest.h>

#include <memory>

TEST(NotificationCenter, SelectsByNameAndObjectAndRemovesAllOfAnObserver)
{
    auto& nc = NotificationCenter::defaultCenter();
    nc.reset();
    QObject observer, senderA, senderB;
    int any = 0, fromA = 0;
    nc.addObserver(&observer, QStringLiteral("N"), nullptr, [&](const Notification&) { ++any; });
    nc.addObserver(&observer, QStringLiteral("N"), &senderA, [&](const Notification& n) {
        ++fromA;
        EXPECT_EQ(n.userInfo.value(QStringLiteral("k")).toInt(), 1);
    });
    // This post reaches both registrations, while the one from senderB matches only the one
    // without a sender, so any ends at 2 and fromA at 1.
    nc.post(QStringLiteral("N"), &senderA, Dict{{QStringLiteral("k"), 1}});
    nc.post(QStringLiteral("N"), &senderB, Dict{{QStringLiteral("k"), 1}});
    nc.post(QStringLiteral("Other"), &senderA);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(fromA, 1);
    // One call ends both registrations of the observer, whatever sender they were made for.
    nc.removeObserver(&observer);
    nc.post(QStringLiteral("N"), &senderA);
    EXPECT_EQ(any, 2);
}

TEST(NotificationCenter, DestroyedObserverIsSkipped)
{
    auto& nc = NotificationCenter::defaultCenter();
    nc.reset();
    int calls = 0;
    auto observer = std::make_unique<QObject>();
    nc.addObserver(observer.get(), QStringLiteral("N"), nullptr, [&](const Notification&) { ++calls; });
    observer.reset();
    nc.post(QStringLiteral("N"));
    EXPECT_EQ(calls, 0);
}

namespace {
class Model : public QObject, public Observable {
public:
    void setMode(const QString& m) { setValueForKey(QStringLiteral("mode"), m); }
};
}

TEST(Observable, AnnouncesOldAndNewOnlyOnChange)
{
    Model m;
    QObject observer;
    QList<QPair<QString, QString>> seen;
    m.addObserver(&observer, QStringLiteral("mode"), [&](const PropertyChange& c) {
        seen.append({c.oldValue.toString(), c.newValue.toString()});
    });
    m.setMode(QStringLiteral("play"));
    // Setting the value it already has announces nothing, so three calls leave two entries.
    m.setMode(QStringLiteral("play"));
    m.setMode(QStringLiteral("stop"));
    ASSERT_EQ(seen.size(), 2);
    // Before the first set there is no value, which reads as an empty text on the old side.
    EXPECT_EQ(seen[0], qMakePair(QString(), QStringLiteral("play")));
    EXPECT_EQ(seen[1], qMakePair(QStringLiteral("play"), QStringLiteral("stop")));
    m.removeObserver(&observer);
    m.setMode(QStringLiteral("pause"));
    EXPECT_EQ(seen.size(), 2);
}

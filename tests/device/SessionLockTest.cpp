// The session's screen lock on a session bus of its own (dbus-run-session):
// the screen saver's ActiveChanged, from the freedesktop or the GNOME
// service, takes the application out of sight and back.
#include "LifeCycleJournal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

TEST(SessionLock, TheScreenSaverComingOnIsTheBackgroundAndGoingTheForeground)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    LifeCycle& life = LifeCycle::shared();
    life.reset();
    life.follow(qGuiApp);
    life.applicationStateChanged(Qt::ApplicationActive);
    LifeCycleJournal journal;

    const struct {
        const char* path;
        const char* interface;
        bool active;
        QStringList events;
    } signals_[] = {
        {"/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", true, {"resign", "background"}},
        {"/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", false, {"resign", "background", "foreground", "active"}},
    };
    for (const auto& s : signals_) {
        QDBusMessage message = QDBusMessage::createSignal(QString::fromLatin1(s.path), QString::fromLatin1(s.interface), QStringLiteral("ActiveChanged"));
        message << s.active;
        ASSERT_TRUE(bus.send(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return journal.events == s.events; }, 5000)) << s.interface;
        EXPECT_EQ(journal.events, s.events) << s.interface;
    }
    life.reset();
}

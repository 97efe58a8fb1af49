// The media-player service on a session bus of its own (dbus-run-session):
// the desktop's calls become remote-control events, the title and playback
// state are readable and announced, and the service leaves the bus when
// receiving ends.
#include "RemoteControl.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests play the desktop: a second, named bus connection calls the player object at this path,
// while RemoteControl serves it from the same process and thread. Calls therefore go out
// asynchronously and the event loop runs until the reply is there. What the service makes of them
// arrives as subtype codes in the fixture's receiver, and property changes come back as signals to
// a counter. Without a session bus each test is skipped.
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// Counts the property-change signals the desktop hears.
class ChangeCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
    QStringList titles;
public Q_SLOTS:
    // The parameters follow the PropertiesChanged signal: interface name, changed values, names of
    // invalidated properties.
    void changed(const QString&, const QVariantMap& properties, const QStringList&)
    {
        ++count;
        // The metadata is a map nested in a variant, which Qt delivers still packed, hence the
        // cast. A change without metadata adds an empty title, so titles and count stay in step.
        titles << qdbus_cast<QVariantMap>(properties.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString();
    }
};

class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        // A connection with its own name has its own address on the bus, so the calls really
        // travel over the bus instead of staying within the service's connection.
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop")));
        RemoteControl::shared().resetForTests();
        RemoteControl::shared().setReceiver(&context_, [this](const RemoteControlEvent& e) { received_ << e.subtype; });
        RemoteControl::shared().beginReceivingRemoteControlEvents();
        ASSERT_TRUE(RemoteControl::shared().isOnSessionBus());
    }
    void TearDown() override
    {
        RemoteControl::shared().resetForTests();
        // The handle is dropped before disconnecting by name, because Qt closes a named connection
        // only when no reference to it is left. After a skipped set-up it is null and this does
        // nothing.
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    // A call from another connection, as the desktop makes it; answered while we wait.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(RemoteControl::shared().serviceName(), kPath, interface, method);
        m.setArguments(args);
        // A blocking call would wait for a reply that this same thread has to produce, so the call
        // is asynchronous and qWaitFor() lets the service answer.
        QDBusPendingCall pending = client_->asyncCall(m);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 5000));
        return pending.reply();
    }
    QVariant property(const QString& name)
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        // Get wraps the value in a D-Bus variant. A reply without arguments ends as an invalid
        // QVariant, since value(0) does not fail on an empty list.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QObject context_;
    QList<int> received_;
    std::unique_ptr<QDBusConnection> client_;
};

}

TEST_F(MprisTest, TheDesktopsCallsBecomeRemoteControlEvents)
{
    EXPECT_EQ(RemoteControl::shared().serviceName(), QString::fromLatin1(RemoteControl::kServiceName));
    for (const char* method : {"Play", "Pause", "Stop", "PlayPause", "Next", "Previous"}) {
        const QDBusMessage reply = call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method << " " << reply.errorMessage().toStdString();
    }
    // The codes follow the order of the methods above, from Play as 100 to Previous as 105, the
    // same codes the media keys give.
    EXPECT_EQ(received_, (QList<int>{100, 101, 102, 103, 104, 105}));
}

TEST_F(MprisTest, TheTitleAndPlaybackStateAreReadableAndAnnounced)
{
    ChangeCounter counter;
    // The empty service name accepts the signal from any sender; path and interface narrow it
    // down. The connection is made before the title is set so that the first change is heard.
    ASSERT_TRUE(client_->connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                                 &counter, SLOT(changed(QString, QVariantMap, QStringList))));
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    RemoteControl::shared().setNowPlaying(QStringLiteral("II. Andante"), RemoteControl::Playback::Playing);
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QVariantMap metadata = qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")));
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("II. Andante"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.count > 0; }, 5000));
    // The first signal must already carry the title; value(0) gives an empty string if none was
    // recorded.
    EXPECT_EQ(counter.titles.value(0), QStringLiteral("II. Andante"));
}

TEST_F(MprisTest, EndingReceivingLeavesTheBusAndDropsEvents)
{
    RemoteControl::shared().endReceivingRemoteControlEvents();
    EXPECT_FALSE(RemoteControl::shared().isOnSessionBus());
    // This question goes to the bus daemon, a process of its own, so it may block where a call to
    // the player may not.
    EXPECT_FALSE(client_->interface()->isServiceRegistered(QString::fromLatin1(RemoteControl::kServiceName)).value());
    // The receiver is still set, but an event delivered while receiving is off must not reach it.
    RemoteControl::shared().deliver(RemoteControlEvent::Play);
    EXPECT_TRUE(received_.isEmpty());
    // And back on.
    RemoteControl::shared().beginReceivingRemoteControlEvents();
    EXPECT_TRUE(client_->interface()->isServiceRegistered(QString::fromLatin1(RemoteControl::kServiceName)).value());
}

#include "MprisTest.moc"

// Shared set-up of the player tests: the double as the current server with
// its stream subscribed, the player hooks as a recorder, and recorders of
// player events and of observable keys.
#pragma once

#include "StreamTestSupport.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "PlayerDouble.h"
#include "ZVAnnounce.h"
#include "ZVPlayer.h"
#include "ZVPlayerHooks.h"
#include "ZVSyncedPlaylist.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>

inline const QString kOwnMAC = QStringLiteral("0a:0b:0c:0d:0e:0f");

// What the layers built on the model would do, written down; the subnet is a set of servers.
class RecordingHooks final : public ZVPlayerHooks {
public:
    QSet<const ZVServer*> onSubnet;
    QStringList calls;
    void executeShowupCmds(ZVPlayer& p) override { calls << QStringLiteral("showup ") + p.playerID(); }
    void setBitrateLimit(ZVPlayer& p) override { calls << QStringLiteral("bitrate ") + p.playerID(); }
    void followSettings(ZVPlayer& p) override { calls << QStringLiteral("settings ") + p.playerID(); }
    void setInternalVolume(ZVPlayer&, float v) override { calls << QStringLiteral("volume %1").arg(double(v)); }
    bool isOnSubnet(const ZVServer& s) override { return onSubnet.contains(&s); }
};

// Player events as text, in the order they came.
class EventRecorder final : public QObject, public PlayerAnnounce {
public:
    QStringList events;
    static QString id(const ZVPlayer* p) { return p ? p->playerID() : QStringLiteral("none"); }
    void announcePlayerChange(ZVPlayer* p) override { events << QStringLiteral("change ") + id(p); }
    void announcePlayerAdded(ZVPlayer* p) override { events << QStringLiteral("added ") + id(p); }
    void announcePlayerRemoved(ZVPlayer* p) override { events << QStringLiteral("removed ") + id(p); }
    void announcePlayersReordered() override { events << QStringLiteral("reordered"); }
};

// Every announcement of an observable object, as "key old -> new".
class KeyRecorder final : public QObject {
public:
    explicit KeyRecorder(Observable& o)
    {
        o.addObserver(this, QString(), [this](const PropertyChange& c) {
            changes.append(c);
            keys.append(c.key);
        });
    }
    int count(const QString& key) const { return int(keys.count(key)); }
    void clear()
    {
        changes.clear();
        keys.clear();
    }
    QList<PropertyChange> changes;
    QStringList keys;
};

class PlayerTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        LoopbackTest::SetUp();
        AppDelegate::shared().removeAppStateForKey(AppStateKey::currentPlayer);
        ZVPlayer::setHooks(&hooks_);
    }
    void TearDown() override
    {
        ZVServer::resetForTests();  // players and groups first
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoopbackTest::TearDown();
    }

    // The double as the current server, its stream subscribed.
    ZVServer* openCurrent()
    {
        ZVServer* s = open();
        ZVServer::setCurrentServer(s);
        EXPECT_TRUE(reach(ZVNotificationStream::Subscribed));
        // A connecting stream reports the machine's own address: the handheld's MAC comes after it.
        AppDelegate::shared().setMAC(kOwnMAC);
        return s;
    }
    // Requests go to the wire, through the request classes.
    void useWire() { ZVServer::setRequests(nullptr); }
    PlayerDouble& players() { return double_.players(); }
    // Deleted objects go at the end of a pass.
    static void endOfPass() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The command words recorded by the test road, for one player.
    QList<List> recorded(const ZVPlayer* p) const
    {
        QList<List> out;
        for (const auto& c : requests_.comet) {
            if (c.call.player == p)
                out.append(c.call.fragment.toList());
        }
        return out;
    }

    RecordingHooks hooks_;
};

inline List words(std::initializer_list<Value> w) { return List(w); }

// Readable failures.
inline void PrintTo(const List& l, std::ostream* os) { *os << Value(l).debugText().toStdString(); }
inline void PrintTo(const Dict& d, std::ostream* os) { *os << Value(d).debugText().toStdString(); }
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
QT_END_NAMESPACE

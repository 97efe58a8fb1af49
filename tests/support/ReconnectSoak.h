// ReconnectSoak: takes one server's stream through scripted reconnect cycles
// against the double (in turn a forced reconnect, a dropped connection, a
// stall that the heartbeat ends, and a server that refuses a few attempts),
// waiting after each until the new connection has settled, and reports what
// is left registered, pending and scheduled.
#pragma once

#include "ServerDouble.h"

#include <QString>
#include <QStringList>

#include <functional>

class ManualClock;
class ZVServer;

class ReconnectSoak {
public:
    enum Fault { ForcedReconnect, Drop, Stall, Refusal, FaultCount };

    // What is left behind: after a settled connection it is the same however
    // many connections came before.
    struct Residue {
        int notifiers = 0;        // registered on the stream
        int awaitedReplies = 0;   // of those, waiting for one reply
        int pendingRequests = 0;  // in the request heap
        int timers = 0;           // scheduled
        int players = 0;
        QStringList timerNames;  // for the report only
        bool operator==(const Residue& o) const
        {
            return notifiers == o.notifiers && awaitedReplies == o.awaitedReplies && pendingRequests == o.pendingRequests &&
                   timers == o.timers && players == o.players;
        }
        QString text() const;
    };

    // The clock must be the scheduler's manual one.
    ReconnectSoak(ServerDouble& server, ManualClock& clock);

    // Two players on the double; its server made current and settled.
    bool start();
    // The fault of cycle % FaultCount, then settled again; false (see failure()) when it did not come back.
    bool runCycle(int cycle);
    Residue residue() const;
    QString failure() const { return failure_; }
    ZVServer* server() const { return server_; }

private:
    bool fail(const QString& why);
    bool waitFor(const std::function<bool()>& condition, int ms = 5000);
    bool waitForState(int state);
    void setVolumes(int volume);
    // Subscribed, no reply awaited, no request pending.
    bool quiet() const;
    bool settle(int volume);

    ServerDouble& double_;
    ManualClock& clock_;
    ZVServer* server_ = nullptr;
    QString failure_;
};

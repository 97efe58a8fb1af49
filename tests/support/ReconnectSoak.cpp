/*
 * Each cycle sets a new volume on the double, breaks the stream in one of four ways and waits
 * until the client has subscribed again and shows that volume. Waits turn the real event loop for
 * socket traffic, while scheduled work becomes due only as the manual clock is advanced. start()
 * must succeed before runCycle(), since it creates the players and the server that the cycles use.
 * A failed step stores its reason and returns false up through the callers.
 */
#include "ReconnectSoak.h"

#include "ReconnectBackoff.h"
#include "Scheduler.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVRequestHeap.h"
#include "ZVServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {
const QString kPlayers[] = {QStringLiteral("02:00:00:00:00:01"), QStringLiteral("02:00:00:00:00:02")};
constexpr int kSubscriptionsPerPlayer = 2;  // status and external volume
constexpr double kFollowUps = 1.0;
}

QString ReconnectSoak::Residue::text() const
{
    // Each arg() fills the lowest marker left, so the timer names, given last, land in %6 although
    // it stands before %5.
    return QStringLiteral("%1 notifiers (%2 awaiting a reply), %3 pending requests, %4 timers (%6), %5 players")
        .arg(notifiers)
        .arg(awaitedReplies)
        .arg(pendingRequests)
        .arg(timers)
        .arg(players)
        .arg(timerNames.join(QStringLiteral(", ")));
}

ReconnectSoak::ReconnectSoak(ServerDouble& server, ManualClock& clock) : double_(server), clock_(clock) {}

bool ReconnectSoak::fail(const QString& why)
{
    failure_ = why;
    return false;
}

bool ReconnectSoak::waitFor(const std::function<bool()>& condition, int ms)
{
    // Woken by each socket event rather than polled: a thousand cycles take
    // seconds, not minutes. The timer only bounds the wait.
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer bound;
    // Without this timer the blocking wait below could sleep past the limit when no socket event
    // comes.
    bound.start(ms);
    for (;;) {
        clock_.runPending();
        // Tested before the limit, so a condition met by the last event still counts.
        if (condition())
            return true;
        if (elapsed.hasExpired(ms))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // processEvents() does not carry out deleteLater() when called outside a running event
        // loop; without this, discarded objects would pile up over the cycles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool ReconnectSoak::waitForState(int state)
{
    return waitFor([&] { return server_->notificationStream()->sState() == state; });
}

void ReconnectSoak::setVolumes(int volume)
{
    // The players must already be on the double, as the lookup result is used unchecked.
    for (const QString& id : kPlayers)
        double_.players().player(id)->volume = volume;
}

bool ReconnectSoak::quiet() const
{
    const ZVNotificationStream* stream = server_->notificationStream();
    return stream->sState() == ZVNotificationStream::Subscribed && stream->awaitedReplies() == 0 && ZVRequestHeap::size() == 0;
}

// Settled means quiet, fully subscribed and up to date. Each of these can hold alone while the
// reconnect is still under way, so they are tested together.
bool ReconnectSoak::settle(int volume)
{
    bool settled = waitFor([&] {
        if (!quiet())
            return false;
        int subscriptions = 0;
        // Only subscriptions under the current client id count, so those of the broken connection
        // cannot pass for new ones. Two players with two each and one more make 5.
        for (const Dict& m : double_.cometd().messages(QStringLiteral("/slim/subscribe")))
            subscriptions += m.value(QStringLiteral("clientId")).toString() == server_->clientId() ? 1 : 0;
        const QList<ZVPlayer*> players = ZVPlayer::playersForServer(server_);
        return subscriptions == 1 + kSubscriptionsPerPlayer * int(std::size(kPlayers)) && players.size() == int(std::size(kPlayers)) &&
               std::all_of(players.begin(), players.end(), [&](const ZVPlayer* p) { return p->volume() == float(volume); });
    });
    // The short follow-ups of a new connection (the volume query) run and are answered.
    if (settled) {
        clock_.advance(kFollowUps);
        // The follow-ups send requests of their own, so quiet has to be reached a second time.
        settled = waitFor([&] { return quiet(); });
    }
    // What the next connection records is all that the next settling looks at.
    double_.cometd().clearRecords();
    double_.http().clearRecords();
    return settled || fail(QStringLiteral("not settled: state %1, %2").arg(server_->notificationStream()->sState()).arg(residue().text()));
}

bool ReconnectSoak::start()
{
    for (const QString& id : kPlayers) {
        if (!double_.players().player(id))
            double_.players().addPlayer(id, QStringLiteral("Player ") + id.right(1));
    }
    setVolumes(10);
    server_ = ZVServer::initWithURLString(double_.address());
    ZVServer::setCurrentServer(server_);
    if (!settle(10))
        return false;
    // Past the server's first two minutes, so that what is scheduled is what stays.
    clock_.advance(121);
    // Timers that came due in the advance may have sent requests; these must be answered before
    // the first cycle.
    return waitFor([] { return ZVRequestHeap::size() == 0; }) || fail(QStringLiteral("requests left after two minutes"));
}

bool ReconnectSoak::runCycle(int cycle)
{
    // Runs from 11 to 90 and differs between neighbouring cycles (79 gives 90, 80 gives 11), so a
    // volume left from the cycle before cannot satisfy settle(). Cycle 7 uses 18 and, as 7 % 4 is
    // 3, the refusal.
    const int volume = 11 + cycle % 80;
    setVolumes(volume);
    HttpDouble& http = double_.http();
    CometdDouble& cometd = double_.cometd();
    switch (cycle % FaultCount) {
    case ForcedReconnect:
        if (!cometd.forceReconnect(Dict{{QStringLiteral("reconnect"), QStringLiteral("retry")}, {QStringLiteral("interval"), 0}}))
            return fail(QStringLiteral("no stream to force"));
        if (!waitForState(ZVNotificationStream::WaitingToReconnect))
            return fail(QStringLiteral("forced reconnect not taken"));
        // The reconnect waits on the manual clock, so even with an interval of 0 the clock has to
        // be moved to make it due.
        clock_.advance(0.002);
        break;
    case Drop:
        http.dropConnections();
        if (!waitForState(ZVNotificationStream::WaitingToReconnect))
            return fail(QStringLiteral("drop not noticed"));
        clock_.advance(0.002);
        break;
    case Stall:
        if (!cometd.stallStream())
            return fail(QStringLiteral("no stream to stall"));
        // Two beats: the second at the latest finds it silent.
        clock_.advance(2 * ZVNotificationStream::kHeartbeatInterval);
        break;
    case Refusal:
        // Refusing comes before dropping, so that no reconnect can slip in between.
        http.refuseConnections();
        http.dropConnections();
        if (!waitForState(ZVNotificationStream::WaitingToReconnect))
            return fail(QStringLiteral("drop not noticed"));
        // The advice twice, both refused; the first backed-off attempt finds the server back.
        for (int i = 0; i < 2; ++i) {
            clock_.advance(0.002);
            // The state alone is not enough: the next advance needs a doReconnect already
            // scheduled that it can make due.
            if (!waitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::WaitingToReconnect &&
                                      Scheduler::instance().isPending(server_->notificationStream(), QStringLiteral("doReconnect")); }))
                return fail(QStringLiteral("refused attempt not noticed"));
        }
        // The server listens again before the clock moves, so the attempt made due next is
        // accepted.
        if (!http.acceptConnections())
            return fail(QStringLiteral("the double cannot listen again"));
        clock_.advance(ReconnectBackoff::kFloor);
        break;
    default:
        break;
    }
    return settle(volume);
}

ReconnectSoak::Residue ReconnectSoak::residue() const
{
    Residue r;
    // Before start() there is no server, and the stream's figures stay 0.
    if (ZVNotificationStream* stream = server_ ? server_->notificationStream() : nullptr) {
        r.notifiers = stream->notifierCount();
        r.awaitedReplies = stream->awaitedReplies();
    }
    r.pendingRequests = ZVRequestHeap::size();
    r.timers = Scheduler::instance().pendingCount();
    r.timerNames = Scheduler::instance().pendingNames();
    r.players = int(ZVPlayer::allPlayers().size());
    return r;
}

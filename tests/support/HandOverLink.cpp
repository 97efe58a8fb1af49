/*
 * Moves a player between two server doubles when a connect command is applied on either one. It is
 * copied and removed at once, and a timer adds the copy to the other list later, so for a moment
 * neither server knows it.
 */
#include "HandOverLink.h"

#include "ServerDouble.h"

#include <QTimer>

namespace {
// A moved player reaches the other server only a little later.
constexpr int kShowUpDelayMs = 20;
}

HandOverLink::HandOverLink(ServerDouble& a, ServerDouble& b, QObject* parent) : QObject(parent), a_(a), b_(b)
{
    connect(&a.players(), &PlayerDouble::commandApplied, this,
            [this](const QString& id, const List& words) { commandApplied(a_, b_, id, words); });
    connect(&b.players(), &PlayerDouble::commandApplied, this,
            [this](const QString& id, const List& words) { commandApplied(b_, a_, id, words); });
}

void HandOverLink::commandApplied(ServerDouble& from, ServerDouble& to, const QString& playerID, const List& words)
{
    if (words.at(0).toString() != QLatin1String("connect"))
        return;
    const PlayerDouble::Player* leaving = from.players().player(playerID);
    if (!leaving)
        return;
    // A copy, because the entry behind the pointer is removed before the timer needs it.
    PlayerDouble::Player moved = *leaving;
    // Its group stays behind: the others no longer follow it, and it follows nobody.
    for (const QString& id : from.players().ids()) {
        PlayerDouble::Player* q = from.players().player(id);
        if (q->id != playerID && q->master == playerID)
            q->master.clear();
    }
    from.players().removePlayer(playerID);
    from.cometd().pushSubscription(QStringLiteral("serverstatus"));
    ++moves_;
    // The link is the timer's context, so destroying it cancels the arrival.
    QTimer::singleShot(kShowUpDelayMs, this, [&to, moved] {
        PlayerDouble::Player& p = to.players().addPlayer(moved.id, moved.name, moved.model);
        const QString id = p.id;
        // Overwrites every field, so the id that addPlayer() settled on is saved and put back.
        p = moved;
        p.id = id;
        p.master.clear();
        to.cometd().pushSubscription(QStringLiteral("serverstatus"));
    });
}

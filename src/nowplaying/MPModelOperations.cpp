#include "MPModelOperations.h"

#include "Log.h"

// The player model's hand-over and the server's wake-up are built elsewhere;
// until they are on this branch each operation is "not there", said once.
namespace {
void notThere(const QString& name) { Log::once(QStringLiteral("%1 is not there").arg(name)); }
}

namespace MPModelOperations {

void dropTo(ZVPlayer* player, ZVServer* target)
{
    if (player && target)
        notThere(QStringLiteral("ZVPlayer dropTo:"));
}

void grab(ZVPlayer* player, ZVSyncedPlaylist*)
{
    if (player)
        notThere(QStringLiteral("ZVPlayer grab:"));
}

void udapConnectTo(ZVPlayer* player, ZVServer* server)
{
    if (player && server)
        notThere(QStringLiteral("ZVPlayer udapConnectTo:"));
}

void udapGrab(ZVPlayer* player, ZVSyncedPlaylist*)
{
    if (player)
        notThere(QStringLiteral("ZVPlayer udapGrab:"));
}

void syncOnShowUp(const QString& memberID, const QString& masterID)
{
    if (!memberID.isEmpty() && !masterID.isEmpty())
        notThere(QStringLiteral("ZVPlayer addShowupCmd:forPlayerID:withTarget:withObject:"));
}

void wake(ZVServer* server)
{
    if (server)
        notThere(QStringLiteral("ZVServer doWOL:"));
}

}

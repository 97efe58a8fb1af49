#include "MPModelOperations.h"

#include "Log.h"
#include "ZVPlayer.h"

namespace MPModelOperations {

void dropTo(ZVPlayer* player, ZVServer* target)
{
    if (player && target)
        player->dropTo(target);
}

void grab(ZVPlayer* player, ZVSyncedPlaylist* group)
{
    if (player)
        player->grab(group);
}

void udapConnectTo(ZVPlayer* player, ZVServer* server)
{
    if (player && server)
        player->udapConnectTo(server);
}

void udapGrab(ZVPlayer* player, ZVSyncedPlaylist* group)
{
    if (player)
        player->udapGrab(group);
}

void syncOnShowUp(const QString& memberID, const QString& masterID)
{
    ZVPlayer::addShowupCmd(QStringLiteral("syncPlayer:toPlayerID:"), memberID, nullptr, Value(masterID));
}

// The server's wake-up is built with the server configurations; until it is on
// this branch it is "not there", said once.
void wake(ZVServer* server)
{
    if (server)
        Log::once(QStringLiteral("ZVServer doWOL: is not there"));
}

}

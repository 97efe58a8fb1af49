// MPModelOperations: the operations of the player and server model that the
// player-management screens call to move players between servers and to wake
// a server, in one place, so the screens need not know who provides them.
#pragma once

#include <QString>

class ZVPlayer;
class ZVServer;
class ZVSyncedPlaylist;

namespace MPModelOperations {
// The player goes to the target server through its present one.
void dropTo(ZVPlayer* player, ZVServer* target);
// The player comes to the current server, into the group once it shows up there (none: only moved).
void grab(ZVPlayer* player, ZVSyncedPlaylist* group);
// A player waiting for a server is pointed at that server over UDAP.
void udapConnectTo(ZVPlayer* player, ZVServer* server);
// The same toward the current server, then into the group once it shows up (none: only connected).
void udapGrab(ZVPlayer* player, ZVSyncedPlaylist* group);
// Once the member shows up on the current server it joins its former master's group.
void syncOnShowUp(const QString& memberID, const QString& masterID);
// The wake-up packet the user asked for.
void wake(ZVServer* server);
}

/*
 * Passes each call straight on: the player operations run on the player given, and the subnet test
 * asks discovery with the server's base URL.
 */
#include "ZVPlayerHooks.h"

#include "ZVServer.h"
#include "ZVPlayer.h"
#include "ZVServerDiscoverer.h"

bool ZVPlayerHooks::isOnSubnet(const ZVServer& server) { return ZVServerDiscoverer::isOnSubnet(server.baseURL()); }

void ZVPlayerHooks::executeShowupCmds(ZVPlayer& player) { player.executeShowupCmds(); }
void ZVPlayerHooks::setBitrateLimit(ZVPlayer& player) { player.setBitrateLimit(); }
void ZVPlayerHooks::followSettings(ZVPlayer& player) { player.followBitrateSettings(); }

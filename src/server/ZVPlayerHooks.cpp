#include "ZVPlayerHooks.h"

#include "ZVServer.h"
#include "ZVServerDiscoverer.h"

bool ZVPlayerHooks::isOnSubnet(const ZVServer& server) { return ZVServerDiscoverer::isOnSubnet(server.baseURL()); }

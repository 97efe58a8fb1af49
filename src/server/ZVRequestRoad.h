// ZVRequestRoad: the road from a server's request operations to the wire,
// through the request classes: Cometd messages as one-shot ZVCometdRequests,
// JSON-RPC commands as one-shot ZVJSONRPCRequests. The server list uses it
// whenever no other road is installed, so no caller has to install it.
#pragma once

#include "ServerRequests.h"

class ZVRequestRoad final : public ServerRequests {
public:
    static ZVRequestRoad& shared();

    int sendComet(ZVServer& server, const CometCall& call) override;
    void sendJSONRPC(ZVServer& server, const Value& fragment, ZVPlayer* player, QObject* target, ResultAction action,
                     ErrorAction error) override;
    void cancelRequestsFor(QObject* target) override;
};

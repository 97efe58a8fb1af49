/*
 * Builds one request object per call, gives it its target and actions, and only then starts it
 * with call(). The Comet side answers the command's id, or -1 when nothing was sent; the JSON-RPC
 * side reports through its actions alone.
 */
#include "ZVRequestRoad.h"

#include "ZVCometdRequest.h"
#include "ZVJSONRPCRequest.h"

ZVRequestRoad& ZVRequestRoad::shared()
{
    static ZVRequestRoad* road = new ZVRequestRoad();  // lives for the process
    return *road;
}

int ZVRequestRoad::sendComet(ZVServer& server, const CometCall& call)
{
    ZVCometdRequest* request = ZVCometdRequest::RequestWithServer(&server, call.player);
    if (!request)
        return -1;
    request->setTarget(call.target.data(), call.action, call.feedback, call.error);
    const int id = request->addCommand(call.kind, call.fragment, call.channel);
    if (id < 0) {
        // The request exists but was never started, so it is cancelled here instead of called.
        request->cancel();
        return -1;
    }
    request->call();
    return id;
}

void ZVRequestRoad::sendJSONRPC(ZVServer& server, const Value& fragment, ZVPlayer* player, QObject* target,
                                ResultAction action, ErrorAction error)
{
    ZVJSONRPCRequest* request = ZVJSONRPCRequest::RequestWithServer(&server, player, fragment);
    request->setTarget(target, std::move(action), std::move(error));
    request->call();
}

void ZVRequestRoad::cancelRequestsFor(QObject* target) { ZVJSONRPCRequest::cancelGarbage(target); }

// RecordingRequests: a request road for tests that records what a server
// asked to send and answers with the next id; nothing goes on the wire.
#pragma once

#include "ServerRequests.h"
#include "ZVServer.h"

#include <QList>

class RecordingRequests final : public ServerRequests {
public:
    struct Comet {
        ZVServer* server;
        CometCall call;
        int id;
    };
    struct JsonRpc {
        ZVServer* server;
        Value fragment;
        QObject* target;
    };

    int sendComet(ZVServer& server, const CometCall& call) override
    {
        const int id = server.newRequestID();
        comet.append({&server, call, id});
        return id;
    }
    void sendJSONRPC(ZVServer& server, const Value& fragment, ZVPlayer*, QObject* target, ResultAction, ErrorAction) override
    {
        jsonrpc.append({&server, fragment, target});
    }
    void cancelRequestsFor(QObject* target) override { cancelled.append(target); }

    QList<Comet> comet;
    QList<JsonRpc> jsonrpc;
    QList<QObject*> cancelled;
};

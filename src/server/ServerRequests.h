// ServerRequests: the road from a server's request operations to the wire:
// Cometd request messages (request, subscribe, unsubscribe) and JSON-RPC
// commands. The request classes' road (ZVRequestRoad) serves whenever no
// other is installed; tests may install one that records instead.
#pragma once

#include "Value.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ZVPlayer;
class ZVServer;

// An operation performed on a target with a whole pushed message. The name
// tells registrations of the same operation on the same target apart.
struct MessageAction {
    QString name;
    std::function<void(const Dict& message)> perform;
    bool isSet() const { return !name.isEmpty() && bool(perform); }
};

using FeedbackAction = std::function<void(const Dict& acknowledgement, ZVPlayer* player)>;
using ErrorAction = std::function<void(const QString& error, QObject* request)>;
using ResultAction = std::function<void(const Value& result, ZVPlayer* player)>;

// One Cometd request message as a server's request operations describe it.
struct CometCall {
    enum Kind { Request = 1, Subscribe = 2, Unsubscribe = 3 };
    Kind kind = Request;
    Value fragment;        // command words as a list (or JSON text), or a menu command {"cmd", "params"}
    QString channel;       // empty: the stream's request channel
    ZVPlayer* player = nullptr;
    QPointer<QObject> target;
    MessageAction action;
    FeedbackAction feedback;
    ErrorAction error;
};

class ServerRequests {
public:
    virtual ~ServerRequests() = default;
    // Builds and sends the message; answers its id, or -1 when none was sent.
    virtual int sendComet(ZVServer& server, const CometCall& call) = 0;
    // One JSON-RPC command, sent at once.
    virtual void sendJSONRPC(ZVServer& server, const Value& fragment, ZVPlayer* player, QObject* target,
                             ResultAction action, ErrorAction error) = 0;
    // Cancels every queued request aimed at the target.
    virtual void cancelRequestsFor(QObject* target) = 0;
};

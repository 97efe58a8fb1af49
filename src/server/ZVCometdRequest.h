// ZVCometdRequest: Squeezebox commands sent to a server as Bayeux messages,
// one POST to its "cometd" address carrying one or several request,
// subscribe and unsubscribe messages. The POST's reply only acknowledges each
// message (to the feedback or error action); the data comes back on the
// server's stream, to the notifier each message registers when it is added.
// Built only while the server's stream is subscribed.
#pragma once

#include "ZVJSONRPCRequest.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ZVNotificationStream;

class ZVCometdRequest : public ZVJSONRPCRequest {
    Q_OBJECT
public:
    enum Kind { Request = 1, Subscribe = 2, Unsubscribe = 3 };

    // A persistent request, or none unless the stream is subscribed or createInvalid is set.
    static std::unique_ptr<ZVCometdRequest> create(ZVServer* server, ZVPlayer* player, bool createInvalid = false);
    // A one-shot request owned by the request heap, or none unless the stream is subscribed.
    static ZVCometdRequest* RequestWithServer(ZVServer* server, ZVPlayer* player);
    ~ZVCometdRequest() override;

    // Data: each pushed message, through the stream. Feedback: each
    // acknowledgement and the player. Error: the bracketed text and this request.
    void setTarget(QObject* target, MessageAction data, FeedbackAction feedback, ErrorAction error);

    // Adds one message and answers its id; -1 for a fragment that is no command
    // or an unknown kind. channel: the response channel's name (empty: the
    // stream's request channel, for requests).
    int addCommand(int kind, const Value& fragment, const QString& channel = QString());
    int addRequestWithJSONFragment(const Value& fragment) { return addCommand(Request, fragment); }
    // Removes the message and its notifier.
    void removeCommandWithID(int id);
    // The first message gets a new id (its notifier follows); -1 without messages.
    int recycleSingleRequest();

    List cmds() const;
    QList<int> IDs() const;

    // Drops the notifiers of its requests and those aimed at itself, then cancels.
    void cancel() override;

    // "/<client id>/slim/request", or the channel with the player's id: where a reply comes.
    static QString responseChannel(const ZVServer& server, int kind, const QString& channel, const QString& playerID,
                                   bool withPlayer);

protected:
    ZVCometdRequest(ZVServer* server, ZVPlayer* player);

    HttpCall constructRequest() const override;
    QByteArray constructBody() const override;
    // A failed POST: no data will come for any of its messages.
    void evaluateConnectionError() override;
    void connectionDidFinishLoading(const QByteArray& body) override;

    // Drops every message (and its notifier); for requests that reuse themselves.
    void removeAllCommands();
    const MessageAction& dataAction() const { return dataAction_; }

private:
    struct Message {
        int id = 0;
        Dict body;
        // The notifier it registered, if it did.
        int kind = Request;
        QPointer<ZVNotificationStream> stream;
        QString channel;
        const QObject* target = nullptr;
        int notifierID = 0;
        bool registered = false;
    };

    void processAcknowledgement(const Dict& ack);
    void dropNotifier(Message& message);
    Message* messageWithID(int id);

    std::vector<Message> messages_;
    MessageAction dataAction_;
    FeedbackAction feedback_;
};

// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): the stream reaches state 5 and the serverstatus subscription it
// asks for is acknowledged and answered on the stream.
#include "LiveServerTest.h"

#include "Json.h"
#include "ServerRequests.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>

namespace {

// Sends the subscription as one Cometd POST and registers its notifier, as
// the request messages do; just enough to see the server answer.
class LiveSubscriptions final : public QObject, public ServerRequests {
public:
    // Replies to the POST itself: each message of the returned array becomes one entry, so an
    // acknowledgement lands here even when nothing has come over the stream yet.
    QList<Dict> acknowledgements;
    // What the stream delivers on the response channel, apart from the POST's own reply.
    QList<Dict> pushes;

    // Takes subscriptions and turns down other kinds with -1 before a request id is used up. For a
    // subscription it returns the id that also goes out in the message.
    int sendComet(ZVServer& server, const CometCall& call) override
    {
        if (call.kind != CometCall::Subscribe)
            return -1;
        const int id = server.newRequestID();
        const QString response = server.responseChannel(call.channel, nullptr);
        ZVNotificationStream* stream = server.notificationStream();
        // Both notifiers are in place before the POST leaves, so an early answer on the stream
        // finds them. The first serves the caller's action, the second only records. Id 0 ties
        // neither to a single reply.
        stream->addNotifierChannel(response, 0, call.target, call.action);
        stream->addNotifierChannel(response, 0, this, {"live", [this](const Dict& m) { pushes.append(m); }});
        const Dict message{{"channel", "/slim/subscribe"},
                           {"clientId", server.clientId()},
                           {"id", id},
                           {"data", Dict{{"request", List{"", call.fragment}}, {"response", response}}}};
        QNetworkRequest request(server.cometURL());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/json");
        QNetworkReply* reply = manager_.post(request, Json::write(List{message}));
        // With this object as the connection's context, the lambda cannot run once the object is
        // gone.
        QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] {
            for (const Value& v : Json::read(reply->readAll()).toList())
                acknowledgements.append(v.toDict());
            reply->deleteLater();
        });
        return id;
    }
    void sendJSONRPC(ZVServer&, const Value&, ZVPlayer*, QObject*, ResultAction, ErrorAction) override {}
    void cancelRequestsFor(QObject*) override {}

private:
    QNetworkAccessManager manager_;
};

using Live = LiveServerTest;

}  // namespace

TEST_F(Live, StreamReachesStateFiveAndServerStatusIsAcknowledged)
{
    LiveSubscriptions road;
    // Installed before the server is created, because the server asks for its status as soon as
    // the stream is subscribed, and that call must already meet this object.
    ZVServer::setRequests(&road);

    ZVServer* server = ZVServer::initWithURLString(address_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000))
        << "state " << server->notificationStream()->sState();
    EXPECT_FALSE(server->clientId().isEmpty());

    // The acknowledgement comes in the POST's reply and the status over the stream. These are two
    // connections with no fixed order between them, so the wait is for both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !road.acknowledgements.isEmpty() && !road.pushes.isEmpty(); }, 30000));
    const Dict ack = road.acknowledgements.first();
    EXPECT_EQ(ack.value("channel").toString(), "/slim/subscribe");
    EXPECT_TRUE(ack.value("successful").toBool());
    const Dict status = road.pushes.first().value("data").toDict();
    ASSERT_FALSE(status.isNull());
    EXPECT_TRUE(status.contains("version"));
    EXPECT_TRUE(status.contains("player count"));

    ZVServer::resetForTests();
}

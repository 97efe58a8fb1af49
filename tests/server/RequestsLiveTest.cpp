// Against a real server named by KALVEX_LIVE_SERVER=host:port (skipped
// otherwise): a JSON-RPC command and a Cometd request over the real road.
#include "LiveServerTest.h"

#include "ZVJSONRPCRequest.h"
#include "ZVNotificationStream.h"
#include "ZVServer.h"

#include <QTest>

namespace {

// Sends one command over JSON-RPC and one request over Cometd, each waiting in the Qt event loop
// until a callback has filled a local variable. The JSON-RPC test owns an unregistered dummy
// server, while the Cometd test needs a registered one whose stream is subscribed before anything
// is sent. TearDown collects the requests first and only then resets the servers.
class RequestsLive : public LiveServerTest {
protected:
    void TearDown() override
    {
        ZVJSONRPCRequest::collect_garbage();
        ZVServer::resetForTests();
    }
};

}  // namespace

TEST_F(RequestsLive, VersionOverJSONRPC)
{
    std::unique_ptr<ZVServer> server = ZVServer::dummyServer(address_);
    QObject target;
    Value result;
    QString error;
    server->requestCMD(List{"version", "?"}, nullptr, &target, [&](const Value& v, ZVPlayer*) { result = v; },
                       [&](const QString& e, QObject*) { error = e; });
    // Either outcome ends the wait, so a refused command shows its error text below instead of
    // running out the 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !result.isNull() || !error.isEmpty(); }, 30000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(result.toDict().value("_version").toString().isEmpty());
}

TEST_F(RequestsLive, GetstringOverCometd)
{
    ZVServer* server = ZVServer::initWithURLString(address_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 30000));
    QObject target;
    Dict reply = Dict::null();
    Dict ack = Dict::null();
    QString error;
    const int id = server->requestCometCMD(
        List{"getstring", "PLAYLIST_INFO"}, nullptr, &target, {"getstring", [&](const Dict& m) { reply = m; }},
        [&](const Dict& a, ZVPlayer*) { ack = a; }, [&](const QString& e, QObject*) { error = e; });
    ASSERT_GT(id, 0);
    // The reply and the acknowledgement reach separate callbacks, so the wait needs both and
    // assumes no order between them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (!reply.isNull() && !ack.isNull()) || !error.isEmpty(); }, 30000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(ack.value("successful").toBool());
    EXPECT_EQ(reply.value("id").toInt(), id);
    EXPECT_FALSE(reply.value("data").toDict().value("PLAYLIST_INFO").toString().isEmpty());
}

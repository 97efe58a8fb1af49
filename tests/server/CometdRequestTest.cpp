// Cometd request messages over the wire: one POST for several messages,
// acknowledgements to the feedback and error actions, replies on the stream
// to the notifier of their id (once), subscriptions pushing until they end.
#include "RequestsTestSupport.h"

#include "Json.h"

namespace {
const QString kUnknown = QStringLiteral("[SERVER] Server returned Error: invalid request: Unknown in dispatch table");
}

class CometdRequestTest : public RequestsTest {
protected:
    void SetUp() override
    {
        RequestsTest::SetUp();
        double_.cometd().setReply("version", Dict{{"_version", "8.3.0"}});
        double_.cometd().setReply("status", Dict{{"mode", "stop"}, {"playlist_tracks", 0}});
    }

    QString requestChannel() const { return "/" + server_->clientId() + "/slim/request"; }
    // Once true, everything pushed on the stream before has been dispatched.
    bool drained()
    {
        const QString channel = "/" + server_->clientId() + "/drain";
        stream()->addNotifierChannel(channel, 0, &marker_, marker_.data("drain"));
        const int before = int(marker_.messages.size());
        double_.cometd().push(channel, Dict());
        return waitFor([&] { return marker_.messages.size() > before; });
    }
    // The request messages the double received, of one channel.
    QList<Dict> slim(const QString& channel) const { return double_.cometd().messages(channel); }

    Listener marker_;
};

TEST_F(CometdRequestTest, NothingIsBuiltOrSentUntilTheStreamIsSubscribed)
{
    double_.cometd().setStallStreams(true);
    open();
    Listener listener;
    EXPECT_EQ(server_->requestCometCMD(List{"version", "?"}, nullptr, &listener, listener.data(), {}, {}), -1);
    ASSERT_TRUE(reach(ZVNotificationStream::HandshakeAccepted));
    EXPECT_EQ(ZVCometdRequest::RequestWithServer(server_, nullptr), nullptr);
    EXPECT_EQ(ZVCometdRequest::create(server_, nullptr), nullptr);
    EXPECT_NE(ZVCometdRequest::create(server_, nullptr, true), nullptr);
    EXPECT_EQ(server_->requestCometSubscription(List{"status"}, "/slim/playerstatus", nullptr, &listener, listener.data(), {}), -1);
    EXPECT_EQ(server_->unsubscribeCometSubscription(List{"status"}, "/slim/playerstatus", nullptr, &listener), -1);
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    EXPECT_TRUE(slim("/slim/request").isEmpty());
    EXPECT_TRUE(slim("/slim/subscribe").isEmpty());
}

TEST_F(CometdRequestTest, ThreeFragmentsGoInOnePostWithConsecutiveIds)
{
    subscribed();
    Listener listener;
    std::unique_ptr<ZVCometdRequest> request = ZVCometdRequest::create(server_, nullptr);
    ASSERT_TRUE(request);
    request->setTarget(&listener, listener.data(), listener.feedback(), listener.error());
    const int a = request->addRequestWithJSONFragment(List{"version", "?"});
    const int b = request->addRequestWithJSONFragment(QStringLiteral(R"(["getstring","PLUGIN_PODCAST"])"));
    const int c = request->addRequestWithJSONFragment(Dict{{"cmd", List{"can"}}, {"params", Dict{{"globalsearch", "items"}}}});
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(request->IDs(), (QList<int>{a, b, c}));
    request->call();
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 3 && listener.acknowledgements.size() == 3; }));

    QList<RecordedRequest> ours;
    for (const RecordedRequest& r : double_.http().requests("/cometd")) {
        for (const Value& m : r.json().toList()) {
            if (m.toDict().value("id").toInt() >= a && m.toDict().value("id").toInt() <= c) {
                ours.append(r);
                break;
            }
        }
    }
    ASSERT_EQ(ours.size(), 1);  // one POST carried all three
    const RecordedRequest& post = ours.first();
    EXPECT_EQ(post.header("Content-Type"), "text/json");
    EXPECT_EQ(post.header("User-Agent"), "Zorvo/" KALVEX_VERSION);
    EXPECT_EQ(post.header("Accept-Language"), "EN");
    const List sent = post.json().toList();
    ASSERT_EQ(sent.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const Dict m = sent.at(i).toDict();
        EXPECT_EQ(m.value("id").toInt(), a + i);
        EXPECT_EQ(m.value("channel").toString(), "/slim/request");
        EXPECT_EQ(m.value("clientId").toString(), server_->clientId());
        EXPECT_EQ(m.value("data").toDict().value("response").toString(), requestChannel());
    }
    EXPECT_EQ(sent.at(2).toDict().value("data").toDict().value("request"), Value(List{"", List{"can", "globalsearch:items"}}));

    // Each reply reached its notifier once, and its id alone.
    QStringList ids;
    for (const Dict& m : listener.messages)
        ids.append(m.value("id").toString());
    ids.sort();
    EXPECT_EQ(ids, (QStringList{QString::number(a), QString::number(b), QString::number(c)}));
    EXPECT_TRUE(listener.errors.isEmpty());
    EXPECT_EQ(listener.messages[0].value("channel").toString(), requestChannel());
}

TEST_F(CometdRequestTest, AReplyReachesTheNotifierOfItsIdOnce)
{
    subscribed();
    Listener listener;
    const int id = server_->requestCometCMD(List{"version", "?"}, nullptr, &listener, listener.data(), listener.feedback(),
                                            listener.error());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 1 && listener.acknowledgements.size() == 1; }));
    EXPECT_EQ(listener.messages[0].value("id").toString(), QString::number(id));  // a text on the stream
    EXPECT_EQ(listener.messages[0].value("data"), Value(Dict{{"_version", "8.3.0"}}));
    EXPECT_EQ(listener.acknowledgements[0].value("id").toInt(), id);
    EXPECT_TRUE(listener.acknowledgements[0].value("successful").toBool());
    EXPECT_EQ(heapRequestsFor(&listener), 0);

    // The same id again: its notifier is gone.
    double_.cometd().push(requestChannel(), Dict{{"_version", "again"}}, QString::number(id));
    ASSERT_TRUE(drained());
    EXPECT_EQ(listener.messages.size(), 1);
}

TEST_F(CometdRequestTest, AResultMayComeBeforeItsAcknowledgement)
{
    subscribed();
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::BeforeAck);
    double_.cometd().setHoldAcknowledgements(true);
    Listener listener;
    server_->requestCometCMD(List{"version", "?"}, nullptr, &listener, listener.data(), listener.feedback(), listener.error());
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 1; }));
    EXPECT_TRUE(listener.acknowledgements.isEmpty());
    EXPECT_GE(double_.cometd().releaseAcknowledgements(), 1);
    ASSERT_TRUE(waitFor([&] { return listener.acknowledgements.size() == 1; }));
    EXPECT_TRUE(listener.errors.isEmpty());
    EXPECT_EQ(listener.messages.size(), 1);
}

TEST_F(CometdRequestTest, AResultMayComeOnALaterPass)
{
    subscribed();
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    Listener listener;
    server_->requestCometCMD(List{"version", "?"}, nullptr, &listener, listener.data(), listener.feedback(), listener.error());
    ASSERT_TRUE(waitFor([&] { return listener.acknowledgements.size() == 1; }));
    ASSERT_TRUE(drained());
    EXPECT_TRUE(listener.messages.isEmpty());
    EXPECT_EQ(heapRequestsFor(&listener), 0);  // the request is done; its notifier waits on
    EXPECT_GE(double_.cometd().releaseHeldResults(), 1);
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 1; }));
}

namespace {
struct FailedAckCase {
    const char* name;
    bool subscribe;
    bool withErrorAction;
};
void PrintTo(const FailedAckCase& c, std::ostream* os) { *os << c.name; }
const FailedAckCase kFailedAcks[] = {
    {"RequestWithErrorAction", false, true},
    {"RequestWithoutErrorAction", false, false},
    {"SubscriptionWithErrorAction", true, true},
    {"SubscriptionWithoutErrorAction", true, false},
};
}  // namespace

class FailedAckTest : public CometdRequestTest, public ::testing::WithParamInterface<FailedAckCase> {};

TEST_P(FailedAckTest, RemovesTheNotifierOfItsMessage)
{
    const FailedAckCase& c = GetParam();
    subscribed();
    Listener listener;
    const ErrorAction error = c.withErrorAction ? listener.error() : ErrorAction();
    const int id = c.subscribe ? server_->requestCometSubscription(List{"nosuchcommand"}, "/slim/nothing", nullptr, &listener,
                                                                   listener.data(), listener.feedback(), error)
                               : server_->requestCometCMD(List{"nosuchcommand"}, nullptr, &listener, listener.data(),
                                                          listener.feedback(), error);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(heardAtLeast(listener, 1));
    if (c.withErrorAction) {
        EXPECT_EQ(listener.errors, QStringList{kUnknown});
        EXPECT_TRUE(listener.acknowledgements.isEmpty());
    } else {
        ASSERT_EQ(listener.acknowledgements.size(), 1);
        EXPECT_FALSE(listener.acknowledgements[0].value("successful").toBool());
    }
    // Whatever might still come on its response channel reaches nobody.
    const QString channel = c.subscribe ? "/" + server_->clientId() + "/slim/nothing" : requestChannel();
    double_.cometd().push(channel, Dict{{"late", true}}, QString::number(id));
    ASSERT_TRUE(drained());
    EXPECT_TRUE(listener.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Acknowledgements, FailedAckTest, ::testing::ValuesIn(kFailedAcks),
                         [](const ::testing::TestParamInfo<FailedAckCase>& info) { return std::string(info.param.name); });

namespace {
struct FailedPostCase {
    const char* name;
    int status;
    const char* body;
    bool withErrorAction;
    const char* error;
};
void PrintTo(const FailedPostCase& c, std::ostream* os) { *os << c.name; }
const FailedPostCase kFailedPosts[] = {
    {"HTMLPage", 200, "<html><body>Oops</body></html>", true, "[CONN] Unexpected response '<html><body>Oops</body></html>'."},
    {"Status500", 500, "[{\"id\":1,\"successful\":true}]", true, "[CONN] Connect error, code 500."},
    {"Status500WithoutErrorAction", 500, "[{\"successful\":true}]", false, nullptr},
};
}  // namespace

class FailedPostTest : public CometdRequestTest, public ::testing::WithParamInterface<FailedPostCase> {};

TEST_P(FailedPostTest, RemovesTheNotifiersOfEveryMessage)
{
    const FailedPostCase& c = GetParam();
    subscribed();
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    Listener listener;
    std::unique_ptr<ZVCometdRequest> request = ZVCometdRequest::create(server_, nullptr);
    request->setTarget(&listener, listener.data(), listener.feedback(), c.withErrorAction ? listener.error() : ErrorAction());
    const int a = request->addRequestWithJSONFragment(List{"version", "?"});
    const int b = request->addCommand(ZVCometdRequest::Subscribe, List{"status"}, "/slim/playerstatus");
    double_.http().replyNextWith("/cometd", c.status, c.body, "text/html",
                                 [](const RecordedRequest& r) { return r.body.contains("\"version\""); });
    request->call();
    ASSERT_TRUE(waitFor([&] { return !request->busy(); }));
    if (c.error) {
        EXPECT_EQ(listener.errors, QStringList{QString::fromUtf8(c.error)});
    } else {
        EXPECT_TRUE(listener.errors.isEmpty());
    }
    EXPECT_TRUE(listener.acknowledgements.isEmpty());
    double_.cometd().push(requestChannel(), Dict{{"late", true}}, QString::number(a));
    double_.cometd().push("/" + server_->clientId() + "/slim/playerstatus", Dict{{"late", true}}, QString::number(b));
    ASSERT_TRUE(drained());
    EXPECT_TRUE(listener.messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Posts, FailedPostTest, ::testing::ValuesIn(kFailedPosts),
                         [](const ::testing::TestParamInfo<FailedPostCase>& info) { return std::string(info.param.name); });

TEST_F(CometdRequestTest, APlayersSubscriptionPushesUntilItEnds)
{
    subscribed();
    // A player the server's own model does not subscribe for: this channel is the test's alone.
    const QString playerID = QStringLiteral("02:00:00:00:00:77");
    ZVPlayer* player = ZVPlayer::ZVPlayerWithID(playerID, offline());
    ASSERT_TRUE(player);
    Listener listener;
    const List fragment{"status", "-", 1, "tags:uBJjKlaxc", "subscribe:42"};
    const int id = server_->requestCometSubscription(fragment, "/slim/playerstatus", player, &listener, listener.data(),
                                                     listener.feedback(), listener.error());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 1 && listener.acknowledgements.size() == 1; }));
    const QString channel = "/" + server_->clientId() + "/slim/playerstatus/" + playerID;
    EXPECT_EQ(listener.messages[0].value("channel").toString(), channel);

    Dict sent;
    for (const Dict& m : slim("/slim/subscribe")) {
        if (m.value("id").toInt() == id)
            sent = m;
    }
    EXPECT_EQ(sent.value("data").toDict().value("request"), Value(List{playerID, fragment}));
    EXPECT_EQ(sent.value("data").toDict().value("response").toString(), channel);

    // Pushed again and again, whatever the id.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(double_.cometd().pushSubscription("status", playerID));
    double_.cometd().push(channel, Dict{{"mode", "play"}}, QStringLiteral("999"));
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 5; }));
    EXPECT_EQ(listener.messages.last().value("data"), Value(Dict{{"mode", "play"}}));

    const int ended = server_->unsubscribeCometSubscription(List{"status", "-", 1, "subscribe:-"}, "/slim/playerstatus", player, &listener);
    EXPECT_GT(ended, id);
    ASSERT_TRUE(waitFor([&] { return !slim("/slim/unsubscribe").isEmpty(); }));
    EXPECT_EQ(slim("/slim/unsubscribe").last().value("data").toDict().value("request"),
              Value(List{playerID, List{"status", "-", 1, "subscribe:-"}}));
    EXPECT_EQ(slim("/slim/unsubscribe").last().value("data").toDict().value("response").toString(), channel);
    double_.cometd().push(channel, Dict{{"mode", "pause"}});
    ASSERT_TRUE(drained());
    EXPECT_EQ(listener.messages.size(), 5);
}

TEST_F(CometdRequestTest, ACancelledRequestHearsNothingMore)
{
    subscribed();
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    double_.cometd().setHoldAcknowledgements(true);
    Listener listener;
    const int id = server_->requestCometCMD(List{"version", "?"}, nullptr, &listener, listener.data(), listener.feedback(),
                                            listener.error());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitFor([&] { return !slim("/slim/request").isEmpty(); }));
    EXPECT_EQ(heapRequestsFor(&listener), 1);
    ZVJSONRPCRequest::cancelGarbage(&listener);
    EXPECT_EQ(heapRequestsFor(&listener), 0);
    double_.cometd().releaseAcknowledgements();
    double_.cometd().releaseHeldResults();
    ASSERT_TRUE(drained());
    EXPECT_EQ(listener.heard(), 0);
}

TEST_F(CometdRequestTest, MessagesAreRemovedAndRecycled)
{
    subscribed();
    Listener listener;
    std::unique_ptr<ZVCometdRequest> request = ZVCometdRequest::create(server_, nullptr);
    request->setTarget(&listener, listener.data(), listener.feedback(), listener.error());
    EXPECT_EQ(request->recycleSingleRequest(), -1);
    const int dropped = request->addRequestWithJSONFragment(List{"getstring", "PLUGIN_PODCAST"});
    const int kept = request->addRequestWithJSONFragment(List{"version", "?"});
    EXPECT_EQ(request->addRequestWithJSONFragment(Dict{{"params", Dict{{"menu", 1}}}}), -1);  // no "cmd"
    EXPECT_EQ(request->addCommand(4, List{"version", "?"}), -1);
    request->removeCommandWithID(dropped);
    const int recycled = request->recycleSingleRequest();
    EXPECT_GT(recycled, kept);
    EXPECT_EQ(request->IDs(), QList<int>{recycled});
    request->call();
    ASSERT_TRUE(waitFor([&] { return listener.messages.size() == 1 && listener.acknowledgements.size() == 1; }));
    EXPECT_EQ(listener.messages[0].value("id").toString(), QString::number(recycled));
    EXPECT_EQ(listener.messages[0].value("data"), Value(Dict{{"_version", "8.3.0"}}));

    // A persistent request posts what it holds again.
    request->call();
    ASSERT_TRUE(waitFor([&] { return listener.acknowledgements.size() == 2; }));
    EXPECT_EQ(slim("/slim/request").last().value("id").toInt(), recycled);
}

// The Cometd stream against the loopback server double: the handshake
// sequence, parsing of what arrives however it is cut, reconnects on advice,
// authentication, and dispatch to the notifiers.
#include "StreamTestSupport.h"
#include "ClosedPort.h"

#include "AppDelegate.h"
#include "Json.h"
#include "NetworkInterfaces.h"

#include <QHostAddress>

namespace {

// The 4 keeps the blank line that ends the header, so a comparison also covers the closing CRLF
// pair. The body is left out.
QByteArray headerBlock(const RecordedRequest& r) { return r.raw.left(r.raw.indexOf("\r\n\r\n") + 4); }

// A pushed message whose chunk (size line, data, CRLF) is exactly `total` bytes.
QByteArray chunkOfExactly(int total, const QString& channel)
{
    // The padding is found by trial because the size line grows with the body. For a total of 1000
    // and an unpadded chunk of 60 bytes, the first correction gives 940; the body then needs three
    // hex digits instead of two, the chunk measures 1001, and the next round settles on 939. A
    // negative padding means the total is smaller than the unpadded chunk and ends the search.
    int pad = 0;
    for (int i = 0; i < 10 && pad >= 0; ++i) {
        const QByteArray body =
            Json::write(List{Dict{{QStringLiteral("channel"), channel}, {QStringLiteral("data"), QString(pad, u'x')}}});
        const QByteArray chunk = HttpDoubleConnection::chunk(body);
        if (chunk.size() == total)
            return chunk;
        pad += total - int(chunk.size());
    }
    // Some totals cannot be met: a 255 byte body makes a chunk of 261 bytes and a 256 byte body
    // one of 263, so 262 would swing between the two until the rounds run out. The empty result
    // lets the caller's size check fail.
    return QByteArray();
}

// A notifier target that keeps what it hears. It is a QObject so that the stream can notice when
// it has gone, which lets tests keep recorders as locals that end before the stream does.
class Recorder : public QObject {
public:
    QList<Dict> seen;
    // The action writes into this recorder through a captured pointer, so it is registered with
    // the same recorder as its target.
    MessageAction action(const QString& name = QStringLiteral("seen"))
    {
        return {name, [this](const Dict& m) { seen.append(m); }};
    }
};

}  // namespace

class StreamTest : public LoopbackTest {
protected:
    // Uses EXPECT because ASSERT needs a function returning void. After a failure the test
    // therefore goes on with a stream that is not subscribed.
    ZVNotificationStream* connectAndSubscribe()
    {
        open();
        EXPECT_TRUE(reach(ZVNotificationStream::Subscribed));
        return stream();
    }
    // Built from the double's client id at each call, so it is meant for use after the handshake
    // has given one out.
    QString pushChannel() const { return QStringLiteral("/%1/slim/serverstatus").arg(double_.cometd().clientId()); }
};

TEST_F(StreamTest, HandshakeConnectAndSubscribeWithTheExactRequests)
{
    QList<int> states;
    QObject watching;  // goes before states does
    open();
    // Connected after open() has returned, so the list starts with the first change that comes
    // later, HandshakeWritten, and does not show what open() itself did.
    QObject::connect(stream(), &ZVNotificationStream::stateChanged, &watching, [&](int s) { states.append(s); });
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(states, (QList<int>{ZVNotificationStream::HandshakeWritten, ZVNotificationStream::HandshakeAccepted,
                                  ZVNotificationStream::Subscribed}));

    // Two POSTs are expected: the handshake alone, then connect and subscribe as one array. A
    // third would mean the pair had been split or something had been sent again.
    const QList<RecordedRequest> posts = double_.http().requests("/cometd");
    ASSERT_EQ(posts.size(), 2);
    const QByteArray host = double_.address().toUtf8();
    EXPECT_EQ(headerBlock(posts[0]), "POST /cometd HTTP/1.1\r\nContent-Type: text/json\r\nUser-Agent: KalvexController/" KALVEX_VERSION
                                     "\r\nAccept-Language: EN\r\nContent-Length: " +
                                         QByteArray::number(posts[0].body.size()) + "\r\nHost: " + host + "\r\n\r\n");

    const List handshake = posts[0].json().toList();
    ASSERT_EQ(handshake.size(), 1);
    const Dict hs = handshake.at(0).toDict();
    // The keys are compared as a list, so their order in the message counts as well as their
    // names.
    EXPECT_EQ(hs.keys(), (QStringList{"ext", "supportedConnectionTypes", "version", "channel"}));
    EXPECT_EQ(hs.value("channel").toString(), "/meta/handshake");
    EXPECT_EQ(hs.value("version").toString(), "1.0");
    EXPECT_EQ(hs.value("supportedConnectionTypes"), Value(List{"streaming"}));
    const Dict ext = hs.value("ext").toDict();
    EXPECT_EQ(ext.value("rev").toString(), KALVEX_VERSION);
    EXPECT_EQ(ext.value("mac").toString(), AppDelegate::shared().MAC());
    EXPECT_EQ(ext.value("uuid").toString(), AppDelegate::shared().UUID());

    // Connect and subscribe go out together, with the client id the server gave.
    const QString id = double_.cometd().clientId();
    const List second = posts[1].json().toList();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second.at(0), Value(Dict{{"clientId", id}, {"connectionType", "streaming"}, {"channel", "/meta/connect"}}));
    EXPECT_EQ(second.at(1), Value(Dict{{"clientId", id}, {"subscription", "/" + id + "/**"}, {"channel", "/meta/subscribe"}}));
    EXPECT_EQ(server_->clientId(), id);
    EXPECT_EQ(stream()->requestChannel(), "/" + id + "/slim/request");

    // Subscribed: the server asks for its status.
    ASSERT_EQ(requests_.comet.size(), 1);
    // The subscription is looked at as the call handed to the request road, before it becomes a
    // Cometd message. Its fragment must match in order and in type: 0 and 255 are numbers, the
    // rest texts.
    const CometCall& status = requests_.comet[0].call;
    EXPECT_EQ(status.kind, CometCall::Subscribe);
    EXPECT_EQ(status.channel, "/slim/serverstatus");
    EXPECT_EQ(status.target, server_);
    EXPECT_EQ(status.action.name, "updateServerCometCallback");
    EXPECT_EQ(status.fragment, Value(List{"serverstatus", 0, 255,
                                          "prefs:ignoredarticles,browseagelimit,noGenreFilter,PLUGIN_TRACKSTAT,audiodir",
                                          "playerprefs:playtrackalbum,digitalVolumeControl", "subscribe:60"}));
    EXPECT_TRUE(logged("Connected to Server IP: 127.0.0.1"));
    EXPECT_TRUE(stream()->isConnected());

    // The 5 s opening guard leaves a stream that got this far alone.
    clock_->advance(5.0);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
    EXPECT_EQ(double_.cometd().handshakes(), 1);
}

TEST_F(StreamTest, CurrentServerIsRememberedWhenItsStreamOpens)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // The keys are written out as plain texts, so a change of the stored names shows up here even
    // if the code stays consistent with itself.
    EXPECT_EQ(AppDelegate::shared().getAppStateForKey("server_URL").toString(), server_->urlIdentity());
    EXPECT_EQ(AppDelegate::shared().getAppStateForKey("server_name").toString(), server_->name());
}

TEST_F(StreamTest, HandshakeReplyCutAfterItsHeaderAndInsideItsBodyIsStillRead)
{
    // Splits the reply into three parts: the header at once, 20 bytes of the body after the first
    // release, and the rest after the second.
    double_.http().splitNextReplyAfterHeader({20});
    open();
    ASSERT_TRUE(waitFor([&] { return double_.http().holdingConnections() == 1 && stream()->bytesRead() > 0; }));
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::HandshakeWritten);
    // The growing byte count proves that the stream has read the new part. Without it, the
    // unchanged state below could simply mean that nothing had arrived yet.
    const quint64 afterHeader = stream()->bytesRead();
    ASSERT_TRUE(double_.http().releaseHeld());
    ASSERT_TRUE(waitFor([&] { return stream()->bytesRead() > afterHeader; }));
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::HandshakeWritten);
    ASSERT_TRUE(double_.http().releaseHeld());
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Had the stream tried to parse the header alone or the first 20 bytes, it would have logged
    // this line.
    EXPECT_FALSE(logged("no JSON value!"));
}

TEST_F(StreamTest, ChunkCutInTwoIsDispatchedOnceAfterTheSecondPart)
{
    connectAndSubscribe();
    Recorder r;
    stream()->addNotifierChannel(pushChannel(), 0, &r, r.action());
    const quint64 before = stream()->bytesRead();
    // Nine bytes take in the size line and the start of the JSON: with a two digit size, four
    // bytes go to the size line and five to the body. The cut thus falls inside the data.
    double_.http().splitNextWrite({9});
    ASSERT_TRUE(double_.cometd().push(pushChannel(), Dict{{"player count", 2}}));
    // Waits for exactly these nine bytes to be read, so that the empty recorder below shows a
    // parser holding back and not a delivery still on its way.
    ASSERT_TRUE(waitFor([&] { return stream()->bytesRead() == before + 9; }));
    EXPECT_TRUE(r.seen.isEmpty());
    double_.http().releaseHeld();
    ASSERT_TRUE(waitFor([&] { return !r.seen.isEmpty(); }));
    EXPECT_EQ(r.seen.size(), 1);
    EXPECT_EQ(r.seen[0].value("data").toDict().value("player count").toInt(), 2);
}

TEST_F(StreamTest, TwoChunksInOneWriteAreBothDispatchedInOrder)
{
    connectAndSubscribe();
    Recorder r;
    stream()->addNotifierChannel(pushChannel(), 0, &r, r.action());
    const auto body = [&](int n) { return Json::write(List{Dict{{"channel", pushChannel()}, {"data", Dict{{"n", n}}}}}); };
    // Both chunks go out in one write, so a parser that stopped after the first would leave the
    // second lying until more data came.
    ASSERT_TRUE(double_.cometd().pushChunks({body(1), body(2)}));
    ASSERT_TRUE(waitFor([&] { return r.seen.size() == 2; }));
    EXPECT_EQ(r.seen[0].value("data").toDict().value("n").toInt(), 1);
    EXPECT_EQ(r.seen[1].value("data").toDict().value("n").toInt(), 2);
}

TEST_F(StreamTest, BurstOfExactlyOneReadSliceIsParsedWithoutWaitingForMore)
{
    connectAndSubscribe();
    Recorder r;
    stream()->addNotifierChannel(pushChannel(), 0, &r, r.action());
    // A read that fills the slice exactly looks the same as one with more data behind it. Nothing
    // follows this chunk, so a stream that waited for another read before parsing would never
    // deliver it.
    const QByteArray chunk = chunkOfExactly(int(ZVNotificationStream::kReadSlice), pushChannel());
    // Also catches the empty result given when no padding fits.
    ASSERT_EQ(chunk.size(), ZVNotificationStream::kReadSlice);
    ASSERT_TRUE(double_.cometd().pushRaw(chunk));
    ASSERT_TRUE(waitFor([&] { return r.seen.size() == 1; }));
}

TEST_F(StreamTest, GarbageBetweenChunksIsSkippedAndTheChunksAfterItStillArrive)
{
    connectAndSubscribe();
    Recorder r;
    stream()->addNotifierChannel(pushChannel(), 0, &r, r.action());
    const auto good = [&](int n) {
        return HttpDoubleConnection::chunk(Json::write(List{Dict{{"channel", pushChannel()}, {"data", Dict{{"n", n}}}}}));
    };
    // Two kinds of garbage lie between the good messages: a correctly framed chunk whose content
    // is no JSON, and a line that is no chunk size at all. The parser must get past both and find
    // the next real size line.
    ASSERT_TRUE(double_.cometd().pushRaw(good(1) + HttpDoubleConnection::chunk("this is { no json") + "zz not a size\r\n" +
                                         good(2)));
    ASSERT_TRUE(waitFor([&] { return r.seen.size() == 2; }));
    EXPECT_EQ(r.seen[1].value("data").toDict().value("n").toInt(), 2);
    EXPECT_TRUE(logged("no JSON value!"));
    // The garbage costs only itself: the stream stays subscribed and does not reconnect.
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
}

TEST_F(StreamTest, ServerClosingTheStreamReconnectsAsTheHandshakeAdvised)
{
    connectAndSubscribe();
    double_.cometd().endStream();
    // The test clock stands still until it is advanced, so the waiting state cannot slip by unseen
    // before this check.
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    EXPECT_TRUE(logged("NSStreamEventEndEncountered. Retrying..."));
    clock_->advance(0.002);  // interval 0 means 1 ms
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamTest, PeerDroppingTheConnectionInsideAChunkReconnects)
{
    connectAndSubscribe();
    // The size line promises 500 bytes (hex 1F4) but only 24 follow, so the connection is dropped
    // while the parser still holds an unfinished chunk.
    ASSERT_TRUE(double_.cometd().pushRaw("1F4\r\n[{\"channel\":\"/x\",\"data\":"));
    ASSERT_TRUE(waitFor([&] { return stream()->bytesRead() > 0 && double_.http().openConnections() > 0; }));
    double_.http().dropConnections();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    clock_->advance(0.002);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

// One piece of advice with the two clock steps that bracket its deadline: just short of it after
// the first, past it after both.
struct AdviceCase {
    const char* name;
    Dict advice;
    double before;  // nothing yet after this long
    double after;   // reopened after this much more (0: never)
};

class ForcedReconnectTest : public StreamTest, public ::testing::WithParamInterface<AdviceCase> {};

TEST_P(ForcedReconnectTest, FollowsTheAdvice)
{
    const AdviceCase& c = GetParam();
    connectAndSubscribe();
    ASSERT_TRUE(double_.cometd().forceReconnect(c.advice));
    // A zero here marks the case that must not reconnect at all. It has no waiting state to reach,
    // so it is checked separately.
    if (c.after == 0) {
        // Advice "none": the message is taken, and nothing is armed.
        ASSERT_TRUE(waitFor([&] { return stream()->advice() == c.advice; }));
        // Ten times the wait used for advice without an interval, so a timer armed by mistake
        // would have fired by now.
        clock_->advance(100);
        EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
        EXPECT_EQ(double_.cometd().handshakes(), 1);
        return;
    }
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    // For an interval of 2500 ms the clock stands at 2.4 s after this step, still waiting, and at
    // 2.6 s after the next, when the reopening is due.
    clock_->advance(c.before);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::WaitingToReconnect);
    clock_->advance(c.after);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // The count is two for "retry" as well as "handshake": both start again with a new handshake.
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

// Intervals are in milliseconds and clock steps in seconds. The text "300" must count like a
// number: nothing at 0.29 s, reopened by 0.31 s. An interval of 0 is raised to 1 ms, which lies
// between 0.9 ms and 1.1 ms.
INSTANTIATE_TEST_SUITE_P(
    Advice, ForcedReconnectTest,
    ::testing::Values(AdviceCase{"RetryIntervalZeroWaitsOneMillisecond", Dict{{"reconnect", "retry"}, {"interval", 0}}, 0.0009, 0.0002},
                      AdviceCase{"HandshakeWithInterval", Dict{{"reconnect", "handshake"}, {"interval", 2500}}, 2.4, 0.2},
                      AdviceCase{"IntervalAsText", Dict{{"reconnect", "retry"}, {"interval", "300"}}, 0.29, 0.02},
                      AdviceCase{"NoIntervalWaitsTenSeconds", Dict{{"reconnect", "retry"}}, 9.9, 0.2},
                      AdviceCase{"NoneNeverReconnects", Dict{{"reconnect", "none"}}, 0, 0}),
    [](const ::testing::TestParamInfo<AdviceCase>& info) { return std::string(info.param.name); });

TEST_F(StreamTest, RefusedHandshakeReconnectsOnItsAdvice)
{
    double_.cometd().setHandshakeSuccessful(false);
    double_.cometd().setHandshakeAdvice(Dict{{"reconnect", "retry"}, {"interval", 2000}});
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    // Changed while the retry is still waiting, so the second handshake is the first that can
    // succeed.
    double_.cometd().setHandshakeSuccessful(true);
    clock_->advance(1.9);
    EXPECT_EQ(double_.cometd().handshakes(), 1);
    clock_->advance(0.2);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

TEST_F(StreamTest, RefusedHandshakeWithoutAdviceRetriesAfterTenSeconds)
{
    double_.cometd().setHandshakeSuccessful(false);
    // The refusal carries no advice, which leaves the stream with its own wait of ten seconds.
    double_.cometd().setHandshakeAdvice(Dict::null());
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    double_.cometd().setHandshakeSuccessful(true);
    // The new advice is on the double only and reaches the stream with the next handshake. It does
    // not shorten the wait already running, as the unchanged count at 9.9 s shows.
    double_.cometd().setHandshakeAdvice(Dict{{"reconnect", "retry"}, {"interval", 0}});
    clock_->advance(9.9);
    EXPECT_EQ(double_.cometd().handshakes(), 1);
    clock_->advance(0.2);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

TEST_F(StreamTest, HandshakeReplyThatIsNoJSONStartsOverInsteadOfHanging)
{
    int calls = 0;
    // This route answers /cometd in place of the Cometd double, so the attempts are counted here
    // and not by its handshake counter.
    double_.http().route("/cometd", [&](HttpDoubleConnection& c, const RecordedRequest&) {
        ++calls;
        c.reply(200, "<html>surprise</html>", {}, "text/html");
    });
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    EXPECT_TRUE(logged("no JSON value!"));
    // An HTML page brings no advice, so the ten second wait applies.
    clock_->advance(10.0);
    // The clock only starts the new attempt; the connection itself runs over a real socket and
    // needs the event loop.
    ASSERT_TRUE(waitFor([&] { return calls >= 2; }));
}

TEST_F(StreamTest, RefusedSubscriptionReconnects)
{
    // The handshake succeeds and only the subscription is refused. The stream does not repeat the
    // subscription alone but begins again, hence two handshakes at the end.
    double_.cometd().setSubscribeSuccessful(false);
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::WaitingToReconnect));
    double_.cometd().setSubscribeSuccessful(true);
    clock_->advance(0.002);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamTest, ClientIdFromTheServerCannotChangeTheMessages)
{
    // Pasted into a message as plain text, this id would close its own string and add a second
    // channel key. Written as a JSON value, it comes back from the double unchanged and adds no
    // disconnect message.
    const QString hostile = QStringLiteral("x\",\"channel\":\"/meta/disconnect");
    double_.cometd().setNextClientId(hostile);
    open();
    ASSERT_TRUE(waitFor([&] { return double_.cometd().messages("/meta/connect").size() == 1; }));
    const Dict connect = double_.cometd().messages("/meta/connect")[0];
    EXPECT_EQ(connect.value("clientId").toString(), hostile);
    EXPECT_TRUE(double_.cometd().messages("/meta/disconnect").isEmpty());
    EXPECT_EQ(double_.cometd().messages("/meta/subscribe")[0].value("subscription").toString(), "/" + hostile + "/**");
}

TEST_F(StreamTest, RequestCutShortGoesOutWholeButNeverOnANewConnection)
{
    connectAndSubscribe();
    // Larger than the stream's write buffer by 100000 characters, so the first write cannot take
    // all of it and the rest has to stay in dataWaiting.
    const QString big(int(ByteStream::kDefaultWriteCapacity) + 100000, u'x');
    stream()->writeToStream(Dict{{"channel", "/slim/big"}, {"data", big}});
    EXPECT_FALSE(stream()->dataWaiting().isEmpty());
    // Written while the big message is still cut. Its bytes must queue behind the remainder, or
    // they would land in the middle of the big message's body.
    stream()->writeToStream(Dict{{"channel", "/slim/small"}});
    ASSERT_TRUE(waitFor([&] { return double_.cometd().messages("/slim/big").size() == 1; }, 10000));
    // The full length shows that the remainder followed on the same connection without a gap.
    EXPECT_EQ(double_.cometd().messages("/slim/big")[0].value("data").toString().size(), big.size());

    stream()->writeToStream(Dict{{"channel", "/slim/big"}, {"data", big}});
    ASSERT_FALSE(stream()->dataWaiting().isEmpty());
    // A new connection must begin with a whole request. The remainder would be meaningless there
    // without its first part, so reopening discards it.
    stream()->createStream(false);
    EXPECT_TRUE(stream()->dataWaiting().isEmpty());
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Still the one from before: the second big message was given up, neither completed nor
    // repeated.
    EXPECT_EQ(double_.cometd().messages("/slim/big").size(), 1);
}

TEST_F(StreamTest, UnansweredOpeningStartsOverAfterFiveSeconds)
{
    // A port where nothing listens yet: the opening fails and waits.
    ClosedPort closed;
    const quint16 port = closed.port();
    // Zero means that no port could be had, and the rest of the test would have nothing to connect
    // to.
    ASSERT_NE(port, 0);
    open(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(waitFor([&] { return logs_.filter("refused", Qt::CaseInsensitive).size() >= 1; }));
    // The refusal alone does not move the state to WaitingToReconnect. It is the five second
    // opening guard that gets the stream going again.
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Opened);

    HttpDouble http(port);
    CometdDouble cometd(http);
    // The port has to be given up before the double can listen on the same number, which the
    // stream already has in its address.
    closed.release();
    ASSERT_TRUE(http.listen());
    // The clock has not moved since the opening, so these steps stop at 4.9 s and 5.1 s, on either
    // side of the guard.
    clock_->advance(4.9);
    EXPECT_EQ(cometd.handshakes(), 0);
    clock_->advance(0.2);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

TEST_F(StreamTest, DisconnectClosesForGoodUntilOpenedAgain)
{
    connectAndSubscribe();
    stream()->disconnect(true);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Closed);
    EXPECT_FALSE(stream()->isConnected());
    // Longer than the opening guard and the ten second retry, so either of them, if left armed,
    // would have caused another handshake.
    clock_->advance(60);
    EXPECT_EQ(double_.cometd().handshakes(), 1);
    stream()->createStream(false);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

TEST_F(StreamTest, OnlyAStaleStreamIsReopenedOnRequest)
{
    connectAndSubscribe();
    // With true, the stream is reopened only if it is stale; this one has just been subscribed and
    // is left as it is. With false, as in the tests above, it is reopened regardless.
    stream()->createStream(true);
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::Subscribed);
    // Two heartbeats without an open or read event between them mark it stale.
    stream()->_heartbeat();
    clock_->advance(ZVNotificationStream::kHeartbeatInterval);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(double_.cometd().handshakes(), 2);
}

TEST_F(StreamTest, OnlineServiceHeaderMakesContextMenusAvailable)
{
    // Set before opening, because the server learns of it from the header of a reply.
    double_.http().setServerHeader("MySqueezebox (7.9)");
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_TRUE(server_->canContextMenu());
}

TEST_F(StreamTest, OwnAddressIsReportedAndFallsBackToZeros)
{
    // No interface has this name, so no hardware address is found. It is set before opening
    // because the handshake reports the address.
    NetworkInterfaces::setPreferredInterface(QStringLiteral("no-such-interface"));
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    EXPECT_EQ(AppDelegate::shared().MAC(), "00:00:00:00:00:00");
    // The preference is shared by the whole process, so it is put back for the tests that follow.
    NetworkInterfaces::setPreferredInterface(QString());
}

// --- Authentication -----------------------------------------------------------------

struct ChallengeCase {
    const char* name;
    QByteArray challenge;  // null: no field
    QString lookupRealm;
};

class StreamAuthTest : public StreamTest, public ::testing::WithParamInterface<ChallengeCase> {};

TEST_P(StreamAuthTest, StoredCredentialAnswersTheChallenge)
{
    const ChallengeCase& c = GetParam();
    double_.http().requireBasicAuth("user", "secret", c.challenge);
    // Host, port and realm together select the stored credential. If the stream read another realm
    // from the challenge, it would not find this one.
    ProtectionSpace space;
    space.host = "127.0.0.1";
    space.port = double_.httpPort();
    space.realm = c.lookupRealm;
    CredentialStore::shared().setDefaultCredential({"user", "secret"}, space);
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Without a challenge field the stream's own realm stays empty, while the lookup still falls
    // back to "SqueezeCenter". The two therefore differ in that case.
    EXPECT_EQ(stream()->realm(), c.lookupRealm == "SqueezeCenter" ? QString() : c.lookupRealm);
    const QList<RecordedRequest> posts = double_.http().requests("/cometd");
    // The last POST is taken because the first ones went out before the challenge was answered.
    EXPECT_EQ(posts.last().header("Authorization"), "Basic " + QByteArray("user:secret").toBase64());
    ASSERT_TRUE(server_->URLCredential().has_value());
    EXPECT_EQ(server_->URLCredential()->user, "user");
    // The requests meet the same challenge (and bring up the prompt).
    ASSERT_FALSE(requests_.jsonrpc.isEmpty());
    EXPECT_EQ(requests_.jsonrpc[0].fragment, Value(List{"version", "?"}));
}

// An unquoted realm ends at the first space, so "Squeezebox Server" is looked up as "Squeezebox".
INSTANTIATE_TEST_SUITE_P(Realms, StreamAuthTest,
                         ::testing::Values(ChallengeCase{"Quoted", "Basic realm=\"Logitech Media Server\"", "Logitech Media Server"},
                                           ChallengeCase{"Unquoted", "Basic realm=Squeezebox Server", "Squeezebox"},
                                           ChallengeCase{"MissingField", QByteArray(), "SqueezeCenter"}),
                         [](const ::testing::TestParamInfo<ChallengeCase>& info) { return std::string(info.param.name); });

TEST_F(StreamTest, RefusedCredentialIsNotSentAgainInALoop)
{
    double_.http().requireBasicAuth("user", "right", "Basic realm=\"LMS\"");
    ProtectionSpace space;
    space.host = "127.0.0.1";
    space.port = double_.httpPort();
    space.realm = "LMS";
    CredentialStore::shared().setDefaultCredential({"user", "wrong"}, space);
    open();
    // The first challenge answers the request without a credential, the second the one with the
    // wrong password. After that the stream must have stopped sending and scheduled another look
    // at the store.
    ASSERT_TRUE(waitFor([&] { return double_.http().challengesSent() == 2 && stream()->bytesRead() > 0 &&
                                     Scheduler::instance().isPending(stream(), "findCredentials"); }));
    EXPECT_EQ(stream()->sState(), ZVNotificationStream::HandshakeWritten);
    // The refused credential is taken off the server, so that other requests do not pick it up
    // from there.
    EXPECT_FALSE(server_->URLCredential().has_value());
    clock_->advance(5.1);  // still the refused one: waits again
    EXPECT_TRUE(Scheduler::instance().isPending(stream(), "findCredentials"));
    // The store was looked at again after five seconds, but the same credential was not sent a
    // second time, so no third challenge came.
    EXPECT_EQ(double_.http().challengesSent(), 2);

    // The user gives the right one; the next try uses it.
    CredentialStore::shared().setDefaultCredential({"user", "right"}, space);
    clock_->advance(5.1);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
}

TEST(StreamRealm, ReadFromTheChallengeField)
{
    // An unquoted realm ends at a space, a quoted one needs its closing quote or counts as empty,
    // and a field without a realm gives its first word. With two schemes in one field, the realm
    // of Basic is taken, not that of the Digest before it.
    const struct {
        QString field;
        QString realm;
    } cases[] = {
        {"Basic realm=\"Logitech Media Server\"", "Logitech Media Server"},
        {"Basic realm=SqueezeCenter", "SqueezeCenter"},
        {"Basic realm=Squeezebox Server", "Squeezebox"},
        {"Basic", "Basic"},
        {"Basic  charset=UTF-8", "Basic"},
        {"Basic realm=\"\"", QString()},
        {"Basic realm=\"open", QString()},
        {"Digest realm=\"a\", Basic realm=\"b\"", "b"},
        {"Basic realm=", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZVNotificationStream::realmFromChallenge(c.field), c.realm) << c.field.toStdString();
}

// --- Dispatch -----------------------------------------------------------------------

class DispatchTest : public StreamTest {
protected:
    // The channel contains the client id, so it can be read only after the subscription. The tests
    // then hand messages straight to processJSONDictionary, with no network or timing involved.
    void SetUp() override
    {
        StreamTest::SetUp();
        connectAndSubscribe();
        channel_ = stream()->requestChannel();
    }
    // The id is a Value so that a test can send it as text, as a number or as null.
    Dict message(const QString& channel, const Value& id) { return Dict{{"channel", channel}, {"id", id}, {"data", Dict{}}}; }
    QString channel_;
};

TEST_F(DispatchTest, ReplyToARequestReachesItsNotifierOnce)
{
    Recorder seven, other;
    stream()->addNotifierChannel(channel_, 7, &seven, seven.action());
    stream()->addNotifierChannel(channel_, 8, &other, other.action());
    stream()->processJSONDictionary(message(channel_, "7"));  // ids come as texts
    // The same id again, now as a number. The notifier was removed with its first reply, so this
    // one finds nobody.
    stream()->processJSONDictionary(message(channel_, 7));
    EXPECT_EQ(seven.seen.size(), 1);
    EXPECT_TRUE(other.seen.isEmpty());
}

TEST_F(DispatchTest, MessageWithoutIdReachesEveryNotifierOfTheChannelAndRemovesNone)
{
    Recorder a, b;
    stream()->addNotifierChannel(channel_, 7, &a, a.action());
    stream()->addNotifierChannel(channel_, 9, &b, b.action());
    // An id of 0 and a null id are treated alike: the message answers no particular request, so
    // both notifiers hear it and both stay for the next one.
    stream()->processJSONDictionary(message(channel_, 0));
    stream()->processJSONDictionary(message(channel_, Value()));
    EXPECT_EQ(a.seen.size(), 2);
    EXPECT_EQ(b.seen.size(), 2);
}

TEST_F(DispatchTest, SubscriptionPushReachesItsNotifierEveryTime)
{
    Recorder r;
    const QString push = "/" + server_->clientId() + "/slim/playerstatus/02:00:00:00:00:01";
    stream()->addNotifierChannel(push, 0, &r, r.action());
    // A notifier registered with id 0 hears its channel whatever id a message carries, and
    // delivery does not use it up.
    for (const Value& id : {Value("5"), Value(6), Value()})
        stream()->processJSONDictionary(message(push, id));
    EXPECT_EQ(r.seen.size(), 3);
}

TEST_F(DispatchTest, NotifierAddedDuringADispatchHearsOnlyTheNextMessage)
{
    Recorder late;
    QObject host;
    // The action adds the same registration at both messages. The first must not reach the
    // newcomer, although it joins during that dispatch; at the second, the repeated registration
    // is not kept twice, so one message is heard.
    stream()->addNotifierChannel("/c", 0, &host, {"add", [&](const Dict&) { stream()->addNotifierChannel("/c", 0, &late, late.action()); }});
    stream()->processJSONDictionary(message("/c", 0));
    EXPECT_TRUE(late.seen.isEmpty());
    stream()->processJSONDictionary(message("/c", 0));
    EXPECT_EQ(late.seen.size(), 1);
}

TEST_F(DispatchTest, RemovalsDuringADispatchWaitUntilItEnds)
{
    Recorder a, b;
    // The removals come from inside a notifier that runs before both of b's. Taking them out at
    // once would change the list while it is being walked.
    stream()->addNotifierChannel("/c", 0, &a, {"drop", [&](const Dict& m) {
                                               a.seen.append(m);
                                               stream()->removeNotifiersForTarget(&b);
                                               stream()->removeNotifiersForID(3);
                                           }});
    stream()->addNotifierChannel("/c", 0, &b, b.action());
    stream()->addNotifierChannel("/c", 3, &b, b.action("three"));
    stream()->processJSONDictionary(message("/c", 0));
    EXPECT_EQ(b.seen.size(), 2);  // both of b's still heard this one
    stream()->processJSONDictionary(message("/c", 0));
    EXPECT_EQ(b.seen.size(), 2);
    EXPECT_EQ(a.seen.size(), 2);
}

TEST_F(DispatchTest, RemovalByIdDuringADispatchHappensOnTheNextPass)
{
    Recorder a, victim;
    // The removed id belongs to another channel, so the running dispatch does not touch that
    // notifier and the count alone shows when it goes.
    stream()->addNotifierChannel("/c", 0, &a, {"drop", [&](const Dict&) { stream()->removeNotifiersForID(4); }});
    stream()->addNotifierChannel("/d", 4, &victim, victim.action());
    const int before = stream()->notifierCount();
    stream()->processJSONDictionary(message("/c", 0));
    // The end of the dispatch does not remove it yet; the scheduler's next pass does.
    EXPECT_EQ(stream()->notifierCount(), before);
    clock_->runPending();
    EXPECT_EQ(stream()->notifierCount(), before - 1);
}

TEST_F(DispatchTest, SameRegistrationTwiceIsKeptOnceOnlyWithoutId)
{
    Recorder r;
    // Counts are taken relative to this one because a subscribed stream may already hold notifiers
    // of its own.
    const int before = stream()->notifierCount();
    stream()->addNotifierChannel("/c", 0, &r, r.action());
    stream()->addNotifierChannel("/c", 0, &r, r.action());
    EXPECT_EQ(stream()->notifierCount(), before + 1);
    // With an id, each registration stands for a request awaiting its own reply, so equal ones are
    // both kept: one from before plus two makes three.
    stream()->addNotifierChannel("/c", 5, &r, r.action());
    stream()->addNotifierChannel("/c", 5, &r, r.action());
    EXPECT_EQ(stream()->notifierCount(), before + 3);
    // A registration without a target or without an action is ignored, since it could not be
    // delivered.
    stream()->addNotifierChannel("/c", 0, nullptr, r.action());
    stream()->addNotifierChannel("/c", 0, &r, MessageAction{});
    EXPECT_EQ(stream()->notifierCount(), before + 3);
}

TEST_F(DispatchTest, RemovalByTargetAndChannel)
{
    Recorder r;
    stream()->addNotifierChannel("/a", 0, &r, r.action());
    stream()->addNotifierChannel("/b", 0, &r, r.action());
    // With a channel given, the target loses only its notifiers there. The later call without one
    // removes the rest.
    stream()->removeNotifiersForTarget(&r, "/a");
    stream()->processJSONDictionary(message("/a", 0));
    stream()->processJSONDictionary(message("/b", 0));
    EXPECT_EQ(r.seen.size(), 1);
    stream()->removeNotifiersForTarget(&r);
    stream()->processJSONDictionary(message("/b", 0));
    EXPECT_EQ(r.seen.size(), 1);
}

TEST_F(DispatchTest, TargetThatWentAwayIsSkipped)
{
    auto gone = std::make_unique<Recorder>();
    bool called = false;
    // The action touches only the local flag and not the recorder, so a wrong call would show as a
    // failed check and not as an access to a destroyed object.
    stream()->addNotifierChannel("/c", 0, gone.get(), {"x", [&](const Dict&) { called = true; }});
    gone.reset();
    stream()->processJSONDictionary(message("/c", 0));
    EXPECT_FALSE(called);
}

TEST_F(DispatchTest, MessagesWithoutATextChannelReachNobody)
{
    Recorder r;
    // Listens on the text "5" to catch a channel given as the number 5 being turned into text.
    // Such a message, like one with no channel, must be dropped.
    stream()->addNotifierChannel("5", 0, &r, r.action());
    stream()->processJSONDictionary(Dict{{"channel", 5}});
    stream()->processJSONDictionary(Dict{{"data", 1}});
    EXPECT_TRUE(r.seen.isEmpty());
}

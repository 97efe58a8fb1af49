// JSON-RPC requests against the loopback double: what goes on the wire, the
// outcome of every kind of reply, the request heap and its cancellations.
#include "RequestsTestSupport.h"
#include "ClosedPort.h"

#include "Json.h"


namespace {

const QString kPlayerID = QStringLiteral("02:00:00:00:00:01");

// One kind of reply and all that must follow from it: what the two actions hear and what outcome()
// says afterwards.
struct OutcomeCase {
    const char* name;
    // Run before the request is made, to set the reply the double will give. An empty script
    // leaves the double's own answer in place.
    std::function<void(ServerDouble&)> script;
    // When false, the test passes an empty ErrorAction, and the failure can then be read only from
    // outcome().
    bool withErrorAction;
    QStringList errors;
    int results;
    ZVRequestOutcome::Kind kind;
    // Stays 0 when the connection ended before any HTTP status arrived.
    int status;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

using K = ZVRequestOutcome::Kind;

// The rows fix an order of judgement: the HTTP status comes first, then whether the body is a JSON
// object, then its error member. A body that would pass alone is therefore refused under status
// 500, and an error text under status 200 is a ReplyError, not an HttpStatus.
const OutcomeCase kOutcomes[] = {
    {"ResultObject", [](ServerDouble&) {}, true, {}, 1, K::Success, 200},
    {"NullErrorIsASuccess",
     [](ServerDouble& d) {
         // The error key is present but null, which must count as no error. A check for the key
         // alone would turn this success into a failure.
         d.jsonrpc().setRawReply("version", 200, R"({"id":1,"result":{"_version":"8.3.0"},"error":null})", "application/json");
     },
     true, {}, 1, K::Success, 200},
    {"ErrorText", [](ServerDouble& d) { d.jsonrpc().setError("version", "no such thing"); }, true, {"[ERR]"}, 0, K::ReplyError, 200},
    {"ErrorWithoutErrorActionIsNoResult", [](ServerDouble& d) { d.jsonrpc().setError("version", "no such thing"); }, false, {}, 0,
     K::ReplyError, 200},
    {"NotJSON", [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 200, "hello there", "text/plain"); }, true,
     {"[CONN] Unexpected response 'hello there'."}, 0, K::UnexpectedResponse, 200},
    {"ArrayIsNoReply", [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 200, "[1,2]", "application/json"); }, true,
     {"[CONN] Unexpected response '[1,2]'."}, 0, K::UnexpectedResponse, 200},
    {"Status500WithAPage",
     [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 500, "<html><body>500 Internal Server Error</body></html>"); },
     true, {"[CONN] Connect error, code 500."}, 0, K::HttpStatus, 500},
    {"Status500WithAResult",
     [](ServerDouble& d) {
         // The body is the same as that of a good reply, so only the status can cause the failure.
         // No result may be delivered.
         d.jsonrpc().setRawReply("version", 500, R"({"id":1,"result":{"_version":"8.3.0"}})", "application/json");
     },
     true, {"[CONN] Connect error, code 500."}, 0, K::HttpStatus, 500},
    {"Status500WithoutErrorActionIsNoResult",
     [](ServerDouble& d) {
         // Without an error action the success action must not be called in its place. This
         // differs from the image loader, which then calls its success action with a null image.
         d.jsonrpc().setRawReply("version", 500, R"({"id":1,"result":{"_version":"8.3.0"}})", "application/json");
     },
     false, {}, 0, K::HttpStatus, 500},
    {"Status404", [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 404, "<html>404</html>"); }, true,
     {"[CONN] Connect error, code 404."}, 0, K::HttpStatus, 404},
    {"DroppedConnection",
     [](ServerDouble& d) {
         // The reply is held so that it cannot win the race against the drop. The queued
         // connection lets the double finish handling the command before its connections are
         // closed from the event loop.
         d.jsonrpc().setHeld("version");
         QObject::connect(&d.jsonrpc(), &JsonRpcDouble::commandReceived, &d.http(), [&d] { d.http().dropConnections(); },
                          Qt::QueuedConnection);
     },
     true, {"[CONN] Connect error."}, 0, K::ConnectError, 0},
};

}  // namespace

class OutcomeTest : public RequestsTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Runs one request against the scripted double, then compares what was heard with what outcome()
// keeps. The exact counts on both lists show that a reply is reported once, and never as both an
// error and a result.
TEST_P(OutcomeTest, ReportsOnceAndNeverBoth)
{
    const OutcomeCase& c = GetParam();
    c.script(double_);
    ZVServer* server = offline();
    ZVPlayer* player = ZVPlayer::ZVPlayerWithID(kPlayerID, server);
    Listener listener;
    ZVJSONRPCRequest request(server, player, List{"version", "?"});
    request.setTarget(&listener, listener.result(), c.withErrorAction ? listener.error() : ErrorAction());
    request.call();
    // Waits for the request to finish rather than for the listener, because rows without an error
    // action fail in silence and the listener would never hear a thing.
    ASSERT_TRUE(waitFor([&] { return !request.busy(); }));

    EXPECT_EQ(listener.errors, c.errors);
    EXPECT_EQ(listener.results.size(), c.results);
    EXPECT_EQ(request.outcome().kind, c.kind);
    EXPECT_EQ(request.outcome().httpStatus, c.status);
    // Every error of this table must name the request it belongs to, so that a listener with
    // several requests can tell them apart.
    if (!c.errors.isEmpty()) {
        EXPECT_EQ(listener.errorRequests.value(0), &request);
    }
    if (c.results > 0) {
        EXPECT_EQ(listener.results[0], Value(Dict{{"_version", "8.3.0"}}));
        EXPECT_EQ(listener.resultPlayers[0], player);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, OutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

namespace {
// The version reply padded with blanks to exactly that many bytes.
QByteArray versionReplyOf(qsizetype bytes)
{
    // This text is 38 bytes long, so bytes must not be smaller than that. Blanks after the closing
    // brace are legal JSON whitespace, and the padded reply still parses.
    QByteArray body = R"({"id":1,"result":{"_version":"8.3.0"}})";
    // Asked for 100 bytes, this adds 100 - 38 = 62 blanks.
    body.append(bytes - body.size(), ' ');
    return body;
}

// One reply size measured against kSmallReplyLimit, which the test sets on the request before the
// call.
struct SizeCase {
    const char* name;
    std::function<void(ServerDouble&)> script;
    bool succeeds;
    bool endless;  // the host would go on sending: the request must stop it
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The limit is inclusive: a body of exactly kSmallReplyLimit bytes succeeds and one more byte
// fails. Both bodies hold the same valid JSON, so the size alone decides.
const SizeCase kSizes[] = {
    {"AtTheLimit",
     [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 200, versionReplyOf(kSmallReplyLimit), "application/json"); }, true,
     false},
    {"OneBytePast",
     [](ServerDouble& d) { d.jsonrpc().setRawReply("version", 200, versionReplyOf(kSmallReplyLimit + 1), "application/json"); },
     false, false},
    {"NeverEnding", [](ServerDouble& d) { d.jsonrpc().setEndless("version"); }, false, true},
    // Known from the header: no byte of the body is waited for.
    {"DeclaredPastTheLimit",
     [](ServerDouble& d) {
         // The declared length is 2 to the power of 30 bytes, one GiB.
         d.jsonrpc().setEndless("version", {{"Content-Length", "1073741824"}});
         // The body is held back after the header, so the request can fail only by what the header
         // declares and not by counting bytes.
         d.http().splitNextReplyAfterHeader();
     },
     false, true},
};
}  // namespace

class ReplySizeTest : public RequestsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ReplySizeTest, PastTheLargestReplyTheRequestFailsAsADroppedConnectionDoes)
{
    const SizeCase& c = GetParam();
    c.script(double_);
    Listener listener;
    ZVJSONRPCRequest request(offline(), nullptr, List{"version", "?"});
    request.setMaxReplyBytes(kSmallReplyLimit);
    request.setTarget(&listener, listener.result(), listener.error());
    request.call();
    // A request that kept reading an endless reply would stay busy, and the wait would fail here.
    ASSERT_TRUE(waitFor([&] { return !request.busy(); }));

    if (c.succeeds) {
        EXPECT_TRUE(listener.errors.isEmpty());
        EXPECT_EQ(listener.results, (QList<Value>{Dict{{"_version", "8.3.0"}}}));
        return;
    }
    // The text and the kind are those of the DroppedConnection row above: a listener cannot tell a
    // reply that was too large from a lost connection.
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error."});
    EXPECT_EQ(listener.errorRequests, QList<QObject*>{&request});
    EXPECT_TRUE(listener.results.isEmpty());
    EXPECT_EQ(request.outcome().kind, K::ConnectError);
    // In the OneBytePast row the host has a finite reply to send, so only the endless rows can
    // show that the request itself broke off the transfer.
    if (c.endless) {
        // Stopped, not only ignored: the host sees the connection go.
        EXPECT_TRUE(waitFor([&] { return double_.http().openConnections() == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReplySizeTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST_F(RequestsTest, ARefusalIsReportedAtItsHeaderAndItsBodyIsDropped)
{
    // The body holds a valid result on purpose: if it were read after the refusal, it would show
    // up as a second report.
    double_.jsonrpc().setRawReply("version", 500, R"({"id":1,"result":{"_version":"8.3.0"}})", "application/json");
    double_.http().splitNextReplyAfterHeader();
    ZVServer* server = offline();
    Listener listener;
    ZVJSONRPCRequest request(server, nullptr, List{"version", "?"});
    request.setTarget(&listener, listener.result(), listener.error());
    request.call();
    ASSERT_TRUE(heardAtLeast(listener, 1));
    // The connection is still held at this point, which proves that the error came from the header
    // alone.
    EXPECT_EQ(double_.http().holdingConnections(), 1);  // the body has not even been sent
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error, code 500."});
    EXPECT_FALSE(request.busy());
    double_.http().releaseHeld();
    // A second command makes the event loop run on after the held body is released. Exactly one
    // error and the one rescan result at the end show that the late body was dropped.
    server->requestCMD(List{"rescanprogress"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 2));
    EXPECT_EQ(listener.errors.size(), 1);
    EXPECT_EQ(listener.results, (QList<Value>{Dict{{"rescan", 0}}}));
}

TEST_F(RequestsTest, NoServerListeningIsAConnectError)
{
    const ClosedPort closed;
    // The server is given an address where nobody listens, in place of the double's.
    ZVServer* server = offline(QStringLiteral("127.0.0.1:%1").arg(closed.port()));
    Listener listener;
    server->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 1));
    // The text carries no code because no HTTP answer was received, unlike the "code 404" and
    // "code 500" texts above.
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error."});
    EXPECT_TRUE(listener.results.isEmpty());
}

TEST_F(RequestsTest, TheBodyIsTheCommandAsJSON)
{
    ZVServer* server = offline();
    Listener listener;
    server->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 1));
    const QList<RecordedRequest> posts = double_.http().requests("/jsonrpc.js");
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].method, "POST");
    // Compared byte for byte, so the order of the keys and the lack of blanks count too. The null
    // player becomes an empty string, the first of the two params.
    EXPECT_EQ(posts[0].body, R"({"id":1,"method":"slim.request","params":["",["version","?"]]})");
    EXPECT_EQ(posts[0].header("User-Agent"), "Zorvo/" KALVEX_VERSION);
    EXPECT_EQ(posts[0].header("Authorization"), QByteArray());
    EXPECT_EQ(listener.results.value(0), Value(Dict{{"_version", "8.3.0"}}));
}

// --- Words stay words ---------------------------------------------------------------------------

namespace {
// The fragment is what the caller passes to requestCMD, and words is the list the double must
// receive for it.
struct WordsCase {
    const char* name;
    Value fragment;
    List words;
};
void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.name; }

// Pasted into JSON text without escaping, this value would end its own string and list at the
// quote and bracket, and open a second list that starts with rescan.
const QString kQuoted = QStringLiteral("term:Say \"hi\"], [\"rescan");
// Holds a backslash right before a quote. Escaping the quote alone would turn \" into \\", an
// escaped backslash followed by a quote that closes the string, so backslashes must be escaped as
// well.
const QString kSlashed = QStringLiteral("term:back\\slash\\\" \"wipecache");

// A command may come as a list, as JSON text or as a menu's dictionary. In the dictionary each
// parameter becomes one key:value word after the cmd words: menu with the number 1 gives "menu:1",
// while the null skip gives no word at all.
const WordsCase kWords[] = {
    {"QuoteInAList", List{"search", 0, 100, kQuoted}, List{"search", 0, 100, kQuoted}},
    {"BackslashInAList", List{"search", 0, 100, kSlashed}, List{"search", 0, 100, kSlashed}},
    {"QuoteInJSONText", QString::fromUtf8(Json::write(List{"search", 0, 100, kQuoted})), List{"search", 0, 100, kQuoted}},
    {"QuoteInAMenuParameter", Dict{{"cmd", List{"search"}}, {"params", Dict{{"term", "x\",\"wipecache"}, {"skip", Value()}}}},
     List{"search", "term:x\",\"wipecache"}},
    {"NumberInAMenuParameter", Dict{{"cmd", List{"albums"}}, {"params", Dict{{"menu", 1}}}}, List{"albums", "menu:1"}},
};
}  // namespace

class WordsTest : public RequestsTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(WordsTest, EveryValueStaysOneWord)
{
    ZVServer* server = offline();
    // A player id with quotes in it stays the player id too.
    ZVPlayer* player = ZVPlayer::ZVPlayerWithID(QStringLiteral("02:00\"],[\"wipecache"), server);
    Listener listener;
    server->requestCMD(GetParam().fragment, player, &listener, listener.result(), listener.error());
    // Only what the double received matters here, so the wait is for the command and not for a
    // reply to it.
    ASSERT_TRUE(waitFor([&] { return !double_.jsonrpc().commands().isEmpty(); }));
    const JsonRpcDouble::Command& received = double_.jsonrpc().commands().first();
    EXPECT_EQ(received.player, "02:00\"],[\"wipecache");
    EXPECT_EQ(Value(received.words), Value(GetParam().words));
    const List params = received.request.json().toDict().value("params").toList();
    // Exactly two params, the player and one list of words. A value that broke out of its string
    // could add a third.
    EXPECT_EQ(params.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Fragments, WordsTest, ::testing::ValuesIn(kWords),
                         [](const ::testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.name); });

TEST_F(RequestsTest, TextThatIsNoCommandIsNeverSent)
{
    ZVServer* server = offline();
    Listener listener;
    // Put between brackets this text would read as two lists, rescan and wipecache. On its own it
    // is no JSON list, so nothing may be made of it.
    server->requestCMD(QStringLiteral("\"rescan\"], [\"wipecache"), nullptr, &listener, listener.result(), listener.error());
    // Checked with no wait in between: the refusal is reported inside requestCMD, and no request
    // stays behind in the heap.
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Cannot connect to server."});
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    server->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    // The count is two because the refusal above was the first thing heard.
    ASSERT_TRUE(heardAtLeast(listener, 2));
    EXPECT_EQ(double_.jsonrpc().commands().size(), 1);  // only the real command went out
}

// --- The heap ----------------------------------------------------------------------------------------

TEST_F(RequestsTest, AOneShotRequestLivesInTheHeapUntilItEnds)
{
    Listener listener;
    ZVJSONRPCRequest* request = ZVJSONRPCRequest::RequestWithServer(offline(), nullptr, List{"version", "?"});
    // A QPointer turns null once its object is destroyed, so the test can watch the request
    // without touching it after its end.
    QPointer<ZVJSONRPCRequest> watch(request);
    EXPECT_FALSE(request->isPersistent());
    EXPECT_TRUE(ZVJSONRPCRequest::isInHeap(request));
    request->setTarget(&listener, listener.result(), listener.error());
    request->call();
    ASSERT_TRUE(heardAtLeast(listener, 1));
    // The request has left the heap by the time its listener has been heard, but the object itself
    // is destroyed a little later. Code that runs in between must not take an empty heap to mean a
    // deleted request.
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    EXPECT_TRUE(waitFor([&] { return watch.isNull(); }));  // released at the end of its pass
}

TEST_F(RequestsTest, CancelGarbageCancelsTheTargetsRequestsAndNoOther)
{
    // Held replies keep all four requests in flight, so the cancel below has something to act on.
    double_.jsonrpc().setHeld("rescanprogress");
    ZVServer* server = offline();
    Listener a;
    Listener b;
    for (int i = 0; i < 3; ++i)
        server->requestCMD(List{"rescanprogress"}, nullptr, &a, a.result(), a.error());
    server->requestCMD(List{"rescanprogress"}, nullptr, &b, b.result(), b.error());
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 4);
    // Waits until every command has arrived, so that requests already sent are cancelled and not
    // ones still about to go out.
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 4; }));

    ZVJSONRPCRequest::cancelGarbage(&a);
    // Three of the four requests aimed at a are gone at once, which leaves the one for b.
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 1);
    // Releases the replies of the cancelled requests as well. Once b has been heard, a must still
    // have heard nothing.
    double_.jsonrpc().releaseHeld();
    ASSERT_TRUE(heardAtLeast(b, 1));
    EXPECT_EQ(b.results.value(0), Value(Dict{{"rescan", 0}}));
    EXPECT_EQ(a.heard(), 0);
    EXPECT_TRUE(heapEmpties());
}

TEST_F(RequestsTest, ATargetThatGoesAwayTakesItsRequestsWithIt)
{
    double_.jsonrpc().setHeld("rescanprogress");
    ZVServer* server = offline();
    Listener stays;
    auto leaves = std::make_unique<Listener>();
    server->requestCMD(List{"rescanprogress"}, nullptr, leaves.get(), leaves->result(), leaves->error());
    server->requestCMD(List{"rescanprogress"}, nullptr, &stays, stays.result(), stays.error());
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 2; }));
    // Destroys the target while its request waits for a reply. The heap count is read right after,
    // so the request must be cancelled by the destruction itself and not by a later event.
    leaves.reset();
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 1);
    double_.jsonrpc().releaseHeld();
    ASSERT_TRUE(heardAtLeast(stays, 1));
    EXPECT_TRUE(heapEmpties());
}

TEST_F(RequestsTest, AServerThatGoesAwayCancelsTheRequestsAimedAtIt)
{
    double_.jsonrpc().setHeld("rescanprogress");
    Listener listener;
    offline()->requestCMD(List{"rescanprogress"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 1; }));
    // The heap must be empty as soon as the reset returns, so no request is left that could still
    // use the server.
    dummy_.reset();
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    double_.jsonrpc().releaseHeld();
    EXPECT_EQ(listener.heard(), 0);
}

TEST_F(RequestsTest, APlayerThatGoesAwayCancelsTheRequestsForIt)
{
    double_.jsonrpc().setHeld("status");
    ZVServer* server = offline();
    Listener listener;
    server->requestCMD(List{"status", "-", 1}, ZVPlayer::ZVPlayerWithID(kPlayerID, server), &listener, listener.result(),
                       listener.error());
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 1; }));
    // Makes sure the request was really sent for this player, since otherwise the cancel below
    // would prove nothing about players.
    EXPECT_EQ(double_.jsonrpc().commands().first().player, kPlayerID);
    // Only the players go here. The server and the listener live on, so the empty heap can be due
    // to the player alone.
    ZVPlayer::resetForTests();  // the player list lets go of its players
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    double_.jsonrpc().releaseHeld();
    EXPECT_EQ(listener.heard(), 0);
}

TEST_F(RequestsTest, CollectGarbageEmptiesTheHeapWithoutAWord)
{
    double_.jsonrpc().setHeld("rescanprogress");
    ZVServer* server = offline();
    Listener listener;
    server->requestCMD(List{"rescanprogress"}, nullptr, &listener, listener.result(), listener.error());
    server->requestCMD(List{"rescanprogress"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 2; }));
    // Drops every request whatever its target, and calls neither of the listener's actions.
    ZVJSONRPCRequest::collect_garbage();
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    double_.jsonrpc().releaseHeld();
    // The same server and listener still work afterwards. The single version result shows that the
    // two released replies were not delivered.
    server->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 1));
    EXPECT_EQ(listener.results, (QList<Value>{Dict{{"_version", "8.3.0"}}}));
}

TEST_F(RequestsTest, APersistentRequestIsCalledAgainAndCancelled)
{
    ZVServer* server = offline();
    Listener listener;
    ZVJSONRPCRequest request(server, nullptr, List{"version", "?"});
    request.setTarget(&listener, listener.result(), listener.error());
    // A request built directly belongs to its owner and never enters the heap, which holds what
    // RequestWithServer and requestCMD make.
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    request.call();
    ASSERT_TRUE(heardAtLeast(listener, 1));
    // The same object can be called again once it has finished; target and command stay as they
    // were set.
    request.call();
    ASSERT_TRUE(heardAtLeast(listener, 2));
    EXPECT_FALSE(request.busy());

    // Cancelled while the reply is on its way: nothing is heard.
    double_.jsonrpc().setHeld("version");
    request.call();
    // Busy from the moment call() returns, before any event has been handled.
    EXPECT_TRUE(request.busy());
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 1; }));
    request.cancel();
    // cancel() takes effect at once: the request is idle and its outcome is Cancelled before the
    // event loop runs again.
    EXPECT_FALSE(request.busy());
    EXPECT_EQ(request.outcome().kind, ZVRequestOutcome::Kind::Cancelled);
    double_.jsonrpc().releaseHeld();
    // The next command gives a stray version reply the time to show up. The third result must be
    // that of rescanprogress, so nothing came of the cancelled call.
    server->requestCMD(List{"rescanprogress"}, nullptr, &listener, listener.result(), listener.error());
    ASSERT_TRUE(heardAtLeast(listener, 3));
    EXPECT_EQ(listener.results.last(), Value(Dict{{"rescan", 0}}));
    EXPECT_EQ(listener.results.size(), 3);
}

TEST_F(RequestsTest, ASilentServerTimesOutOnce)
{
    double_.jsonrpc().setHeld("version");
    Listener listener;
    offline()->requestCMD(List{"version", "?"}, nullptr, &listener, listener.result(), listener.error());
    // The request has to be on its way before the clock is moved, or the idle time would not be
    // measured from a running request.
    ASSERT_TRUE(waitFor([&] { return double_.jsonrpc().heldCount() == 1; }));
    // One tick short of kIdleTimeout nothing happens, and the very next tick ends the request. The
    // test clock is moved by hand, so no real time has to pass.
    clock_->advance(ZVJSONRPCRequest::kIdleTimeout - 1);
    EXPECT_EQ(listener.heard(), 0);
    clock_->advance(1);
    EXPECT_EQ(listener.errors, QStringList{"[CONN] Connect error."});
    EXPECT_EQ(ZVJSONRPCRequest::heapSize(), 0);
    // A second full interval must not report the same request again.
    clock_->advance(ZVJSONRPCRequest::kIdleTimeout);
    EXPECT_EQ(listener.errors.size(), 1);
}

TEST_F(RequestsTest, SyncCallKeepsTheReplyBytes)
{
    ZVJSONRPCRequest request(offline(), nullptr, List{"version", "?"});
    Listener listener;
    request.setTarget(&listener, listener.result(), listener.error());
    // Blocks until the reply is in and returns it, so no wait is needed before the checks.
    const ZVJSONRPCRequest::SyncReply reply = request.syncCall();
    EXPECT_EQ(reply.outcome.kind, ZVRequestOutcome::Kind::Success);
    // The body is the whole reply as received, not the unpacked result, so it is parsed here and
    // its result member taken out.
    EXPECT_EQ(Json::read(reply.body).toDict().value("result"), Value(Dict{{"_version", "8.3.0"}}));
    // The target was set, but a synchronous call answers only through its return value.
    EXPECT_EQ(listener.heard(), 0);
    EXPECT_FALSE(request.busy());
}

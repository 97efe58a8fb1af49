// Basic challenges met by the requests: the server's own credential only for
// its own host and port, the stored one up to one failure, then the prompt;
// the realm as the challenge names it.
#include "RequestsTestSupport.h"

#include "ArtworkDouble.h"

namespace {

// Sends requests to loopback HTTP doubles that demand Basic credentials, and checks which
// credentials were offered and in what order. A test guards paths on the double, places
// credentials in the server, in the shared store or behind the prompt, sends a request and waits
// on listener_. The Authorization headers the double recorded then tell the sequence, beginning
// with a bare request that draws the challenge. The server's URLCredential() is read afterwards to
// see whether it was kept, replaced or dropped.
const Credential kRight{QStringLiteral("admin"), QStringLiteral("secret")};
const Credential kWrong{QStringLiteral("admin"), QStringLiteral("guess")};
// The realm equals spaceOf()'s default; if they differed, the stored credentials would not be
// found.
const QByteArray kChallenge = "Basic realm=\"SqueezeCenter\"";

QByteArray basic(const Credential& c) { return "Basic " + (c.user.toUtf8() + ':' + c.password.toUtf8()).toBase64(); }

ProtectionSpace spaceOf(const HttpDouble& http, const QString& realm = QStringLiteral("SqueezeCenter"))
{
    ProtectionSpace space;
    space.host = QStringLiteral("127.0.0.1");
    space.port = http.port();
    space.realm = realm;
    return space;
}

// Stands in for the password prompt screen: answers with what it was given.
class AnsweringQuest final : public ZVPasswordQuest {
public:
    std::optional<Credential> answer;
    int asked = 0;
    // Stays -1 until the prompt is asked, which tells that apart from being asked after no
    // failures.
    int lastFailures = -1;
    std::optional<Credential> lastProposed;
    ZVServer* lastServer = nullptr;

    // What came in is noted before the challenge is answered, so the failure count is the one the
    // prompt was given. Without an answer set, the challenge is cancelled.
    void setServer(ZVServer* server, const std::shared_ptr<ZVAuthChallenge>& challenge, const std::optional<Credential>& proposed) override
    {
        ++asked;
        lastServer = server;
        lastFailures = challenge->previousFailureCount();
        lastProposed = proposed;
        if (answer)
            challenge->useCredential(*answer);
        else
            challenge->cancel();
    }
};

// One entry for each request, empty where it carried no credential, so comparing the list also
// checks the number of attempts.
QList<QByteArray> authorizations(const QList<RecordedRequest>& requests)
{
    QList<QByteArray> out;
    for (const RecordedRequest& r : requests)
        out.append(r.header("Authorization"));
    return out;
}

}  // namespace

class ChallengeTest : public RequestsTest {
protected:
    // /cometd is not among the guarded paths; the test that needs it challenged calls
    // requireBasicAuth() itself.
    void guardJSONRPC(const Credential& c = kRight, const QByteArray& challenge = kChallenge)
    {
        double_.http().requireBasicAuth(c.user, c.password, challenge);
        double_.http().setAuthPaths({"/jsonrpc.js", "/music/", "/moved"});
    }
    Listener listener_;
    // An error ends the wait as well as a result, so callers check which one came. A failed
    // assertion leaves only this helper, not the calling test.
    void version(ZVServer* server)
    {
        server->requestCMD(List{"version", "?"}, nullptr, &listener_, listener_.result(), listener_.error());
        ASSERT_TRUE(heardAtLeast(listener_, 1));
    }
};

TEST_F(ChallengeTest, TheServersCredentialAnswersItsOwnChallenge)
{
    guardJSONRPC();
    ZVServer* server = offline();
    server->setURLCredential(kRight);
    version(server);
    EXPECT_EQ(listener_.results, (QList<Value>{Dict{{"_version", "8.3.0"}}}));
    EXPECT_EQ(authorizations(double_.http().requests("/jsonrpc.js")), (QList<QByteArray>{QByteArray(), basic(kRight)}));
    EXPECT_EQ(server->URLCredential(), kRight);
}

// The other "host" differs only in its port. It accepts the very same credential, so offering the
// server's own there would load the picture instead of giving the error.
TEST_F(ChallengeTest, ACoverOnAnotherHostNeverSeesTheServersCredential)
{
    HttpDouble elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    elsewhere.requireBasicAuth(kRight.user, kRight.password, kChallenge);
    ArtworkDouble::serve(elsewhere, "/covers/", ArtworkDouble::png(QSize(10, 10), Qt::red), "image/png");
    ZVServer* server = offline();
    server->setURLCredential(kRight);  // the same words would open it: they must not be tried

    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server, "http://" + elsewhere.hostPort() + "/covers/a.png");
    loader->setTarget(&listener_, listener_.image(), listener_.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(listener_, 1));
    EXPECT_EQ(listener_.errors, QStringList{"[CONN] Connect error."});
    EXPECT_EQ(authorizations(elsewhere.requests()), QList<QByteArray>{QByteArray()});
    EXPECT_EQ(server->URLCredential(), kRight);  // nor is it forgotten for someone else's refusal

    // That host's own stored credential is its to use.
    CredentialStore::shared().setDefaultCredential(kRight, spaceOf(elsewhere));
    loader = ZVImageLoader::ImageLoaderWithServer(server, "http://" + elsewhere.hostPort() + "/covers/a.png");
    loader->setTarget(&listener_, listener_.image(), listener_.error());
    loader->call();
    // The listener still holds the first loader's error, so the picture is the second thing heard.
    ASSERT_TRUE(heardAtLeast(listener_, 2));
    ASSERT_EQ(listener_.images.size(), 1);
    EXPECT_EQ(listener_.images[0].size(), QSize(10, 10));
}

// The second double asks for no credential and would serve the picture either way; only its
// recorded header shows whether one was carried over. /moved is guarded, so the redirect is given
// only after the server's credential was accepted.
TEST_F(ChallengeTest, ACredentialDoesNotFollowARedirectToAnotherHost)
{
    HttpDouble elsewhere;
    ASSERT_TRUE(elsewhere.listen());
    ArtworkDouble::serve(elsewhere, "/covers/", ArtworkDouble::png(QSize(10, 10), Qt::red), "image/png");
    guardJSONRPC();
    const QByteArray target = "http://" + elsewhere.hostPort().toUtf8() + "/covers/a.png";
    double_.http().route("/moved", [target](HttpDoubleConnection& c, const RecordedRequest&) {
        c.reply(302, "", {{"Location", target}}, "text/html");
    });
    ZVServer* server = offline();
    server->setURLCredential(kRight);
    ZVImageLoader* loader = ZVImageLoader::ImageLoaderWithServer(server, "/moved");
    loader->setTarget(&listener_, listener_.image(), listener_.error());
    loader->call();
    ASSERT_TRUE(heardAtLeast(listener_, 1));
    ASSERT_EQ(listener_.images.size(), 1);
    EXPECT_EQ(authorizations(double_.http().requests("/moved")), (QList<QByteArray>{QByteArray(), basic(kRight)}));
    EXPECT_EQ(authorizations(elsewhere.requests()), QList<QByteArray>{QByteArray()});
}

// The wrong credential of the server counts as one failure, which still leaves the stored one its
// turn. Having worked, that one replaces the server's own.
TEST_F(ChallengeTest, AfterTheServersOwnTheStoredCredentialIsTriedOnce)
{
    guardJSONRPC();
    CredentialStore::shared().setDefaultCredential(kRight, spaceOf(double_.http()));
    ZVServer* server = offline();
    server->setURLCredential(kWrong);
    version(server);
    EXPECT_EQ(listener_.results.size(), 1);
    EXPECT_EQ(authorizations(double_.http().requests("/jsonrpc.js")), (QList<QByteArray>{QByteArray(), basic(kWrong), basic(kRight)}));
    EXPECT_EQ(server->URLCredential(), kRight);
}

// Four requests: bare, the server's wrong credential (failure 1), the stored wrong one (failure
// 2), then the prompt's right one. The stored one is tried although it equals the one just
// refused, and the server's own is gone at the end.
TEST_F(ChallengeTest, ASecondFailureAsksThePrompt)
{
    guardJSONRPC();
    CredentialStore::shared().setDefaultCredential(kWrong, spaceOf(double_.http()));
    AnsweringQuest quest;
    quest.answer = kRight;
    ZVAuthChallenge::setPasswordQuestProvider([&] { return &quest; });
    ZVServer* server = offline();
    server->setURLCredential(kWrong);
    version(server);
    EXPECT_EQ(listener_.results.size(), 1);
    EXPECT_EQ(quest.asked, 1);
    EXPECT_EQ(quest.lastServer, server);
    EXPECT_EQ(quest.lastFailures, 2);
    EXPECT_EQ(quest.lastProposed, kWrong);
    EXPECT_EQ(authorizations(double_.http().requests("/jsonrpc.js")),
              (QList<QByteArray>{QByteArray(), basic(kWrong), basic(kWrong), basic(kRight)}));
    EXPECT_FALSE(server->URLCredential().has_value());  // what the prompt keeps is the prompt's business
}

// With no credential of the server's, none stored and no prompt, nothing is left to try: the
// request is not repeated, and the cancelling reaches the listener as a connect error.
TEST_F(ChallengeTest, WithoutAPromptTheChallengeIsCancelled)
{
    guardJSONRPC();
    ZVServer* server = offline();
    version(server);
    EXPECT_EQ(listener_.errors, QStringList{"[CONN] Connect error."});
    EXPECT_EQ(double_.http().requests("/jsonrpc.js").size(), 1);
    EXPECT_EQ(double_.http().challengesSent(), 1);
}

namespace {
struct RealmCase {
    const char* name;
    QByteArray field;  // null: no WWW-Authenticate at all
    const char* realm;
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes.
void PrintTo(const RealmCase& c, std::ostream* os) { *os << c.name; }
// An unquoted realm ends at the space, so "realm=Home charset=UTF-8" gives "Home". A missing field
// falls back to "SqueezeCenter", and a field without a realm gives its own text, "Basic".
const RealmCase kRealms[] = {
    {"Quoted", "Basic realm=\"My Music\"", "My Music"},
    {"Unquoted", "Basic realm=Home charset=UTF-8", "Home"},
    {"NoField", QByteArray(), "SqueezeCenter"},
    {"NoRealm", "Basic", "Basic"},
};
}  // namespace

class RealmTest : public ChallengeTest, public ::testing::WithParamInterface<RealmCase> {};

// The server has no credential of its own and the right one is stored under the expected realm
// alone, so a result arrives only if the lookup used that realm.
TEST_P(RealmTest, TheStoredCredentialIsLookedUpUnderTheRealmNamed)
{
    guardJSONRPC(kRight, GetParam().field);
    CredentialStore::shared().setDefaultCredential(kRight, spaceOf(double_.http(), QString::fromUtf8(GetParam().realm)));
    version(offline());
    EXPECT_EQ(listener_.results.size(), 1);
    EXPECT_EQ(ZVAuthChallenge::realmOf(GetParam().field.isNull() ? QString() : QString::fromUtf8(GetParam().field)),
              QString::fromUtf8(GetParam().realm));
}

// The case's name ends the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Challenges, RealmTest, ::testing::ValuesIn(kRealms),
                         [](const ::testing::TestParamInfo<RealmCase>& info) { return std::string(info.param.name); });

TEST_F(ChallengeTest, TheCometdAddressChallengesTooAndTheServersCredentialAnswers)
{
    // No paths are listed here, so /cometd is challenged too.
    double_.http().requireBasicAuth(kRight.user, kRight.password, kChallenge);
    double_.cometd().setReply("version", Dict{{"_version", "8.3.0"}});
    open("http://admin:secret@" + double_.address());
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Subscribing has already met challenges; the count is taken now so that the later comparison
    // sees only those the command adds.
    const int challenges = double_.http().challengesSent();
    server_->requestCometCMD(List{"version", "?"}, nullptr, &listener_, listener_.data(), listener_.feedback(), listener_.error());
    // The data and the acknowledgement are awaited together, as either may come first.
    ASSERT_TRUE(waitFor([&] { return listener_.messages.size() == 1 && listener_.acknowledgements.size() == 1; }));
    EXPECT_TRUE(listener_.errors.isEmpty());
    EXPECT_EQ(listener_.messages[0].value("data"), Value(Dict{{"_version", "8.3.0"}}));
    EXPECT_GT(double_.http().challengesSent(), challenges);  // the request met its own challenge
    EXPECT_EQ(double_.http().requests("/cometd").last().header("Authorization"), basic(kRight));
}

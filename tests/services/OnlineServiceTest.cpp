// The online service as a server: its settings, signed account parameters,
// the must-register check and the account set-up, against a stand-in of the
// service on loopback.
#include "../discovery/DiscoveryTestSupport.h"

#include "AppStateKeys.h"
#include "OnlineServiceDouble.h"
#include "StringZorvo.h"
#include "ZVCometdLoader.h"
#include "ZVSqueezeNetwork.h"

namespace {
// The signature cases expect these two values before any setting is made, so they must equal the
// id and secret the app signs with by default.
const QString kClientId = "2c512f08fcacd28bea08de923bab54afd404e04b";
const QString kSecret = "8b41a420ebd908491eb0c4b6c4e253867f06c995";
}

class OnlineServiceTest : public DiscoveryLoopbackTest {
protected:
    void SetUp() override
    {
        DiscoveryLoopbackTest::SetUp();
        ASSERT_TRUE(service_.start());
        // The return value tells the service whether the set-up could open. With modal_ set it is
        // false, yet the attempt has already been counted, so setups_ counts tries and not
        // successes.
        ZVSqueezeNetwork::setAccountSetup([this](ZVSqueezeNetwork&) {
            ++setups_;
            return !modal_;
        });
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it has to be cleared before the fixture
        // goes away; otherwise a later call would reach a dead object.
        ZVSqueezeNetwork::setAccountSetup({});
        DiscoveryLoopbackTest::TearDown();
    }
    // The service's address and domains point at the stand-in.
    void pointAtStandIn()
    {
        app_.addAppState("http://" + service_.address(), AppStateKey::onlineServiceURL);
        app_.addAppState("localhost", AppStateKey::onlineServiceDomain);
        app_.addAppState("localhost", AppStateKey::onlineServiceOlderDomain);
    }
    // Null when no service is listed or the listed server is of another type.
    ZVSqueezeNetwork* service() { return qobject_cast<ZVSqueezeNetwork*>(ZVSqueezeNetwork::findSqueezeNetwork()); }

    OnlineServiceDouble service_{kClientId, kSecret};
    int setups_ = 0;
    bool modal_ = false;
};

TEST_F(OnlineServiceTest, AddressesAreRecognisedByTheirDomains)
{
    struct Case {
        const char* url;
        bool service, test;
    };
    // Addresses count with or without scheme and port. A test address is a service address too, so
    // the second flag is never set without the first; a private address and an empty one are
    // neither.
    for (const Case& c : {Case{"http://www.mysqueezebox.com:9000", true, false}, Case{"www.squeezenetwork.com", true, false},
                          Case{"http://www.test.mysqueezebox.com:9000", true, true}, Case{"test.squeezenetwork.com", true, true},
                          Case{"http://192.168.1.20:9000", false, false}, Case{"", false, false}}) {
        EXPECT_EQ(ZVSqueezeNetwork::isSqueezeNetwork(c.url), c.service) << c.url;
        EXPECT_EQ(ZVSqueezeNetwork::isTestSN(c.url), c.test) << c.url;
    }
    // Settings move them.
    app_.addAppState("example.org", AppStateKey::onlineServiceDomain);
    // A host below the configured domain is enough: "music.example.org" belongs to "example.org".
    EXPECT_TRUE(ZVSqueezeNetwork::isSqueezeNetwork("http://music.example.org:9000"));
    // The list replaces the built-in test domains instead of adding to them, which is why
    // test.mysqueezebox.com is no longer a test address afterwards.
    app_.addAppState(List{"test.example.org", "beta.example.org"}, AppStateKey::onlineServiceTestDomains);
    EXPECT_TRUE(ZVSqueezeNetwork::isTestSN("beta.example.org"));
    EXPECT_FALSE(ZVSqueezeNetwork::isTestSN("test.mysqueezebox.com"));
}

TEST_F(OnlineServiceTest, AccountParametersAreSignedWithTheClientIdAndSecret)
{
    ZVServer* s = ZVSqueezeNetwork::initTestSN();
    struct Case {
        const char* what;
        Dict params;
        QString signedText;  // empty: left unsigned
    };
    const Case cases[] = {
        {"no account parameters", Dict{{"menu", "1"}}, QString()},
        {"only the address", Dict{{"email", "a@b.c"}, {"sig", "old"}}, "client_id" + kClientId + "emaila@b.c" + kSecret},
        {"address and password", Dict{{"email", "a@b.c"}, {"password", "pw"}}, "client_id" + kClientId + "emaila@b.c" + "passwordpw" + kSecret},
        {"only the password", Dict{{"password", 12}}, "client_id" + kClientId + "password12" + kSecret},
        {"null values are none", Dict{{"email", Value()}, {"x", 1}}, QString()},
    };
    for (const Case& c : cases) {
        // signParams() writes the id and signature into the Dict it is given, even through a const
        // one, so each case signs a deep copy and the table keeps its values.
        const Dict p = c.params.deepCopy();
        s->signParams(p);
        if (c.signedText.isEmpty()) {
            EXPECT_FALSE(p.contains("sig")) << c.what;
            continue;
        }
        EXPECT_EQ(p.value("client_id").toString(), kClientId) << c.what;
        EXPECT_EQ(p.value("sig").toString(), getSHA1Hash(c.signedText)) << c.what;
    }
    // The id and secret are settings.
    app_.addAppState(QString(40, 'a'), AppStateKey::onlineServiceClientId);
    app_.addAppState(QString(40, 'b'), AppStateKey::onlineServiceSecret);
    const Dict p{{"email", "x"}};
    // The server object is the one made before the settings changed, so the id and secret must be
    // read at each signing and not kept from its creation.
    s->signParams(p);
    EXPECT_EQ(p.value("sig").toString(), getSHA1Hash("client_id" + QString(40, 'a') + "emailx" + QString(40, 'b')));
}

TEST_F(OnlineServiceTest, TheServiceIsAServerOfItsOwnKind)
{
    pointAtStandIn();
    // A saved record for its address is not applied; making it does not choose the current server.
    app_.addAppState(List{Dict{{"URL", "http://" + service_.address()}, {"configuredName", "Mine"}, {"useWOL", 256}}}, "serverconfigs");
    // Both calls must give one object: init() finds the service already listed and returns it, not
    // a second one.
    ZVServer* s = ZVSqueezeNetwork::reachableSqueezeNetwork();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(ZVSqueezeNetwork::init(), s) << "the listed one";
    EXPECT_EQ(service(), s);
    EXPECT_TRUE(s->isSqueezeNetwork());
    EXPECT_EQ(s->name(), "mysqueezebox.com");
    // The saved record names it "Mine" and sets useWOL to 256; an empty name and 0 show that
    // neither was taken over.
    EXPECT_TRUE(s->configuredName().isEmpty());
    EXPECT_EQ(s->useWOL(), 0);
    EXPECT_EQ(s->WOLPort(), 0);
    EXPECT_EQ(ZVServer::currentServer(), nullptr);
    EXPECT_FALSE(s->hasMyMusic());
    EXPECT_FALSE(s->hasOtherConfigMenu());
    EXPECT_EQ(s->getZorvoMenuItems(), 0);
    EXPECT_EQ(s->menuItemReplaceZOrvo("radios"), 128);
    EXPECT_FALSE(s->canContextMenu());
    EXPECT_EQ(s->host(), "www.squeezenetwork.com") << "while the current server offers no context menus";

    // The stream names the service in its "Server" field; the handshake carries the device digest.
    ZVServer::setCurrentServer(s);
    // Context menus are offered only once the stream is up, so the checks before this wait expect
    // the opposite of those after it.
    ASSERT_TRUE(until([&] { return s->hasSubscription(); }));
    EXPECT_TRUE(s->canContextMenu());
    EXPECT_EQ(s->host(), "localhost");
    const Dict handshake = service_.server().cometd().messages("/meta/handshake").last();
    EXPECT_EQ(handshake.value("ext").toDict().value("uuid").toString(), app_.UUIDHash());

    // Its settings screen is the account set-up.
    EXPECT_EQ(s->activeConfigMenu(), nullptr);
    // Exactly one also proves that connecting and becoming current did not open the set-up by
    // themselves.
    EXPECT_EQ(setups_, 1);
}

TEST_F(OnlineServiceTest, APlayerThatMustRegisterOpensTheAccountSetUpOnce)
{
    pointAtStandIn();
    service_.setMustRegister({"00:04:20:00:00:01", "00:04:20:00:00:02"});
    // A local server with its player is current: the service's players do not take over.
    double_.players().addPlayer("02:00:00:00:00:01", "ProbePlayer", "squeezeplay");
    ZVServer* local = open();
    ASSERT_TRUE(until([&] { return ZVPlayer::findPlayer("02:00:00:00:00:01") != nullptr; }));
    ZVPlayer::setCurrentPlayer(ZVPlayer::findPlayer("02:00:00:00:00:01"));
    ASSERT_EQ(ZVServer::currentServer(), local);
    // The service connects while the local server stays current. It learns of the players that
    // must register, but may not open anything yet.
    ZVServer* s = ZVSqueezeNetwork::init();
    ASSERT_TRUE(until([&] { return s->hasSubscription(); }));
    EXPECT_EQ(setups_, 0) << "not the current server";

    modal_ = true;  // another modal screen is up: tried again every second
    ZVServer::setCurrentServer(s);
    // The first attempt comes from becoming current. The hook refuses it, which schedules the next
    // one.
    ASSERT_TRUE(until([&] { return setups_ == 1; }));
    // The test clock moves one retry interval at a time: the second attempt is refused as well,
    // the third succeeds, and ten more intervals add none, so a success ends the retries.
    clock_->advance(ZVSqueezeNetwork::kSetupRetry);
    EXPECT_EQ(setups_, 2);
    modal_ = false;
    clock_->advance(ZVSqueezeNetwork::kSetupRetry);
    EXPECT_EQ(setups_, 3);
    clock_->advance(10 * ZVSqueezeNetwork::kSetupRetry);
    EXPECT_EQ(setups_, 3);

    // A fresh status push reports the same players again and could start the set-up anew if the
    // object did not remember having done it.
    ASSERT_TRUE(service_.server().cometd().pushSubscription("serverstatus"));
    settle();
    EXPECT_EQ(setups_, 3) << "once per server object";
    EXPECT_TRUE(qobject_cast<ZVSqueezeNetwork*>(s)->didStartSetup());
}

TEST_F(OnlineServiceTest, TheLoaderSendsSignedAccountCommandsAndNothingSecretIsLogged)
{
    pointAtStandIn();
    ZVServer* s = ZVSqueezeNetwork::init();
    ZVServer::setCurrentServer(s);
    ASSERT_TRUE(until([&] { return s->streamIsSubscribed(); }));

    // The callback refers to locals of this lambda, so the wait must end before they go. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value; without a
    // reply the result is an empty Dict.
    auto registerWith = [&](const QString& password) {
        QList<Dict> replies;
        QObject receiver;
        ZVCometdLoader loader(s);
        loader.setJiveCommand(Dict{{"cmd", List{"register", 0, 100, "service:SN"}},
                                   {"params", Dict{{"email", "someone@example.org"}, {"password", password}}}});
        loader.setTarget(&receiver, [&](const Dict& m, ZVPlayer*) { replies.append(m); }, {});
        loader.startLoading();
        EXPECT_TRUE(until([&] { return !replies.isEmpty(); }));
        return replies.value(0).value("data").toDict();
    };
    const Dict accepted = registerWith("the-password");
    EXPECT_EQ(accepted.value("count").toInt(), 1);
    ASSERT_EQ(service_.accountCommands().size(), 1);
    EXPECT_TRUE(service_.accountCommands().last().signatureValid);
    EXPECT_EQ(service_.accountCommands().last().params.value("password").toString(), "the-password")
        << "the service needs it as it is";

    // Another secret: the service refuses the signature.
    app_.addAppState(QString(40, 'f'), AppStateKey::onlineServiceSecret);
    registerWith("the-password");
    EXPECT_FALSE(service_.accountCommands().last().signatureValid);

    for (const QString& line : logs_) {
        EXPECT_FALSE(line.contains("the-password")) << line.toStdString();
        EXPECT_FALSE(line.contains(kSecret)) << line.toStdString();
        EXPECT_FALSE(line.contains(QString(40, 'f'))) << line.toStdString();
    }
    // Only the password is looked for here, since the test itself has put the replaced secret into
    // the app state.
    for (const auto& [key, value] : app_.appState().entries())
        EXPECT_FALSE(value.debugText().contains("the-password")) << key.toStdString();
}

// The server status: the first status after an opening, the string and
// capability fetches, cache validity, the server preferences and the
// capabilities the version gives.
#include "StreamTestSupport.h"

#include "AppDelegate.h"
#include "NotificationRecorder.h"
#include "ServerEvents.h"
#include "ServerStatusData.h"
#include "ZVPlayer.h"

namespace {

// Goes out as a single list element, commas included, and the same list is handed to
// ServerStatusData::answer() to look up the reply. Changing the order or a token therefore affects
// both the request check and the answer test.
const QString kTokens = "PLUGIN_PODCAST,PLAYLIST_INFO,PLUGIN_ALBUMREVIEW,PLUGIN_ALBUMCREDITS,PLUGIN_BIOGRAPHY";

}  // namespace

// Both lookups walk the shared request record and match on the server and the first element of the
// fragment, so a fragment has to be a non-empty list. The record is not cleared between openings,
// which makes every count a running total for the test.
class ServerStatusTest : public StatusLoopbackTest {
protected:
    // The recorded request messages of a server with that first word.
    QList<CometCall> sent(const ZVServer* server, const QString& command) const
    {
        // Kept in the order of sending, so value(0) is the oldest request and last() the newest.
        QList<CometCall> out;
        for (const auto& c : requests_.comet) {
            if (c.server == server && c.call.fragment.toList().at(0).toString() == command)
                out.append(c.call);
        }
        return out;
    }
    // The id of the last such request.
    int idOf(const ZVServer* server, const QString& command) const
    {
        // The loop has no early exit on purpose: after a second opening there are two "can"
        // requests, and the answer must carry the id of the newer one. Without a match the result
        // stays -1.
        int id = -1;
        for (const auto& c : requests_.comet) {
            if (c.server == server && c.call.fragment.toList().at(0).toString() == command)
                id = c.id;
        }
        return id;
    }
    // Gives a null Dict when nothing has been stored, which the tests use to tell "never
    // validated" from "stored with other figures".
    Dict storedServerinfo() const { return app_.getAppStateForKey("serverinfo").toDict(); }
};

TEST_F(ServerStatusTest, FirstStatusAfterAnOpeningConnectsAndFetchesOnce)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    // Two keys out of kTokens and one that is not in it: this tells a removal of just the
    // requested tokens from a clearing of the whole table.
    app_.addGlobalDict(Dict{{"PLUGIN_PODCAST", "old"}, {"PLAYLIST_INFO", "old"}, {"KEPT", "kept"}});
    // Both recorders start after the stream is subscribed, so the counts below come from the
    // delivered statuses and not from the opening.
    NotificationRecorder connected("ZorvoServersServerStreamConnected");
    NotificationRecorder checked("ZorvoPlayersCheckNumber");

    deliver(server_, ServerStatusData::captured());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(connected.seen.value(0).object, server_);
    EXPECT_TRUE(server_->hasSubscription());
    // The server's texts replace the tokens: the old ones are gone already.
    EXPECT_FALSE(app_.globalDict().contains("PLUGIN_PODCAST"));
    EXPECT_EQ(app_.globalDictString("KEPT", "-"), "kept");
    const QList<CometCall> getstring = sent(server_, "getstring");
    ASSERT_EQ(getstring.size(), 1);
    EXPECT_EQ(getstring[0].fragment, Value(List{"getstring", kTokens}));
    EXPECT_EQ(getstring[0].kind, CometCall::Request);
    EXPECT_EQ(getstring[0].action.name, "addGlobalDictComet");
    const QList<CometCall> can = sent(server_, "can");
    ASSERT_EQ(can.size(), 1);
    EXPECT_EQ(can[0].fragment, Value(List{"can", "globalsearch", "items", "?"}));
    EXPECT_EQ(checked.count(), 1);

    // A second status on the same connection is no longer a first one: the connected notice and
    // both fetches stay at one, while the player check is posted again and goes from 1 to 2.
    deliver(server_, ServerStatusData::captured());
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(sent(server_, "getstring").size(), 1);
    EXPECT_EQ(sent(server_, "can").size(), 1);
    EXPECT_EQ(checked.count(), 2);

    // A new opening makes the next status a first one again.
    stream()->createStream(false);
    // The flag drops as soon as the new stream is asked for, before its handshake has finished;
    // the next status can then count as the first.
    EXPECT_FALSE(server_->hasSubscription());
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    deliver(server_, ServerStatusData::captured());
    EXPECT_EQ(connected.count(), 2);
    // Two in total: one for each opening.
    EXPECT_EQ(sent(server_, "getstring").size(), 2);
}

TEST_F(ServerStatusTest, AnswersOfTheFetchesReachTheStringTableAndTheCapability)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    deliver(server_, ServerStatusData::captured());
    const CometCall getstring = sent(server_, "getstring").value(0);
    const CometCall can = sent(server_, "can").value(0);
    // value(0) yields an empty call when nothing was sent, so this has to stop the test before
    // perform() is used on it.
    ASSERT_TRUE(getstring.action.isSet() && can.action.isSet());
    EXPECT_EQ(getstring.target, server_);

    // The reply is fed straight into the recorded action, in the envelope of "id" and "data" that
    // the handler unpacks; nothing travels over the loopback connection here.
    getstring.action.perform(Dict{{"id", "7"}, {"data", ServerStatusData::answer(List{"getstring", kTokens})}});
    EXPECT_EQ(app_.globalDictString("PLUGIN_PODCAST", "-"), "Podcasts");
    EXPECT_EQ(app_.globalDictString("PLAYLIST_INFO", "-"), "Playlist Info");
    EXPECT_EQ(app_.globalDictString("PLUGIN_BIOGRAPHY", "Biography"), "Biography");  // empty: the default

    EXPECT_FALSE(server_->canGlobalsearch());
    const int canId = idOf(server_, "can");
    // Off by one from the real request id and otherwise a plain yes. It must be dropped, or the
    // answer to somebody else's query could switch the capability on.
    can.action.perform(Dict{{"id", QString::number(canId + 1)}, {"data", Dict{{"_can", 1}}}});
    EXPECT_FALSE(server_->canGlobalsearch());  // not a query of ours
    can.action.perform(Dict{{"id", QString::number(canId)}, {"data", ServerStatusData::answer(List{"can", "globalsearch", "items", "?"})}});
    EXPECT_TRUE(server_->canGlobalsearch());
}

TEST_F(ServerStatusTest, CapabilityAnswerMayCarryItsIdAsANumber)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    deliver(server_, ServerStatusData::captured());
    // The types are swapped against the test above: there the id was text, here it is a number and
    // the "_can" value is text. Both forms have to match the id that was noted when the request
    // went out.
    server_->canCometCallback(Dict{{"id", idOf(server_, "can")}, {"data", Dict{{"_can", "1"}}}});
    EXPECT_TRUE(server_->canGlobalsearch());
    // Each connection asks again; a "no" then takes it back.
    stream()->createStream(false);
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    deliver(server_, ServerStatusData::captured());
    // The id is looked up again because the second opening sent its own "can" request; the id of
    // the first connection would no longer be the last one. The 0 clears the flag set by the
    // earlier answer.
    server_->canCometCallback(Dict{{"id", idOf(server_, "can")}, {"data", Dict{{"_can", 0}}}});
    EXPECT_FALSE(server_->canGlobalsearch());
}

TEST_F(ServerStatusTest, ServerThatIsNotCurrentFetchesNoStrings)
{
    ServerDouble other;
    ASSERT_TRUE(other.start());
    open();
    ZVServer* second = ZVServer::initWithURLString(other.address());
    // open() listed the first server, and that one became current, so the second is listed without
    // taking over.
    ASSERT_NE(ZVServer::currentServer(), second);
    // reach() follows the stream of server_, so the stream of the second server is waited for
    // directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->notificationStream()->sState() == ZVNotificationStream::Subscribed; }, 5000));
    app_.addGlobalDict(Dict{{"PLUGIN_PODCAST", "kept"}});
    deliver(second, ServerStatusData::captured());
    EXPECT_TRUE(sent(second, "getstring").isEmpty());
    // The capability belongs to each server and is asked for regardless; the string table is
    // shared by the application, so just the current server may refill it or remove tokens from
    // it.
    EXPECT_EQ(sent(second, "can").size(), 1);
    EXPECT_EQ(app_.globalDictString("PLUGIN_PODCAST", "-"), "kept");
    // Nor are its figures kept or compared.
    EXPECT_TRUE(storedServerinfo().isNull());
    // The server's own record still names its address, but the scan time from the status was not
    // taken over.
    EXPECT_EQ(second->serverinfo().value("server_URL").toString(), second->urlIdentity());
    EXPECT_FALSE(second->serverinfo().contains("lastscan"));
}

TEST_F(ServerStatusTest, StatusAsksForItsOwnRefreshWithTheStatusCallback)
{
    open();
    ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
    server_->requestStatusUpdate();
    // Opening the stream may have left other "serverstatus" requests in the record, so the newest
    // one is taken. last() needs a non-empty list, which means requestStatusUpdate() must have
    // recorded its call by now.
    const CometCall call = sent(server_, "serverstatus").last();
    EXPECT_EQ(call.kind, CometCall::Request);
    EXPECT_EQ(call.fragment, Value(List{"serverstatus", 0, 255}));
    EXPECT_EQ(call.target, server_);
    EXPECT_EQ(call.action.name, "updateServerCometCallback");
    ASSERT_TRUE(bool(call.feedback));
    NotificationRecorder checked("ZorvoPlayersCheckNumber");
    // The feedback sees the acknowledgement and the action sees the data. If the acknowledgement
    // were handled as a status, the player check would be posted here and the count would not stay
    // at 0.
    call.feedback(Dict{{"channel", "/slim/request"}, {"successful", true}}, nullptr);  // an acknowledgement carries no status
    EXPECT_EQ(checked.count(), 0);
    // The status sits under "data"; the callback has to unwrap it before the ordinary status
    // handling runs and posts the player check.
    call.action.perform(Dict{{"data", ServerStatusData::captured()}});
    EXPECT_EQ(checked.count(), 1);
}

// --- Cache validation ------------------------------------------------------------------------

namespace {

// One row of the table: what an earlier validation left behind, what the server reports now, and
// whether the caches survive. The second and third fields mean nothing when "stored" is false.
struct CacheCase {
    const char* name;
    bool stored;               // a "serverinfo" of an earlier validation exists
    bool storedForThisServer;  // its "server_URL" is this server's
    Dict storedFigures;        // besides "server_URL"
    Dict statusFigures;        // replacing the captured ones; a null value removes one
    // True expects no cache flags and no notice; false expects kAllCaches and exactly one notice.
    bool valid;
};

// GoogleTest finds this through the namespace of CacheCase, so it has to stay beside the type.
// Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

// The totals most rows start from. Its keys also decide which totals the test strips from the
// captured status, so a total added here is stripped there as well.
const Dict kCaptured{{"info total songs", 23}, {"info total albums", 7}, {"info total artists", 9}, {"info total genres", 6}};

// Starts from a deep copy so that no row can alter kCaptured for the next one. For example
// {"lastscan", "1000"} gives the four totals plus the scan time, while {"info total albums",
// Value()} takes the albums out and leaves three totals.
Dict figures(std::initializer_list<std::pair<QString, Value>> changes)
{
    Dict d = kCaptured.deepCopy();
    for (const auto& [k, v] : changes) {
        if (v.isNull())
            d.remove(k);
        else
            d.insert(k, v);
    }
    return d;
}

}  // namespace

// ServerStatusTest already brings the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second copy of that base.
class CacheValidationTest : public ServerStatusTest, public ::testing::WithParamInterface<CacheCase> {};

TEST_P(CacheValidationTest, CachesFollowTheStoredFigures)
{
    const CacheCase& c = GetParam();
    open();
    // This must come after open(), which provides the identity to store, and before deliver(),
    // which compares with the stored figures and then replaces them.
    if (c.stored) {
        Dict stored = c.storedFigures.deepCopy();
        stored.insert("server_URL", c.storedForThisServer ? server_->urlIdentity() : QStringLiteral("http://10.0.0.9:9000"));
        app_.addAppState(stored, "serverinfo");
    }
    Dict status = ServerStatusData::captured();
    // The captured totals and scan time are taken out first, so that the row alone decides what
    // the server reports. Otherwise the row with a missing total would still carry the captured
    // one.
    for (const QString& key : kCaptured.keys())
        status.remove(key);
    status.remove("lastscan");
    status.addEntries(c.statusFigures);
    NotificationRecorder invalid("ZorvoServersServerInvalidCache");

    deliver(server_, status);
    EXPECT_EQ(server_->cacheInfo(), c.valid ? 0u : ZVServer::kAllCaches);
    EXPECT_EQ(invalid.count(), c.valid ? 0 : 1);

    // What is stored for the next validation: this server's figures, as numbers.
    const Dict stored = storedServerinfo();
    // Checked for valid and invalid rows alike: an invalid outcome also has to store the new
    // figures, or the next status would fail against the old ones again.
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.value("server_URL").toString(), server_->urlIdentity());
    // A figure that arrived as the text "1000" must be stored as the number 1000, so that later
    // comparisons are numeric. A total that the row removed is not visited.
    for (const auto& [key, value] : c.statusFigures.entries()) {
        EXPECT_TRUE(stored.value(key).isNumber()) << key.toStdString();
        EXPECT_EQ(stored.value(key).toDouble(), value.toDouble()) << key.toStdString();
    }
}

// With 1000 stored, a server scan of 900 is older and invalidates, while 1100 is accepted as long
// as the totals agree: 24 songs against 23 does not pass, nor does a total the status leaves out.
// Stored data without figures, or with a scan time of 0, gives no reason to invalidate, but
// nothing stored or another server's address does. The lambda turns the row name into the test
// name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stored, CacheValidationTest,
    ::testing::Values(
        CacheCase{"NothingStored", false, true, Dict(), figures({{"lastscan", "1000"}}), false},
        CacheCase{"LastscanEqual", true, true, figures({{"lastscan", 1000}}), figures({{"lastscan", "1000"}}), true},
        CacheCase{"ServerScanOlder", true, true, figures({{"lastscan", 1000}}), figures({{"lastscan", "900"}}), false},
        CacheCase{"ServerScanNewer", true, true, figures({{"lastscan", 1000}}), figures({{"lastscan", "1100"}}), true},
        CacheCase{"ServerScanNewerWithMoreSongs", true, true, figures({{"lastscan", 1000}}),
                  figures({{"lastscan", "1100"}, {"info total songs", 24}}), false},
        CacheCase{"OneTotalDiffers", true, true, figures({{"lastscan", 1000}}),
                  figures({{"lastscan", "1000"}, {"info total genres", 5}}), false},
        CacheCase{"TotalMissingFromTheStatus", true, true, figures({{"lastscan", 1000}}),
                  figures({{"lastscan", "1000"}, {"info total albums", Value()}}), false},
        CacheCase{"TotalsAsTexts", true, true, figures({{"lastscan", 1000}}),
                  Dict{{"info total songs", "23"}, {"info total albums", "7"}, {"info total artists", "9"},
                       {"info total genres", "6"}, {"lastscan", "1000"}},
                  true},
        CacheCase{"StoredWithoutFigures", true, true, Dict(), figures({{"lastscan", "900"}}), true},
        CacheCase{"StoredScanZero", true, true, figures({{"lastscan", 0}}), figures({{"lastscan", "900"}}), true},
        CacheCase{"StoredForAnotherServer", true, false, figures({{"lastscan", 1000}}), figures({{"lastscan", "1000"}}), false}),
    [](const ::testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

TEST_F(ServerStatusTest, CapturedStatusValidatesAgainstItsOwnFigures)
{
    open();
    deliver(server_, ServerStatusData::captured());
    EXPECT_EQ(server_->cacheInfo(), ZVServer::kAllCaches);  // nothing stored yet
    EXPECT_EQ(storedServerinfo().value("lastscan"), Value(1797587124));
    // Takes away the flags of the first validation, so that the 0 after the second status shows
    // that this one found matching figures.
    server_->setCacheInfo(0);
    deliver(server_, ServerStatusData::captured());
    EXPECT_EQ(server_->cacheInfo(), 0u);
}

TEST_F(ServerStatusTest, FinishedFullRescanFlushesEveryCache)
{
    open();
    deliver(server_, ServerStatusData::captured());
    server_->setCacheInfo(0);
    // The figures are already stored and the flags cleared at this point, so ordinary validation
    // would leave the caches alone from here on.
    server_->triggerFullRescan();
    EXPECT_TRUE(server_->doingFullRescan());
    NotificationRecorder invalid("ZorvoServersServerInvalidCache");

    Dict scanning = ServerStatusData::captured();
    scanning.insert("rescan", "1");
    deliver(server_, scanning);  // still scanning: validated as usual
    EXPECT_TRUE(server_->doingFullRescan());
    EXPECT_EQ(server_->cacheInfo(), 0u);
    EXPECT_EQ(invalid.count(), 0);

    // The figures still match the stored ones, so comparing them would report valid caches. The
    // flush comes from the pending full rescan having ended, seen by the status no longer carrying
    // the "rescan" of 1.
    deliver(server_, ServerStatusData::captured());
    EXPECT_FALSE(server_->doingFullRescan());
    EXPECT_EQ(server_->cacheInfo(), ZVServer::kAllCaches);
    EXPECT_EQ(invalid.count(), 1);

    // The two flags make 10, and the field reads exactly 10 afterwards although it held
    // kAllCaches: the mask replaces the earlier flags. Each flush posts its own notice.
    server_->flushCache(2 | 8);
    EXPECT_EQ(server_->cacheInfo(), 10u);
    EXPECT_EQ(invalid.count(), 2);

    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9301");
    other->triggerFullRescan();  // only the current server keeps the request
    EXPECT_FALSE(other->doingFullRescan());
}

// --- Preferences ------------------------------------------------------------------------------

TEST_F(ServerStatusTest, PreferencesOfTheCurrentServer)
{
    open();
    // The three values are inserted as text and read back as a flag and numbers, so the conversion
    // is covered too. The articles are those of the captured status.
    Dict status = ServerStatusData::captured();
    status.insert("noGenreFilter", "1");
    status.insert("browseagelimit", "50");
    status.insert("player count", "3");
    deliver(server_, status);
    EXPECT_EQ(server_->ignoredarticles(), (QStringList{"The", "El", "La", "Los", "Las", "Le", "Les"}));
    // The same list goes into the application state, from where a later run can use it before its
    // server has answered.
    EXPECT_EQ(app_.getAppStateForKey("ignoredarticles"), Value(QStringList{"The", "El", "La", "Los", "Las", "Le", "Les"}));
    EXPECT_TRUE(server_->noGenreFilter());
    EXPECT_EQ(server_->browseagelimit(), 50);
    EXPECT_EQ(server_->numplayers(), 3);

    // Numbers this time instead of text. A limit of 0 is not taken literally: it reads back as
    // 100.
    status.insert("browseagelimit", 0);
    status.insert("noGenreFilter", 0);
    deliver(server_, status);
    EXPECT_EQ(server_->browseagelimit(), 100);
    EXPECT_FALSE(server_->noGenreFilter());

    // A status without preferences (a refresh asks for none): the stored articles stay in use.
    deliver(server_, ServerStatusData::answer(List{"serverstatus", 0, 255}).toDict());
    EXPECT_EQ(server_->browseagelimit(), 100);
    EXPECT_EQ(server_->ignoredarticles().size(), 7);
}

TEST_F(ServerStatusTest, ArticlesOfAnEarlierRunServeUntilTheServerSendsItsOwn)
{
    // Has to be in place before open(), because it stands for what an earlier run left behind.
    app_.addAppState(QStringList{"Der", "Die"}, "ignoredarticles");
    open();
    EXPECT_EQ(server_->ignoredarticles(), (QStringList{"Der", "Die"}));
    // This answer brings no article list, and its absence must not be read as an empty one.
    deliver(server_, ServerStatusData::answer(List{"serverstatus", 0, 255}).toDict());
    EXPECT_EQ(server_->ignoredarticles(), (QStringList{"Der", "Die"}));

    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9302");
    Dict status = ServerStatusData::captured();
    status.insert("browseagelimit", 30);
    // The captured status does carry articles, as the test above shows, so the unchanged
    // application state proves that those of a server that is not current are dropped.
    deliver(other, status);  // not current: only its age limit and player count are taken
    EXPECT_EQ(other->browseagelimit(), 30);
    EXPECT_EQ(app_.getAppStateForKey("ignoredarticles"), Value(QStringList{"Der", "Die"}));
}

// --- Capabilities -----------------------------------------------------------------------------

namespace {
// The version is a Value because one row passes a number instead of text. The expected result has
// three states: 0 for a version that is too old, kCapable for one that is new enough, and 1 where
// the version settles nothing.
struct VersionCase {
    const char* name;
    Value version;
    int32_t canContextMenu;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
}

class ServerVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ServerVersionTest, ContextMenusFromTheVersionByNumbers)
{
    const VersionCase& c = GetParam();
    // No stream or loopback server is involved: the status is handed directly to the callback, so
    // the result depends on the version entry alone.
    auto server = ZVServer::dummyServer("127.0.0.1:9399");
    Dict status = ServerStatusData::captured();
    status.insert("version", c.version);
    server->updateServerCallback(status);
    EXPECT_EQ(server->capabilities().canContextMenu, c.canContextMenu);
    // The plain question is answered yes for kCapable alone, so the unsettled 1 reads as no.
    // Muting follows the same answer.
    EXPECT_EQ(server->canContextMenu(), c.canContextMenu == ZVServer::kCapable);
    EXPECT_EQ(server->canMute(), server->canContextMenu());
    if (c.version.isString()) {
        EXPECT_EQ(server->version(), c.version.toString());
    }
}

// The limit is 7.4, included. Parts are compared as numbers: 7.10 passes because 10 is above 4,
// and 10.0 because 10 is above 7, though both would sort before "7.4" as text. "SN 7.0" does not
// start with a number and 7.5 is not text, so both stay at 1.
INSTANTIATE_TEST_SUITE_P(ByNumbers, ServerVersionTest,
                         ::testing::Values(VersionCase{"V7_3_3", "7.3.3", 0}, VersionCase{"V6_5", "6.5", 0},
                                           VersionCase{"V7_4", "7.4", ZVServer::kCapable},
                                           VersionCase{"V7_4_0", "7.4.0", ZVServer::kCapable},
                                           VersionCase{"V7_5_1", "7.5.1", ZVServer::kCapable},
                                           VersionCase{"V7_10", "7.10", ZVServer::kCapable},
                                           VersionCase{"V10_0", "10.0", ZVServer::kCapable},
                                           VersionCase{"V8_3_0", "8.3.0", ZVServer::kCapable},
                                           VersionCase{"OnlineService", "SN 7.0", 1},
                                           VersionCase{"NotText", 7.5, 1}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(ServerVersion, DecidedOnceFromTheFirstStatusWithAVersion)
{
    auto server = ZVServer::dummyServer("127.0.0.1:9398");
    Dict status = ServerStatusData::captured();
    status.insert("version", "SN 7.0");
    server->updateServerCallback(status);
    EXPECT_EQ(server->capabilities().canContextMenu, 1);
    // The unsettled 1 may still be replaced, and 7.3.3 settles it at 0. From then on the result is
    // fixed: 8.3.0 would give kCapable on a fresh server, but here it changes just the version
    // text.
    status.insert("version", "7.3.3");
    server->updateServerCallback(status);
    EXPECT_EQ(server->capabilities().canContextMenu, 0);
    status.insert("version", "8.3.0");
    server->updateServerCallback(status);
    EXPECT_EQ(server->capabilities().canContextMenu, 0);
    EXPECT_EQ(server->version(), "8.3.0");  // the text follows the server

    auto online = ZVServer::dummyServer("127.0.0.1:9397");
    online->setCanContextMenu(false);  // whatever the argument
    online->updateServerCallback(status);
    EXPECT_TRUE(online->canContextMenu());

    // A null status leaves the server untouched instead of clearing its version.
    server->updateServerCallback(Dict::null());  // nothing to handle
    EXPECT_EQ(server->version(), "8.3.0");
}

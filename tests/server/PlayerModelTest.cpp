// The player list: finding, making and moving players, the fields a server's
// player list sets, UDAP packets, ageing, removal and the player events.
#include "PlayerTestSupport.h"

#include "Captures.h"
#include "DeviceInfo.h"
#include "Json.h"

namespace {

// Calls ZVPlayer's static functions directly with server pointers and hand-built dictionaries,
// then reads back the players, the announced events and the calls made on the hooks. SetUp opens
// the double as the current server and adds two further servers for players to belong to. The
// player model is shared by the whole process, so fresh() empties it and registers the recorders
// again, once per test and once more for each row of the move table.
class PlayerModelTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // openCurrent() also sets the handheld's MAC once the stream is subscribed; the cases with
        // kOwnMAC depend on that.
        current_ = openCurrent();
        a_ = ZVServer::initWithURLString("127.0.0.1:9131");
        b_ = ZVServer::initWithURLString("127.0.0.1:9132");
        // Making the two other servers must leave the current one in place, or 'C' would no longer
        // mean the server that may own the handheld's player.
        ASSERT_EQ(ZVServer::currentServer(), current_);
        fresh();
    }
    // An empty player model with the recorder registered.
    void fresh()
    {
        // Groups hold pointers to players, so they are emptied before the players are.
        ZVSyncedPlaylist::resetForTests();
        ZVPlayer::resetForTests();
        // Hooks and notifier are set after the reset, so the recorders are in place whatever the
        // reset dropped.
        ZVPlayer::setHooks(&hooks_);
        hooks_.calls.clear();
        hooks_.onSubnet.clear();
        events_.events.clear();
        // All bits set: the recorder hears every kind of player event.
        ZVPlayer::registerPlayerNotifier(&events_, 0xffffffff);
    }
    // Turns a table letter into a server. '0' falls to the default and gives null, which stands
    // for "no server".
    ZVServer* named(char c) const
    {
        switch (c) {
        case 'A':
            return a_;
        case 'B':
            return b_;
        case 'C':
            return current_;
        default:
            return nullptr;
        }
    }

    ZVServer* current_ = nullptr;
    ZVServer* a_ = nullptr;
    ZVServer* b_ = nullptr;
    EventRecorder events_;
};

TEST_F(PlayerModelTest, FindCreateAndMoveTable)
{
    // start: '-' not yet known, '0' known without server; A and B other servers, C the current one.
    // expect: the player's server afterwards, 'x' for no player at all.
    const struct {
        const char* name;
        char start;
        // own picks the handheld's MAC as the id, lister is the server passed to the call under
        // test, and each letter of subnet is a server the hook reports as on the subnet.
        bool own;
        char lister;
        const char* subnet;
        char expect;
        bool reordered;
    } cases[] = {
        {"new on another server", '-', false, 'A', "", 'A', false},
        {"own player is made by the current server only", '-', true, 'A', "", 'x', false},
        {"own player on the current server", '-', true, 'C', "", 'C', false},
        {"stays on its subnet server", 'A', false, 'B', "A", 'A', false},
        {"moves between servers off the subnet", 'A', false, 'B', "", 'B', true},
        {"moves onto the subnet", 'A', false, 'B', "AB", 'B', true},
        {"own player follows the current server off the subnet", 'A', true, 'C', "A", 'C', true},
        {"another player stays on its subnet server", 'A', false, 'C', "A", 'A', false},
        {"player of the current server is never taken", 'C', false, 'A', "", 'C', false},
        {"player found over UDAP joins a server", '0', false, 'A', "", 'A', true},
        {"no server never detaches", 'A', false, '0', "", 'A', false},
        {"the same server changes nothing", 'A', false, 'A', "", 'A', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an empty model, since it ends by expecting exactly one player or none.
        fresh();
        const QString id = c.own ? kOwnMAC : QStringLiteral("00:04:20:aa:bb:cc");
        if (c.start != '-') {
            // The starting player is made through the current server because the handheld's own
            // player is refused on any other; setServer() then puts it where the row wants it,
            // with null for '0'.
            ZVPlayer* p = ZVPlayer::ZVPlayerWithID(id, current_);
            ASSERT_NE(p, nullptr);
            p->setServer(named(c.start));
        }
        // Filled only after the starting position is set, so the subnet bears on the call under
        // test alone.
        for (const char* s = c.subnet; *s; ++s)
            hooks_.onSubnet.insert(named(*s));
        // Drops the events of the preparation; an "added" event seen later can then only come from
        // the call under test.
        events_.events.clear();

        // The call under test. With start 'A', lister 'B' and subnet "A" the player stays on A;
        // with subnet "AB" B is on the subnet too and takes it over.
        ZVPlayer* p = ZVPlayer::ZVPlayerWithID(id, named(c.lister));
        if (c.expect == 'x') {
            EXPECT_EQ(p, nullptr);
            EXPECT_TRUE(ZVPlayer::allPlayers().isEmpty());
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->server(), named(c.expect));
        EXPECT_EQ(p->isMyself(), c.own);
        EXPECT_EQ(ZVPlayer::allPlayers().size(), 1);
        EXPECT_EQ(events_.events.contains("reordered"), c.reordered) << events_.events.join(", ").toStdString();
        EXPECT_EQ(events_.events.contains("added " + id), c.start == '-');
    }
}

TEST_F(PlayerModelTest, OwnPlayerMadeOnTheCurrentServerTakesItsLimitAndSettings)
{
    ZVPlayer::ZVPlayerWithID(kOwnMAC, current_);
    // Comparing the whole list fixes the order as well: show-up commands, then bitrate limit, then
    // settings.
    EXPECT_EQ(hooks_.calls, QStringList({"showup " + kOwnMAC, "bitrate " + kOwnMAC, "settings " + kOwnMAC}));
    hooks_.calls.clear();
    ZVPlayer::ZVPlayerWithID("00:04:20:00:00:01", a_);
    EXPECT_TRUE(hooks_.calls.isEmpty()) << "show-up commands run on the current server only";
}

TEST_F(PlayerModelTest, PlayerListEntrySetsTheFields)
{
    // The captured entry: "uuid" null, "digitalVolumeControl" given.
    const Dict captured = Json::read(Captures::bytes("jsonrpc/players.json")).toDict().value("result").toDict().value("players_loop").toList().at(0).toDict();
    // The entry goes in as the server sent it, so a null "uuid" has to end as an empty string.
    ZVPlayer* p = ZVPlayer::validateNewPlayer(captured, a_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->playerID(), "02:00:00:00:00:01");
    EXPECT_EQ(p->name(), "ProbePlayer");
    EXPECT_EQ(p->model(), "squeezeplay");
    EXPECT_TRUE(p->isplayer());
    EXPECT_TRUE(p->digitalVolumeControl()) << "follows isplayer without the key";
    EXPECT_TRUE(p->uuid().isEmpty());
    ASSERT_TRUE(p->lastSeen().has_value());

    // p1 has a number for a name, so the model "boom" stands in, and its explicit 0 beats isplayer
    // 1. p2 has neither name nor model and becomes "Player"; the string "0" counts as false. p3
    // has a null digitalVolumeControl, which counts as absent, so isplayer decides.
    const struct {
        Dict entry;
        QString name;
        bool dvc;
    } cases[] = {
        {Dict{{"playerid", "p1"}, {"name", 7}, {"model", "boom"}, {"isplayer", 1}, {"digitalVolumeControl", 0}}, "boom", false},
        {Dict{{"playerid", "p2"}, {"isplayer", "0"}}, "Player", false},
        {Dict{{"playerid", "p3"}, {"name", "Kitchen"}, {"isplayer", true}, {"digitalVolumeControl", nullptr}}, "Kitchen", true},
    };
    // Without a playerid there is nothing to find or make a player by, so the result is null.
    EXPECT_EQ(ZVPlayer::validateNewPlayer(Dict{{"name", "no id"}, {"isplayer", 1}}, a_), nullptr);
    for (const auto& c : cases) {
        ZVPlayer* q = ZVPlayer::validateNewPlayer(c.entry, a_);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->name(), c.name);
        EXPECT_EQ(q->digitalVolumeControl(), c.dvc) << c.name.toStdString();
    }
}

// The same entry is refused from another server and accepted from the current one. There
// "SqueezePlay-1a" gives way to the device's name, which is also sent to the server as a "name"
// command, while "Den" is taken as it stands and sends nothing.
TEST_F(PlayerModelTest, OwnPlayerShowsTheDeviceNameInsteadOfTheClientName)
{
    const Dict entry{{"playerid", kOwnMAC}, {"name", "SqueezePlay-1a"}, {"model", "squeezeplay"}, {"isplayer", 1}};
    EXPECT_EQ(ZVPlayer::validateNewPlayer(entry, a_), nullptr) << "another server lists the handheld";
    ZVPlayer* p = ZVPlayer::validateNewPlayer(entry, current_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), DeviceInfo::name());
    EXPECT_TRUE(recorded(p).contains(words({"name", DeviceInfo::name()})));

    // Forgets the first rename, so that the last check sees only what the second entry caused.
    requests_.comet.clear();
    const Dict named{{"playerid", kOwnMAC}, {"name", "Den"}, {"isplayer", 1}};
    ZVPlayer::validateNewPlayer(named, current_);
    EXPECT_EQ(p->name(), "Den");
    EXPECT_FALSE(recorded(p).contains(words({"name", "Den"})));
}

TEST_F(PlayerModelTest, RemovingTheCurrentPlayerAnnouncesTheChangeBeforeTheRemoval)
{
    EventRecorder target;
    // Registered twice: one record, both bits.
    ZVPlayer::registerPlayerNotifier(&target, PlayerEvent::CurrentPlayerChanged);
    ZVPlayer::registerPlayerNotifier(&target, PlayerEvent::PlayerRemoved);
    ZVPlayer* first = ZVPlayer::ZVPlayerWithID("p1", a_);
    // The second player is there to succeed the first when that one is removed.
    ZVPlayer* second = ZVPlayer::ZVPlayerWithID("p2", a_);
    ZVPlayer::setCurrentPlayer(first);
    EXPECT_EQ(AppDelegate::shared().getAppStateForKey(AppStateKey::currentPlayer).toString(), "p1");
    // Choosing the player that is already current announces nothing, hence a single "change"
    // below.
    ZVPlayer::setCurrentPlayer(first);
    EXPECT_EQ(target.events, QStringList({"change p1"}));

    target.events.clear();
    // Removing the current player first makes another one current, so listeners hear of the
    // successor before they hear of the removal.
    first->removeFromPlayers();
    EXPECT_EQ(target.events, QStringList({"change p2", "removed p1"}));
    EXPECT_EQ(ZVPlayer::currentPlayer(), second);
    EXPECT_EQ(ZVPlayer::findPlayer("p1"), nullptr);

    target.events.clear();
    // With no player left to succeed, the change is announced with a null player, which the
    // recorder writes as "none".
    second->removeFromPlayers();
    EXPECT_EQ(target.events, QStringList({"change none", "removed p2"}));
    EXPECT_EQ(ZVPlayer::currentPlayer(), nullptr);
    EXPECT_EQ(AppDelegate::shared().getAppStateForKey(AppStateKey::currentPlayer).toString(), "p2") << "none leaves the stored id";
    // Delivers the deferred deletions, so the list is also checked once the removed objects are
    // gone.
    endOfPass();
    EXPECT_TRUE(ZVPlayer::allPlayers().isEmpty());
}

TEST_F(PlayerModelTest, UdapPacketSetsNameAndModel)
{
    // Made without a server, the state in which UDAP packets also renew lastSeen.
    ZVPlayer* p = ZVPlayer::ZVPlayerWithID("00:04:20:12:34:56", nullptr);
    ASSERT_NE(p, nullptr);
    p->setModel("receiver");
    // The rows run on one player, so an expected "boom" after the second row is the model left
    // standing. A specific type such as "baby" wins over the device_id; for "squeezebox" the
    // device_id decides, read as hexadecimal: "a" is row 10, and "2a" is 42.
    const struct {
        Dict ucp;
        QString model;
    } cases[] = {
        {Dict{{"type", "baby"}, {"device_id", "5"}}, "baby"},
        {Dict{{"type", "squeezebox"}, {"device_id", "a"}}, "boom"},
        {Dict{{"device_id", "1"}}, "boom"},   // an empty row changes nothing
        {Dict{{"device_id", "zz"}}, "boom"},  // not hexadecimal
        {Dict{{"device_id", "2a"}}, "boom"},  // past the table
        {Dict{{"type", "fab4"}}, "fab4"},
    };
    for (const auto& c : cases) {
        p->updateFromUdapPacket(Dict{{"ucp", c.ucp}});
        EXPECT_EQ(p->model(), c.model) << c.ucp.value("device_id").toString().toStdString();
    }
    p->updateFromUdapPacket(Dict{{"ucp", Dict{{"name", "Bedroom"}}}});
    EXPECT_EQ(p->name(), "Bedroom");
    ASSERT_TRUE(p->lastSeen().has_value());

    // Players of a server age by its lists alone.
    ZVPlayer* listed = ZVPlayer::ZVPlayerWithID("00:04:20:12:34:57", a_);
    listed->updateFromUdapPacket(Dict{{"ucp", Dict{{"name", "Hall"}}}});
    EXPECT_FALSE(listed->lastSeen().has_value());
}

// With the first touch at second 0 and the second at 1, the clock stands at 121 on cleanup: "old"
// is 121 seconds old and goes, "recent" is exactly 120 and stays.
TEST_F(PlayerModelTest, CleanupKeepsAPlayerSeen120SecondsAgoAndDropsOneSeen121)
{
    ZVPlayer* old = ZVPlayer::ZVPlayerWithID("old", nullptr);
    ZVPlayer* recent = ZVPlayer::ZVPlayerWithID("recent", nullptr);
    ZVPlayer::ZVPlayerWithID("never", nullptr);  // never seen counts as old
    old->touch();
    clock_->advance(1);
    recent->touch();
    // Nothing here sleeps; the ages come from the test clock alone.
    clock_->advance(120);
    ZVPlayer::cleanupPlayers();
    EXPECT_EQ(ZVPlayer::findPlayer("old"), nullptr);
    EXPECT_EQ(ZVPlayer::findPlayer("never"), nullptr);
    EXPECT_EQ(ZVPlayer::findPlayer("recent"), recent);
}

TEST_F(PlayerModelTest, PlayersForServerAndUnconnectedRows)
{
    ZVPlayer* x = ZVPlayer::ZVPlayerWithID("x", a_);
    ZVPlayer* y = ZVPlayer::ZVPlayerWithID("y", nullptr);
    ZVPlayer* z = ZVPlayer::ZVPlayerWithID("z", a_);
    // The lists keep the order in which the players were made, and ZVServer's function gives the
    // same answer.
    EXPECT_EQ(ZVPlayer::playersForServer(a_), (QList<ZVPlayer*>{x, z}));
    EXPECT_EQ(ZVServer::playersForServer(a_), (QList<ZVPlayer*>{x, z}));
    EXPECT_EQ(ZVPlayer::unconRows(), 1);
    // Only y has no server, so it is row 0 of the unconnected players, and row 1 lies past the end
    // and gives null.
    EXPECT_EQ(ZVPlayer::unconPlayer4IndexPath({0, 0}), y);
    EXPECT_EQ(ZVPlayer::unconPlayer4IndexPath({0, 1}), nullptr);
    EXPECT_EQ(ZVPlayer::findPlayerWithName("nobody"), nullptr);
}

}  // namespace

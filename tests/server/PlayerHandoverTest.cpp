// Hand-over between servers, show-up commands, synchronisation with
// retries, the own player's bit-rate limit, and pointing a waiting player
// at a server over UDAP.
#include "PlayerTestSupport.h"

#include "NetworkInterfaces.h"
#include "UdapDouble.h"
#include "ZVUDAP.h"

#include <QHostAddress>

namespace {

// Drives the player model on a clock that the test advances, and looks at the recorded commands of
// each player instead of waiting for traffic.
class HandoverTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        ZVPlayer::setHooks(nullptr);  // the model's own operations
        server_ = openCurrent();
    }
    // Returns the recorded commands that start with the given word, so in a result index 0 is that
    // word and index 1 its first argument.
    QList<List> commandsOf(const ZVPlayer* p, const QString& word) const
    {
        QList<List> out;
        for (const List& l : recorded(p))
            if (!l.isEmpty() && l.at(0).toString() == word)
                out << l;
        return out;
    }
    // A player that is already master of its own group, so others can be synchronised to it at
    // once without a status from the server.
    ZVPlayer* withGroup(const QString& id)
    {
        ZVPlayer* p = ZVPlayer::ZVPlayerWithID(id, server_);
        p->setSyncedPlaylist(ZVSyncedPlaylist::initWithMaster(p));
        return p;
    }
};

}  // namespace

TEST_F(HandoverTest, SynchronisingWaitsForTheMasterToShowUp)
{
    ZVPlayer* slave = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:02", server_);
    slave->syncToPlayerID("00:00:00:00:00:01");  // tries at 0, 1, 3 and 6 s
    // The tries at 0, 1 and 3 s have passed without a master. It appears at 4 s, and its arrival
    // alone triggers nothing.
    clock_->advance(4.0);
    ZVPlayer* master = withGroup("00:00:00:00:00:01");
    EXPECT_TRUE(commandsOf(master, "sync").isEmpty());
    // Now at 5.9 s, just short of the try at 6 s, which the next step of 0.1 s reaches.
    clock_->advance(1.9);
    EXPECT_TRUE(commandsOf(master, "sync").isEmpty());
    clock_->advance(0.1);
    ASSERT_EQ(commandsOf(master, "sync").size(), 1);
    // The command goes to the master and names the slave, not the other way round.
    EXPECT_EQ(commandsOf(master, "sync")[0].at(1).toString(), slave->playerID());
    EXPECT_EQ(slave->syncedPlaylist(), master->syncedPlaylist());
    clock_->advance(30.0);
    EXPECT_EQ(commandsOf(master, "sync").size(), 1);  // no retry left over
}

TEST_F(HandoverTest, AMasterWhoseGroupIsNotMadeYetIsWaitedFor)
{
    // The master is on the current server already, but its first status (and so its group) comes later.
    ZVPlayer* master = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:01", server_);
    ZVPlayer* slave = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:02", server_);
    slave->syncToPlayerID(master->playerID());  // tries at 0, 1, 3 s
    // Between the tries at 1 s and 3 s. Setting the group does not start a try; the one at 3 s
    // finds it.
    clock_->advance(2.0);
    master->setSyncedPlaylist(ZVSyncedPlaylist::initWithMaster(master));
    EXPECT_TRUE(commandsOf(master, "sync").isEmpty());
    clock_->advance(1.0);
    ASSERT_EQ(commandsOf(master, "sync").size(), 1);
    EXPECT_EQ(commandsOf(master, "sync")[0].at(1).toString(), slave->playerID());
}

TEST_F(HandoverTest, AMasterThatNeverComesEndsTheTriesAfter21Seconds)
{
    ZVPlayer* slave = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:02", server_);
    slave->syncToPlayerID("00:00:00:00:00:09");
    // The gaps grow by a second each time: 1 + 2 + 3 + 4 + 5 + 6 = 21.
    clock_->advance(21.0);
    EXPECT_EQ(Scheduler::instance().isPending(slave, QStringLiteral("syncToPlayerID00:00:00:00:00:09")), false);
}

TEST_F(HandoverTest, ShowupCommandsRunWhenThePlayerComesAndGoWithTheServer)
{
    ZVPlayer* master = withGroup("00:00:00:00:00:01");
    ZVPlayer::addShowupCmd(QStringLiteral("addSyncedPlayer:"), "00:00:00:00:00:03", master->syncedPlaylist());
    // An operation name that is not known is passed over and does not keep the other queued
    // command from running.
    ZVPlayer::addShowupCmd(QStringLiteral("noSuchOperation:"), "00:00:00:00:00:03", master->syncedPlaylist());
    ZVPlayer* arriving = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:03", server_);
    // The clock has not moved, so the queued command ran while the player was being created.
    ASSERT_EQ(commandsOf(master, "sync").size(), 1);
    EXPECT_EQ(arriving->syncedPlaylist(), master->syncedPlaylist());

    // Queued, then the current server changes: it never runs.
    ZVPlayer::addShowupCmd(QStringLiteral("syncPlayer:toPlayerID:"), "00:00:00:00:00:04", nullptr, "00:00:00:00:00:01");
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9199");
    ZVServer::setCurrentServer(other);
    // Returning to the first server does not bring the queue back; the change away from it has
    // already dropped it.
    ZVServer::setCurrentServer(server_);
    ZVPlayer::ZVPlayerWithID("00:00:00:00:00:04", server_);
    // Longer than the 21 s for which a synchronisation keeps trying, so a late try would show. The
    // one command counted is from the first half.
    clock_->advance(25.0);
    EXPECT_EQ(commandsOf(master, "sync").size(), 1);
}

TEST_F(HandoverTest, DroppingAndGrabbingSendConnectThroughThePresentServer)
{
    ZVPlayer* p = ZVPlayer::ZVPlayerWithID("00:00:00:00:00:05", server_);
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9198");
    p->dropTo(other);
    ASSERT_EQ(commandsOf(p, "connect").size(), 1);
    EXPECT_EQ(commandsOf(p, "connect")[0].at(1).toString(), other->host());
    EXPECT_TRUE(commandsOf(p, "playerRegister").isEmpty());
}

TEST_F(HandoverTest, TheOwnPlayersBitrateLimitFollowsItsLink)
{
    // The link decides which key is read and which default applies: 128 without lossless and 0
    // with it. A stored number replaces the default, and text that is no number, such as "fast",
    // falls back to it.
    const struct {
        bool lossless;
        const char* key;
        Value stored;
        int limit;
    } cases[] = {
        {false, "bitrateLimitCell", Value(), 128},
        {true, "bitrateLimitWiFi", Value(), 0},
        {true, "bitrateLimitWiFi", Value(QStringLiteral("320")), 320},
        {false, "bitrateLimitCell", Value(QStringLiteral("fast")), 128},
    };
    ZVPlayer* own = ZVPlayer::ZVPlayerWithID(kOwnMAC, server_);
    ASSERT_TRUE(own && own->isMyself());
    for (const auto& c : cases) {
        // Drops what the earlier case recorded, so exactly one command is expected per pass.
        requests_.comet.clear();
        if (c.stored.isNull())
            AppDelegate::shared().removeAppStateForKey(QString::fromLatin1(c.key));
        else
            AppDelegate::shared().addAppState(c.stored, QString::fromLatin1(c.key));
        own->setUseLossless(c.lossless);
        own->setBitrateLimit();
        const QList<List> sent = commandsOf(own, "playerpref");
        ASSERT_EQ(sent.size(), 1) << c.key;
        EXPECT_EQ(sent[0].at(2).toInt(), c.limit) << c.key;
    }
    // The delegate is shared, so the keys are removed rather than left for its next user.
    AppDelegate::shared().removeAppStateForKey(QStringLiteral("bitrateLimitWiFi"));
    AppDelegate::shared().removeAppStateForKey(QStringLiteral("bitrateLimitCell"));
}

TEST_F(HandoverTest, AWaitingPlayerIsPointedAtTheServerThreeTimes)
{
    UdapDouble radio;
    ASSERT_TRUE(radio.listen());
    const quint32 loopback = QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address();
    // A mask of all ones makes a network of this single address, which keeps the datagrams on
    // loopback, where the double listens.
    NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{{loopback, 0xffffffff}});
    ZVUDAP::setPort(radio.port());
    // Without a server the player counts as waiting.
    ZVPlayer* waiting = ZVPlayer::ZVPlayerWithID(radio.mac(), nullptr);
    waiting->udapConnectTo(server_);
    EXPECT_TRUE(waitFor([&] { return radio.setDataPackets() == 3; }));
    EXPECT_EQ(radio.serverAddress(), QByteArray(4, '\0'));
    // The bytes 7f 00 00 01 are 127.0.0.1. Only this field carries the address; the other one
    // stays zero.
    EXPECT_EQ(radio.slimserverAddress(), QByteArray::fromHex("7f000001"));
    // The port and the network list are static settings, so both are put back for the tests that
    // follow.
    ZVUDAP::resetForTests();
    NetworkInterfaces::overrideIPv4Networks(std::nullopt);
}

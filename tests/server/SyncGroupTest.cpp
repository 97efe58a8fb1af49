// Sync groups: forming them from the status keys, membership and
// normalisation, the aggregates, the group controls with their volume split,
// and the rows of the player-management page.
#include "PlayerTestSupport.h"

namespace {

// Three players of the current server, each a real player with absolute volume and in no group the
// test has formed. Tests form groups through status keys or directly, then compare the registry,
// the members and the commands recorded by the request road.
class SyncGroupTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Has to come before the players, which are made on this server: a group takes members
        // from the current server alone.
        current_ = openCurrent();
        a_ = make("a");
        b_ = make("b");
        c_ = make("c");
        // Drops what the set-up itself may have sent, so that sent() starts with the test's own
        // commands.
        requests_.comet.clear();
    }
    ZVPlayer* make(const QString& id)
    {
        ZVPlayer* p = ZVPlayer::ZVPlayerWithID(id, current_);
        p->setIsplayer(true);
        p->setDigitalVolumeControl(true);  // absolute volume
        return p;
    }
    // The commands each player received through the test road, as "id words".
    QStringList sent() const
    {
        // The order of sending is kept, as several tests depend on it. A fragment of "sync" and
        // "b" addressed to player a becomes "a sync b".
        QStringList out;
        for (const auto& c : requests_.comet) {
            QStringList w;
            for (const Value& v : c.call.fragment.toList())
                w << v.toString();
            out << c.call.player->playerID() + u' ' + w.join(u' ');
        }
        return out;
    }

    ZVServer* current_ = nullptr;
    ZVPlayer* a_ = nullptr;
    ZVPlayer* b_ = nullptr;
    ZVPlayer* c_ = nullptr;
};

TEST_F(SyncGroupTest, StatusKeysFormTheGroupAndAFreshOneOnEachChangeOfMaster)
{
    EventRecorder events;
    ZVPlayer::registerPlayerNotifier(&events, PlayerEvent::PlayersReordered);
    a_->playerUpdate(Dict{{"sync_master", "a"}, {"sync_slaves", "b,c,unknown"}});
    ZVSyncedPlaylist* g = a_->syncedPlaylist();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->master(), a_);
    // The master comes first, then the slaves in the order of the key; the id that belongs to no
    // known player is skipped.
    EXPECT_EQ(g->players(), (QList<ZVPlayer*>{a_, b_, c_}));
    EXPECT_EQ(b_->syncedPlaylist(), g);
    EXPECT_EQ(events.events, QStringList({"reordered"}));

    // A member's status naming the same master changes nothing.
    events.events.clear();
    b_->playerUpdate(Dict{{"sync_master", "a"}, {"sync_slaves", "b,c"}});
    EXPECT_EQ(b_->syncedPlaylist(), g);
    EXPECT_TRUE(events.events.isEmpty());

    // c leaves: a group of its own.
    c_->playerUpdate(Dict{});
    ASSERT_NE(c_->syncedPlaylist(), nullptr);
    EXPECT_NE(c_->syncedPlaylist(), g);
    EXPECT_EQ(g->players(), (QList<ZVPlayer*>{a_, b_}));

    // b becomes master of a and b: a fresh group, the old one leaves the registry.
    QPointer<ZVSyncedPlaylist> old(g);
    b_->playerUpdate(Dict{{"sync_master", "b"}, {"sync_slaves", "a"}});
    ZVSyncedPlaylist* fresh = b_->syncedPlaylist();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old.data());
    EXPECT_EQ(fresh->master(), b_);
    EXPECT_EQ(fresh->players(), (QList<ZVPlayer*>{b_, a_}));
    EXPECT_FALSE(ZVSyncedPlaylist::allSyncedPlaylists().contains(old.data()));
    // The old group leaves the registry at once, but the test counts on its deletion only after
    // the pass has ended. The QPointer turns null when the object is destroyed, so it can be
    // checked without touching freed memory.
    endOfPass();
    EXPECT_TRUE(old.isNull());
    // The fresh group of b and a, and the one c got when it left.
    EXPECT_EQ(ZVSyncedPlaylist::count(), 2);

    // A master nobody knows and no known slaves: no group at all, and no membership left over.
    a_->playerUpdate(Dict{{"sync_master", "gone"}, {"sync_slaves", "also-gone"}});
    EXPECT_EQ(a_->syncedPlaylist(), nullptr);
    EXPECT_EQ(ZVSyncedPlaylist::findPlaylist4Player(a_), nullptr);
    EXPECT_EQ(fresh->players(), QList<ZVPlayer*>{b_});
}

TEST_F(SyncGroupTest, MembershipAndItsRules)
{
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_, c_});
    ASSERT_NE(g, nullptr);
    KeyRecorder keys(*g);
    // The result tells whether the group is now empty: false while b and c, then c, remain, and
    // true for the last one, when the group also leaves the registry.
    EXPECT_FALSE(g->removePlayer(a_));
    EXPECT_EQ(g->master(), b_) << "the first remaining member";
    EXPECT_EQ(a_->syncedPlaylist(), nullptr);
    EXPECT_EQ(keys.count("playerCount"), 1);
    EXPECT_FALSE(g->removePlayer(b_));
    EXPECT_TRUE(g->removePlayer(c_));
    EXPECT_EQ(ZVSyncedPlaylist::count(), 0);

    // Only players of the current server are members; a master elsewhere gives none.
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9141");
    ZVPlayer* away = ZVPlayer::ZVPlayerWithID("away", other);
    EXPECT_EQ(ZVSyncedPlaylist::syncedPlaylistWithMaster(away, QList<ZVPlayer*>{a_}), nullptr);
    // Without a master the first eligible player of the list takes the role: away is passed over
    // and a follows.
    ZVSyncedPlaylist* h = ZVSyncedPlaylist::syncedPlaylistWithMaster(nullptr, QList<ZVPlayer*>{away, a_, b_});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->master(), a_);
    EXPECT_EQ(h->players(), (QList<ZVPlayer*>{a_, b_}));
    EXPECT_EQ(ZVSyncedPlaylist::syncedPlaylistWithMaster(nullptr, std::nullopt), nullptr);
}

TEST_F(SyncGroupTest, UserSyncAndUnsyncTellTheServerAndReshapeTheRegistry)
{
    // Three groups of one, registered in the order a, c, b.
    ZVSyncedPlaylist* ga = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, std::nullopt);
    ZVSyncedPlaylist::syncedPlaylistWithMaster(c_, std::nullopt);
    ZVSyncedPlaylist* gb = ZVSyncedPlaylist::syncedPlaylistWithMaster(b_, std::nullopt);
    // The command goes to the group's master and names the newcomer. Joining also takes b out of
    // its former group, which is then empty.
    ga->addSyncedPlayer(b_);
    EXPECT_EQ(sent(), QStringList({"a sync b"}));
    EXPECT_EQ(b_->syncedPlaylist(), ga);
    // gb may be used for comparison alone from here on, since the group has been given up.
    EXPECT_FALSE(ZVSyncedPlaylist::allSyncedPlaylists().contains(gb)) << "emptied, it left";

    requests_.comet.clear();
    // The second argument is the place in the registry for the group b gets on leaving, here the
    // first. Unlike joining, the command goes to the leaving player itself.
    ga->unSyncPlayer(b_, 0);
    EXPECT_EQ(sent(), QStringList({"b sync -"}));
    ASSERT_NE(b_->syncedPlaylist(), ga);
    EXPECT_EQ(ZVSyncedPlaylist::allSyncedPlaylists().first(), b_->syncedPlaylist());
    EXPECT_EQ(ga->players(), (QList<ZVPlayer*>{a_}));

    // A group of one only moves.
    requests_.comet.clear();
    // The registry now holds the groups of b, a and c, so place 2 is the end. Nobody is parted
    // from anyone, hence no command to the server.
    ga->unSyncPlayer(a_, 2);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(ZVSyncedPlaylist::allSyncedPlaylists().last(), ga);
}

TEST_F(SyncGroupTest, AggregatesFollowTheMembers)
{
    a_->setPower(SyncedState::On);
    b_->setPower(SyncedState::On);
    b_->setIsplayer(false);
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_});
    EXPECT_EQ(g->power(), SyncedState::On) << "the first member is a player";
    EXPECT_EQ(g->mute(), SyncedState::Off);

    KeyRecorder keys(*g);
    a_->setPower(SyncedState::Off);
    EXPECT_EQ(g->power(), SyncedState::Mixed);
    EXPECT_EQ(keys.count("power"), 1);

    // A non-player first gives mixed power and mute whatever the states.
    ZVSyncedPlaylist* h = ZVSyncedPlaylist::syncedPlaylistWithMaster(b_, QList<ZVPlayer*>{a_});
    EXPECT_EQ(h->players(), (QList<ZVPlayer*>{b_, a_}));
    EXPECT_EQ(h->power(), SyncedState::Mixed);
    // Neither player is muted, and g gave Off for the same pair. Just the order of the members
    // differs, so code that reorders them changes this result.
    EXPECT_EQ(h->mute(), SyncedState::Mixed);

    // The mean volume counts the members of absolute volume only.
    a_->setVolume(20);
    b_->setDigitalVolumeControl(false);
    b_->setVolFeatures(1);
    b_->setVolume(90);
    // Counting b as well would give (20 + 90) / 2 = 55. One member of absolute volume is enough
    // for the group to count as absolute.
    EXPECT_FLOAT_EQ(h->volume(), 20);
    EXPECT_EQ(h->volFeatures(), VolumeLevel::Absolute);
    // Now no member has absolute volume, so there is nothing to average: the level falls to steps
    // and the mean to 0 instead of a division by zero.
    a_->setDigitalVolumeControl(false);
    EXPECT_EQ(h->volFeatures(), VolumeLevel::Steps);
    EXPECT_FLOAT_EQ(h->volume(), 0);
    EXPECT_TRUE(h->digitalVolumeControl()) << "mixed counts as on";

    // The group's mode is its master's, announced when the master's changes.
    KeyRecorder modes(*h);
    a_->playerUpdate(Dict{{"mode", "play"}});
    EXPECT_EQ(modes.count("mode"), 0) << "a is no master of h";
    b_->playerUpdate(Dict{{"mode", "pause"}});
    EXPECT_EQ(modes.count("mode"), 1);
    EXPECT_EQ(h->mode(), "pause");
}

TEST_F(SyncGroupTest, VolumeSplitSharesTheChangeAndKeepsEveryMemberWithinRange)
{
    a_->setVolume(20);
    b_->setVolume(60);
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_});
    ASSERT_FLOAT_EQ(g->volume(), 40);

    // 20 + 20 x 0.125 + 5 + 0.01 = 27.51 and 60 + 7.5 + 5 + 0.01 = 72.51, then rounded.
    g->doVolume(50);
    EXPECT_EQ(sent(), QStringList({"a mixer volume 28 zorvo:1", "b mixer volume 73 zorvo:1"}));
    EXPECT_FLOAT_EQ(a_->volume(), 28);
    EXPECT_FLOAT_EQ(b_->volume(), 73);

    // Down to 0: the first member's share would be negative, a relative step to the server.
    requests_.comet.clear();
    g->doVolume(0);
    // The members stand at 28 and 73, a mean of 50.5, so the change is -50.5: half of each volume
    // goes, then 25.25 more. For a that is 28 - 14 - 25.25 + 0.01 = -11.24, held at 0; for b it is
    // 73 - 36.5 - 25.25 + 0.01 = 11.26, rounded to 11. What a could not give is not taken from b,
    // so the group's mean ends at 5.5.
    EXPECT_EQ(sent(), QStringList({"a mixer volume 0 zorvo:1", "b mixer volume 11 zorvo:1"}));
    EXPECT_FLOAT_EQ(a_->volume(), 0);

    // Beyond 100 acts as 100; the group's own volume sends nothing.
    requests_.comet.clear();
    g->doVolume(140);
    for (const QString& s : sent())
        EXPECT_FALSE(s.contains(u'-')) << s.toStdString();
    requests_.comet.clear();
    g->doVolume(g->volume());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SyncGroupTest, GroupOfStepsOnlyStepsEachMemberByFive)
{
    // Both settings are needed: absolute volume switched off, and a volume feature left that
    // allows steps.
    for (ZVPlayer* p : {a_, b_}) {
        p->setDigitalVolumeControl(false);
        p->setVolFeatures(1);
    }
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_});
    ASSERT_EQ(g->volumeFeatureLevel(), VolumeLevel::Steps);
    g->doVolumeUp(1);
    g->doVolumeDown(1);
    // The sign makes these relative changes, which need no known volume. Each call reaches both
    // members before the next begins.
    EXPECT_EQ(sent(), QStringList({"a mixer volume +5 zorvo:1", "b mixer volume +5 zorvo:1", "a mixer volume -5 zorvo:1",
                                   "b mixer volume -5 zorvo:1"}));
}

TEST_F(SyncGroupTest, PowerOffTurnsTheMembersOffBeforeTheMasterAndMuteSkipsNonPlayers)
{
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_, c_});
    g->doPower(false);
    g->doPower(true);
    // The order of the list is the point. Switching on runs the other way round, master first and
    // then the members in group order.
    EXPECT_EQ(sent(), QStringList({"b power 0", "c power 0", "a power 0", "a power 1", "b power 1", "c power 1"}));
    requests_.comet.clear();
    c_->setIsplayer(false);
    g->doMute(true);
    EXPECT_EQ(sent(), QStringList({"a mixer muting 1", "b mixer muting 1"}));
}

TEST_F(SyncGroupTest, RowsOfTheManagementPage)
{
    // With no group registered, row 0 has a path of its own, which callers must tell apart from a
    // path into a group.
    EXPECT_EQ(ZVSyncedPlaylist::indexPath4Row(0), (IndexPath{ZVSyncedPlaylist::kNoRegistryRow}));
    ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, QList<ZVPlayer*>{b_});
    ZVSyncedPlaylist::syncedPlaylistWithMaster(c_, std::nullopt);
    // A group takes a heading row, a master row and one row for each member: 4 for a and b, 3 for
    // c alone. One closing row after the last group makes 8.
    EXPECT_EQ(ZVSyncedPlaylist::rows(), 8);
    // The second number of a member's path is 2 while more members follow and 4098 for the last,
    // so c, alone in its group, gets 4098 at once. The third is the member's index. Rows that are
    // not members' rows count as last, including the heading and closing rows, which have no
    // player.
    const struct {
        int row;
        IndexPath path;
        ZVPlayer* player;
        bool last;
    } cases[] = {
        {0, {0, 0}, nullptr, true},  {1, {0, 1}, a_, true},     {2, {0, 2, 0}, a_, false},  {3, {0, 4098, 1}, b_, true},
        {4, {1, 0}, nullptr, true},  {5, {1, 1}, c_, true},     {6, {1, 4098, 0}, c_, true}, {7, {2147483647, 4096}, nullptr, true},
    };
    for (const auto& c : cases) {
        const IndexPath path = ZVSyncedPlaylist::indexPath4Row(c.row);
        EXPECT_EQ(path, c.path) << c.row;
        EXPECT_EQ(ZVSyncedPlaylist::player4IndexPath(path), c.player) << c.row;
        EXPECT_EQ(ZVSyncedPlaylist::lastPlayer4IndexPath(path), c.last) << c.row;
    }
    // Paths that point past the end give null: the first group has two members, so index 5 is out
    // of range, and the registry has two groups, so there is no group 3.
    EXPECT_EQ(ZVSyncedPlaylist::player4IndexPath({0, 2, 5}), nullptr);
    EXPECT_EQ(ZVSyncedPlaylist::player4IndexPath({3, 1}), nullptr);
}

TEST_F(SyncGroupTest, AnUnknownKeyIsLoggedAndIgnored)
{
    ZVSyncedPlaylist* g = ZVSyncedPlaylist::syncedPlaylistWithMaster(a_, std::nullopt);
    g->observeValueForKeyPath("bogus", a_, nullptr);
    // Searches within the lines, since the logged line may hold more than this text. Passing a
    // null change must work too.
    EXPECT_TRUE(std::any_of(logs_.begin(), logs_.end(), [](const QString& l) { return l.contains("update_bogus:change:"); }));
    g->observeValueForKeyPath("volume", b_, nullptr);  // not a member: nothing
}

}  // namespace

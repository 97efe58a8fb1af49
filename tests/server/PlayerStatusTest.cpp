// The player's status: each key of a pushed status, the volume level, the
// external-volume information, the alarm indicator, the rating and the
// playlist-edit suppression; then the whole road against the double.
#include "PlayerTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// Checks how ZVPlayer turns replies into fields and announcements, in two ways. Tests on the first
// fixture hand dictionaries straight to the update methods of a player on the current server, so
// the order of replies is theirs to choose and requests are only recorded. Tests on the second
// send real requests to the double and wait for its answers, so there the double must be filled
// before the server is opened. Several tests run their steps on one player, and each step then
// starts from the fields the previous one left.
class PlayerStatusTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        current_ = openCurrent();
        p_ = ZVPlayer::ZVPlayerWithID("00:04:20:00:00:01", current_);
        ASSERT_NE(p_, nullptr);
    }
    ZVServer* current_ = nullptr;
    ZVPlayer* p_ = nullptr;
};

TEST_F(PlayerStatusTest, StatusKeysBecomeFieldsOnlyWhenTheyChange)
{
    // Registered before the first status, so the counts below cover the whole sequence of steps.
    KeyRecorder keys(*p_);
    const Dict track = PlayerDouble::track(8, "I. Allegro");
    // Missing keys differ: without "duration" it falls to 0, while volume, mute and time keep
    // their values. A negative volume means muted at its absolute value, so -35 gives 35 with mute
    // on, and 12.9 seconds are cut to 12.
    const struct {
        const char* name;
        Dict status;
        float volume;
        int32_t mute;
        int duration;
        int time;
    } steps[] = {
        {"muted at 35", Dict{{"mixer volume", -35}, {"duration", 240}, {"time", 12.9}}, 35, SyncedState::On, 240, 12},
        {"0 shows as muted", Dict{{"mixer volume", "0"}, {"duration", "240"}}, 0, SyncedState::On, 240, 12},
        {"20 unmutes", Dict{{"mixer volume", 20.0}, {"duration", 240}}, 20, SyncedState::Off, 240, 12},
        {"no volume, no duration, no time", Dict{{"mode", "play"}}, 20, SyncedState::Off, 0, 12},
        {"a volume of the wrong kind", Dict{{"mixer volume", "loud"}, {"time", List{}}}, 20, SyncedState::Off, 0, 12},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        p_->playerUpdate(s.status);
        EXPECT_FLOAT_EQ(p_->volume(), s.volume);
        EXPECT_EQ(p_->mute(), s.mute);
        EXPECT_EQ(p_->duration(), s.duration);
        EXPECT_EQ(p_->time(), s.time);
    }
    // The announcements follow from the table: volume goes to 35, 0 and 20; mute goes on and then
    // off; duration goes to 240 and then to 0. The string "240" equals the number before it and
    // announces nothing.
    EXPECT_EQ(keys.count("volume"), 3);
    EXPECT_EQ(keys.count("mute"), 2);
    EXPECT_EQ(keys.count("duration"), 2);
    // The last status had no mode, so the one before it still holds.
    EXPECT_EQ(p_->mode(), "play");

    // A track, the same track again, then one that differs only by its buttons.
    keys.clear();
    p_->playerUpdate(Dict{{"playlist_tracks", 4}, {"playlist_cur_index", "2"}, {"playlist_loop", List{track}}});
    EXPECT_EQ(p_->currentTrack().value("title").toString(), "I. Allegro");
    EXPECT_EQ(p_->playlist_cur_index(), 2);
    // A deep copy is another object with equal content, so the track must be compared by value;
    // comparing identity would announce it on every status.
    p_->playerUpdate(Dict{{"playlist_tracks", 4}, {"playlist_loop", List{track.deepCopy()}}});
    EXPECT_EQ(keys.count("currentTrack"), 1);
    // Buttons belong to the comparison too: the title is unchanged, yet the track is announced
    // again and its repeat button reaches useCustomRepeat(). No shuffle button was given, so that
    // one stays null.
    Dict withButtons = track.deepCopy();
    const Dict repeat{{"command", List{"playlist", "repeat", "1"}}, {"icon", "repeat.png"}};
    withButtons.insert("buttons", Dict{{"repeat", repeat}});
    p_->playerUpdate(Dict{{"playlist_tracks", 4}, {"playlist_loop", List{withButtons}}});
    EXPECT_EQ(keys.count("currentTrack"), 2);
    EXPECT_EQ(p_->useCustomRepeat(), repeat);
    EXPECT_TRUE(p_->useCustomShuffle().isNull());

    // An empty playlist clears the track, its buttons and the rating flag, and resets the index.
    p_->refreshTrackStat(Dict{{"data", Dict{{"rating", "60"}}}});
    // Makes sure the flag is on first; otherwise finding it off after the empty playlist would
    // show nothing.
    ASSERT_TRUE(p_->useTrackStat());
    p_->playerUpdate(Dict{{"playlist_tracks", 0}, {"playlist_loop", List{}}});
    EXPECT_TRUE(p_->currentTrack().isNull());
    EXPECT_TRUE(p_->useCustomRepeat().isNull());
    EXPECT_FALSE(p_->useTrackStat());
    EXPECT_EQ(p_->playlist_cur_index(), 0);

    // A remote stream's entry has no album: the status's title stands in.
    Dict remote = PlayerDouble::track(99, "Morning show", true);
    // The remote mark is what lets current_title fill the album and keeps the rating off.
    remote.insert("remote", 1);
    p_->playerUpdate(Dict{{"playlist_tracks", 1}, {"current_title", "Radio One"}, {"playlist_loop", List{remote}}});
    EXPECT_EQ(p_->currentTrack().value("album").toString(), "Radio One");
    EXPECT_FALSE(p_->useTrackStat()) << "a remote track has no rating";
}

TEST_F(PlayerStatusTest, SleepNameAndTimestamp)
{
    p_->setModel("boom");
    // A player_name that is not a string falls back to the model. The timestamp has to be held as
    // a double, as a float could not keep its fraction.
    p_->playerUpdate(Dict{{"will_sleep_in", 600}, {"player_name", 5}, {"playlist_timestamp", 1797587164.34394}});
    EXPECT_EQ(p_->sleep(), 600);
    EXPECT_EQ(p_->name(), "boom");
    EXPECT_DOUBLE_EQ(p_->timestamp(), 1797587164.34394);
    // A status without will_sleep_in means no sleep is pending, so the 600 falls back to 0.
    p_->playerUpdate(Dict{{"player_name", "Den"}});
    EXPECT_EQ(p_->sleep(), 0);
    EXPECT_EQ(p_->name(), "Den");
}

TEST_F(PlayerStatusTest, VolumeLevelFromTheFeatures)
{
    // Features are bits: 9 is 8 + 1, and the 8 wins over the 1. With no bit set, digital volume
    // control alone decides between 8 and 0.
    const struct {
        int features;
        bool dvc;
        int level;
    } cases[] = {{1, false, 1}, {9, false, 8}, {8, false, 8}, {0, true, 8}, {0, false, 0}, {2, false, 8}};
    for (const auto& c : cases) {
        p_->setVolFeatures(c.features);
        p_->setDigitalVolumeControl(c.dvc);
        EXPECT_EQ(p_->volumeFeatureLevel(), c.level) << c.features << " " << c.dvc;
    }
}

TEST_F(PlayerStatusTest, ExternalVolumeBitsAreOnlyEverAdded)
{
    // The first word has to be getexternalvolumeinfo; any other list is ignored, even with a valid
    // "relative:1" in it.
    p_->processGetVolumeUpdate(Dict{{"data", List{"something else", "relative:1"}}});
    EXPECT_EQ(p_->volFeatures(), 0);
    // relative:1 adds 1 and precise:1 adds 8, which makes 9; the unknown word between them is
    // skipped.
    p_->processGetVolumeUpdate(Dict{{"data", List{"getexternalvolumeinfo", "relative:1", "nonsense", "precise:1"}}});
    EXPECT_EQ(p_->volFeatures(), 9);
    // A 0 removes nothing, so the bits gathered before stay.
    p_->processGetVolumeUpdate(Dict{{"data", List{"getexternalvolumeinfo", "relative:0"}}});
    EXPECT_EQ(p_->volFeatures(), 9);

    // A new player is needed to see precise:0 alone, since the first one already has that bit.
    ZVPlayer* q = ZVPlayer::ZVPlayerWithID("q", current_);
    q->processGetVolumeUpdate(Dict{{"data", List{"getexternalvolumeinfo", "relative:1", "precise:0"}}});
    EXPECT_EQ(q->volFeatures(), 1);
}

TEST_F(PlayerStatusTest, AlarmIndicatorCountsTodayAndTomorrowAcrossTheWeekEnd)
{
    // Every pushed status asks for the preference and the alarms.
    requests_.comet.clear();
    p_->processCometUpdate(Dict{{"data", Dict{}}});
    const QList<List> sent = recorded(p_);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0], words({"playerpref", "alarmsEnabled", "?"}));
    EXPECT_EQ(sent[1], words({"alarms", 0, 100, "filter:enabled"}));
    // The preference request went out first and the alarms second, so its id is one below the last
    // one given. The reply is matched by this id.
    const QString prefID = QString::number(current_->lastid() - 1);
    // The value may arrive wrapped in lists, as here, or as a plain string, as further down.
    // Alarms have to be enabled before the table can expect any to be due.
    p_->processPreferenceUpdate(Dict{{"id", prefID}, {"data", Dict{{"_p2", List{List{"1"}}}}}});

    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 12, day), QTime(hour, 0)); };  // 19 Sat, 20 Sun, 21 Mon
    // Days count from 0 for Sunday and times are seconds after midnight: 25200 is 07:00 and 32400
    // is 09:00. Any alarm of today counts, even one already past; one of tomorrow counts only if
    // its time of day is before now's. On Saturday at 20:00 Sunday's 07:00 is due, at 06:00 it is
    // not. Saturday's tomorrow has to wrap round to day 0.
    const struct {
        const char* name;
        QDateTime now;
        QString dow;
        QString time;
        bool due;
    } cases[] = {
        {"Sunday morning, seen on Saturday evening", at(19, 20), "0", "25200", true},
        {"Sunday morning, too far on Saturday morning", at(19, 6), "0", "25200", false},
        {"today's alarm that already rang", at(21, 8), "1", "25200", true},
        {"tomorrow before now's time of day", at(21, 8), "2", "25200", true},
        {"tomorrow after now's time of day", at(21, 8), "2", "32400", false},
        {"the day after tomorrow", at(21, 8), "3,4", "25200", false},
        {"one of several days", at(21, 8), "5,1", "25200", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The wall time must be set before the reply is handled, as the indicator is worked out
        // from the time at that moment.
        clock_->setWallTime(c.now);
        p_->processAlarmsUpdate(Dict{{"data", Dict{{"alarms_loop", List{Dict{{"dow", c.dow}, {"time", c.time}}}}}}});
        EXPECT_EQ(p_->alarm_state(), c.due);
    }

    // Alarms switched off clear the indicator; an unknown reply id changes nothing.
    clock_->setWallTime(at(21, 8));
    p_->processAlarmsUpdate(Dict{{"data", Dict{{"alarms_loop", List{Dict{{"dow", "1"}, {"time", "25200"}}}}}}});
    ASSERT_TRUE(p_->alarm_state());
    // The value "0" would switch the alarms off, but no preference request had this id, so the
    // indicator stays.
    p_->processPreferenceUpdate(Dict{{"id", "999"}, {"data", Dict{{"_p2", "0"}}}});
    EXPECT_TRUE(p_->alarm_state());
    // Another status sends a new pair of requests, and with it a preference id that the next reply
    // can match.
    p_->processCometUpdate(Dict{{"data", Dict{}}});
    p_->processPreferenceUpdate(Dict{{"id", QString::number(current_->lastid() - 1)}, {"data", Dict{{"_p2", "0"}}}});
    EXPECT_FALSE(p_->alarm_state());
}

TEST_F(PlayerStatusTest, RatingReplies)
{
    KeyRecorder keys(*p_);
    p_->refreshTrackStat(Dict{{"data", Dict{{"rating", 80}}}});
    // An equal rating is announced again, unlike the status keys, which are announced only on a
    // change.
    p_->refreshTrackStat(Dict{{"data", Dict{{"rating", 80}}}});
    EXPECT_TRUE(p_->useTrackStat());
    EXPECT_FLOAT_EQ(p_->rating(), 80);
    EXPECT_EQ(keys.count("rating"), 2) << "a rating reply is announced every time";
    // A rating that is not a number means the track has none to show, so the flag goes off.
    p_->refreshTrackStat(Dict{{"data", Dict{{"rating", "n/a"}}}});
    EXPECT_FALSE(p_->useTrackStat());
    p_->refreshTrackStat(Dict{{"data", "no dictionary"}});
    // Three announcements for four replies: the flag is not announced with each of them.
    EXPECT_EQ(keys.count("useTrackStat"), 3);
}

TEST_F(PlayerStatusTest, PlaylistEditSuppression)
{
    // A deletion of one track: the status showing 9 is the page's own edit.
    p_->playerUpdate(Dict{{"playlist_tracks", 10}});
    // With true, the suppression waits for a count one lower than now: it does not hold at 10
    // tracks and does at 9.
    p_->addInhibit(true);
    EXPECT_FALSE(p_->checkInhibit()) << "10 tracks: not the page's edit";
    p_->playerUpdate(Dict{{"playlist_tracks", 9}});
    EXPECT_TRUE(p_->checkInhibit());
    p_->resetInhibit(true);
    EXPECT_FALSE(p_->checkInhibit());

    // A move keeps the count; a bulk delete's replies count below zero until a reload clears it.
    p_->addInhibit();
    // Each add counts one up and each reset one down, so two adds and one reset leave 1 and the
    // suppression holds.
    p_->addInhibit();
    p_->resetInhibit();
    EXPECT_TRUE(p_->checkInhibit());
    p_->resetInhibit();
    // These two resets take the count to -1, and the single add after them does not bring it above
    // zero.
    p_->resetInhibit();
    p_->addInhibit();
    EXPECT_FALSE(p_->checkInhibit()) << "still below zero";
    // With true the count is cleared instead of lowered, so one add is enough again.
    p_->resetInhibit(true);
    p_->addInhibit();
    EXPECT_TRUE(p_->checkInhibit());
}

// --- Against the double: the subscription, the pushed status, the groups -------------------

class PlayerStatusWireTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // Has to come before the test opens the server, so that the requests made on opening reach
        // the double.
        useWire();
    }
    ZVPlayer* waitForPlayer(const QString& id)
    {
        ZVPlayer* p = nullptr;
        // A player can be known from the server's list before any status came, so the wait also
        // asks for a track. The result of the wait is not checked here: after a timeout the
        // pointer may be null or a player without a track.
        waitFor([&] { return (p = ZVPlayer::findPlayer(id)) != nullptr && !p->currentTrack().isNull(); });
        return p;
    }
};

TEST_F(PlayerStatusWireTest, SubscribedStatusFillsThePlayerAndFollowsItsCommands)
{
    // Everything the double is to answer is set before the server is opened, so that it is there
    // when the first requests come.
    PlayerDouble::Player& kitchen = players().addPlayer("00:04:20:00:00:01", "Kitchen");
    kitchen.alarmsEnabled = true;
    kitchen.alarms = List{Dict{{"id", "3f2a"}, {"dow", "1"}, {"enabled", "1"}, {"time", "25200"}, {"volume", "50"}}};
    players().setRating(8, 60);
    // A Monday at 08:00, so the enabled 07:00 alarm for day 1 counts as today's and lights the
    // indicator.
    clock_->setWallTime(QDateTime(QDate(2026, 12, 21), QTime(8, 0)));
    ZVServer* s = openCurrent();

    ZVPlayer* p = waitForPlayer("00:04:20:00:00:01");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->server(), s);
    EXPECT_EQ(p->name(), "Kitchen");
    EXPECT_EQ(p->mode(), "stop");
    EXPECT_FLOAT_EQ(p->volume(), 50);
    EXPECT_EQ(p->playlist_tracks(), 4);
    EXPECT_EQ(p->currentTrack().value("title").toString(), "I. Allegro");
    EXPECT_EQ(p->power(), SyncedState::On);
    ASSERT_NE(p->syncedPlaylist(), nullptr) << "alone, a group of one";
    EXPECT_EQ(p->syncedPlaylist()->players(), QList<ZVPlayer*>{p});
    // Volume information, rating and alarms come as replies of their own after the status, so each
    // is waited for.
    EXPECT_TRUE(waitFor([&] { return p->volFeatures() == 9; }));
    EXPECT_TRUE(waitFor([&] { return p->useTrackStat() && p->rating() == 60; }));
    EXPECT_TRUE(waitFor([&] { return p->alarm_state(); }));
    // The first status command is the one that subscribes; later statuses are then pushed without
    // being asked for.
    EXPECT_EQ(players().commands(p->playerID(), "status").first(), words({"status", "-", 1, "tags:uBJjKlaxc", "subscribe:42"}));

    // A command, then the server's new status.
    KeyRecorder keys(*p);
    p->doPlayPause(true);
    ASSERT_TRUE(waitFor([&] { return p->mode() == "play"; }));
    ASSERT_EQ(keys.count("mode"), 1);
    // The recorder appends to both lists together, so a key's index in one finds its change in the
    // other.
    const PropertyChange& mode = keys.changes[int(keys.keys.indexOf("mode"))];
    EXPECT_EQ(mode.oldValue.toString(), "stop");
    EXPECT_EQ(mode.newValue.toString(), "play");
}

TEST_F(PlayerStatusWireTest, PushedSyncKeysGroupThePlayers)
{
    players().addPlayer("00:04:20:00:00:01", "Kitchen");
    players().addPlayer("00:04:20:00:00:02", "Den");
    openCurrent();
    ZVPlayer* kitchen = waitForPlayer("00:04:20:00:00:01");
    ZVPlayer* den = waitForPlayer("00:04:20:00:00:02");
    ASSERT_TRUE(kitchen && den);
    // Both start in groups of their own; without this wait the comparison below could meet a null
    // group.
    ASSERT_TRUE(waitFor([&] { return kitchen->syncedPlaylist() && den->syncedPlaylist(); }));
    EXPECT_NE(kitchen->syncedPlaylist(), den->syncedPlaylist());

    EventRecorder events;
    ZVPlayer::registerPlayerNotifier(&events, PlayerEvent::PlayersReordered);
    players().sync("00:04:20:00:00:01", {"00:04:20:00:00:02"});
    // The member's status is pushed before the master's, so the group has to come out right in
    // this order too.
    players().pushStatus("00:04:20:00:00:02");
    players().pushStatus("00:04:20:00:00:01");
    ASSERT_TRUE(waitFor([&] { return den->syncedPlaylist() && den->syncedPlaylist()->playerCount() == 2; }));
    ZVSyncedPlaylist* group = den->syncedPlaylist();
    EXPECT_EQ(group->master(), kitchen);
    // Both players must point to the same group object, not to two groups with equal content.
    EXPECT_EQ(kitchen->syncedPlaylist(), group);
    EXPECT_FALSE(events.events.isEmpty());
}

}  // namespace

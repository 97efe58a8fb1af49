// Player commands against the double: the words of every command, several
// commands in one POST, and sequences sent one after the other's reply.
#include "PlayerTestSupport.h"

#include <QMap>

#include <functional>

namespace {

// The one player these tests command on the double; sentSince expects each request it collects to
// be addressed to it.
const QString kID = QStringLiteral("00:04:20:00:00:01");

// Connects one player to the double and reads back what was sent by message id. A check covers the
// ids above mark_ up to the server's lastid, so a test calls markNow before its first command, and
// sentSince moves the mark on by itself.
class PlayerCommandsTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        useWire();
        players().addPlayer(kID, "Kitchen");
        server_ = openCurrent();
        // The assignment inside the condition is what sets p_. Waiting for a current track as well
        // means that the player's state has arrived, not just its name.
        ASSERT_TRUE(waitFor([&] { return (p_ = ZVPlayer::findPlayer(kID)) && !p_->currentTrack().isNull(); }));
        // Only what the test sends from here on.
        players().setPushAfterCommands(false);
    }
    // The double as a new current server whose first status names this version (the
    // version decides once), with the player found again on it.
    void reconnectWithVersion(const QString& version)
    {
        ZVServer::resetForTests();
        endOfPass();
        server_ = open();
        // Given before the server becomes current, so that this version comes ahead of the one the
        // double would report.
        server_->updateServerCometCallback(Dict{{"data", Dict{{"version", version}}}});
        ZVServer::setCurrentServer(server_);
        ASSERT_TRUE(reach(ZVNotificationStream::Subscribed));
        ASSERT_TRUE(waitFor([&] { return (p_ = ZVPlayer::findPlayer(kID)) != nullptr; }));
        // Connecting uses up message ids as well; marking after it keeps them out of the next
        // sentSince.
        markNow();
    }
    // The commands the server sent since the last call, in the order of their ids, once
    // all of them reached the double (separate POSTs may arrive in any order).
    QList<List> sentSince()
    {
        const int from = mark_;
        // The mark moves before the wait, which fixes the range. With a mark of 10 and a lastid of
        // 13, ids 11, 12 and 13 are awaited, and a command sent later belongs to the next call.
        mark_ = server_->lastid();
        QMap<int, List> got;
        const auto arrived = [&] {
            // waitFor may evaluate this many times, so each pass collects from scratch.
            got.clear();
            for (const Dict& m : double_.cometd().messages()) {
                const int id = int(m.value("id").toInt());
                // Messages outside the /slim/ channels and those of another client are left out.
                // The client id matters after a reconnect, since the double may still hold
                // messages of the earlier connection with ids in the same range.
                if (!m.value("channel").toString().startsWith("/slim/") || id <= from || id > mark_ ||
                    m.value("clientId").toString() != server_->clientId())
                    continue;
                // A request is a pair: the player id, then the list of command words.
                const List request = m.value("data").toDict().value("request").toList();
                EXPECT_EQ(request.at(0).toString(), kID);
                got.insert(id, request.at(1).toList());
            }
            // Every id in the range has to be a player command. Any other kind of message in
            // between would leave the count short and let the wait run out.
            return got.size() == mark_ - from;
        };
        EXPECT_TRUE(waitFor(arrived)) << got.size() << " of " << mark_ - from;
        return got.values();
    }

    void markNow() { mark_ = server_->lastid(); }

    ZVServer* server_ = nullptr;
    ZVPlayer* p_ = nullptr;
    // The highest message id already accounted for.
    int mark_ = 0;
};

TEST_F(PlayerCommandsTest, CommandWords)
{
    markNow();
    // Quotes and a backslash show that the text survives the trip as one unchanged word.
    const QString tricky = QStringLiteral("He said \"hi\" \\ ok");
    const struct {
        const char* name;
        // Brings the player into the starting state. sentSince covers prepare and act together, so
        // prepare itself must not send anything.
        std::function<void(ZVPlayer&)> prepare;
        std::function<void(ZVPlayer&)> act;
        // The commands expected, in order; an empty list means that nothing may be sent.
        QList<List> words;
        float volume;                   // afterwards; negative: not looked at
        const char* version = nullptr;  // the server's, when not the double's own (from here on)
    } cases[] = {
        {"volume rounds to the present one", [](ZVPlayer& p) { p.setVolume(45); }, [](ZVPlayer& p) { p.doVolume(45.4f); }, {}, 45.4f},
        {"volume above 100", [](ZVPlayer& p) { p.setVolume(80); }, [](ZVPlayer& p) { p.doVolume(100.6f); },
         {words({"mixer", "volume", 100, "zorvo:1"})}, 100},
        {"volume below 0 is no step down", [](ZVPlayer& p) { p.setVolume(30); }, [](ZVPlayer& p) { p.doVolume(-20); },
         {words({"mixer", "volume", 0, "zorvo:1"})}, 0},
        {"step up of at least 1", [](ZVPlayer& p) { p.setVolume(40); }, [](ZVPlayer& p) { p.doVolumeUp(0.5f); },
         {words({"mixer", "volume", "+1", "zorvo:1"})}, 40.5f},
        {"step down at level 1 leaves the volume",
         [](ZVPlayer& p) {
             // With features 1 the step is sent but the local volume stays at 40.
             p.setVolume(40);
             p.setVolFeatures(1);
         },
         [](ZVPlayer& p) { p.doVolumeDown(5); }, {words({"mixer", "volume", "-5", "zorvo:1"})}, 40},
        {"step down at level 8 moves the estimate",
         [](ZVPlayer& p) {
             // With features 9 the local volume follows at once: 40 - 5 = 35.
             p.setVolume(40);
             p.setVolFeatures(9);
         },
         [](ZVPlayer& p) { p.doVolumeDown(5); }, {words({"mixer", "volume", "-5", "zorvo:1"})}, 35},
        {"mute of a muted player on a 7.4 server", [](ZVPlayer& p) { p.setMute(SyncedState::On); },
         [](ZVPlayer& p) { p.doMute(true); }, {}, -1},
        {"mute of an unmuted player", [](ZVPlayer& p) { p.setMute(SyncedState::Off); }, [](ZVPlayer& p) { p.doMute(true); },
         {words({"mixer", "muting", 1})}, -1},
        {"transport and power", [](ZVPlayer&) {},
         [](ZVPlayer& p) {
             p.doPlayPause(false);
             p.doPlayPause(true);
             p.doSkip(true);
             p.doSkip(false);
             p.doPower(false);
         },
         {words({"pause", 1}), words({"play"}), words({"button", "jump_fwd"}), words({"button", "jump_rew"}), words({"power", 0})}, -1},
        {"playlist", [](ZVPlayer&) {},
         [](ZVPlayer& p) {
             p.gotoTrack(3, nullptr, {}, {});
             p.moveTrack(1, 2, nullptr, {}, {});
             p.deleteTrack(0, nullptr, {}, {});
             p.clearPlaylistWithTarget(nullptr, {}, {});
             p.playlistPlay("file:///music/a.mp3");
         },
         {words({"playlist", "index", 3}), words({"playlist", "move", 1, 2}), words({"playlist", "delete", 0}),
          words({"playlist", "clear"}), words({"playlist", "play", "file:///music/a.mp3"})},
         -1},
        {"playlist control and item commands", [](ZVPlayer&) {},
         [](ZVPlayer& p) {
             // Six calls give four commands: the empty parameter string and the null item id send
             // nothing. A dictionary becomes one key:value word per entry, while a string is
             // passed on as it is.
             p.playlistControl("load", Dict{{"album_id", 7}, {"artist_id", "12"}});
             p.playlistControl("add", QStringLiteral("track_id:5"));
             p.playlistControl("add", QString());
             p.xmlControl("radio", "play", Value("a1b2.3"));
             p.xmlControl("search", "add", Value(4), "jazz");
             p.xmlControl("radio", "play", Value());
         },
         {words({"playlistcontrol", "cmd:load", "album_id:7", "artist_id:12"}), words({"playlistcontrol", "cmd:add", "track_id:5"}),
          words({"radio", "playlist", "play", "item_id:a1b2.3"}), words({"search", "playlist", "add", "item_id:4", "search:jazz"})},
         -1},
        {"search texts stay one word", [](ZVPlayer&) {},
         [&](ZVPlayer& p) {
             // The first argument picks the search field: 1 searches album titles and 0
             // contributor names, while 4 matches no field and sends nothing. "load" and "insert"
             // become loadtracks and inserttracks.
             p.searchAction(1, "load", tricky);
             p.searchAction(0, "insert", "x");
             p.searchAction(4, "load", "nothing");
         },
         {words({"playlist", "loadtracks", QStringLiteral("album.titlesearch=") + tricky}),
          words({"playlist", "inserttracks", "contributor.namesearch=x"})},
         -1},
        // Last: the server changes.
        {"mute of a muted player on a server before 7.4", [](ZVPlayer& p) { p.setMute(SyncedState::On); },
         [](ZVPlayer& p) { p.doMute(true); }, {words({"mixer", "muting", 1})}, -1, "7.3.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before prepare, because it replaces p_ with the player found on the new
        // server.
        if (c.version)
            reconnectWithVersion(QString::fromUtf8(c.version));
        c.prepare(*p_);
        c.act(*p_);
        if (c.volume >= 0) {
            // The local volume keeps the fraction that the command drops. 45.4 rounds to the
            // present 45, so nothing is sent, yet the volume reads 45.4; a step of 0.5 from 40
            // reads 40.5 although "+1" goes out. Values beyond the range are clamped, so 100.6
            // reads 100.
            EXPECT_FLOAT_EQ(p_->volume(), c.volume);
        }
        EXPECT_EQ(sentSince(), c.words);
    }
}

TEST_F(PlayerCommandsTest, RatingIsSetAtOnce)
{
    markNow();
    p_->setTrackStatRating(80, 8);
    // Looked at before any reply is waited for, so the value comes from the call itself. On the
    // wire the two arguments change places: 8, then 80.
    EXPECT_FLOAT_EQ(p_->rating(), 80);
    EXPECT_EQ(sentSince(), QList<List>({words({"trackstat", "setrating", 8, 80})}));
}

TEST_F(PlayerCommandsTest, DeletionsGoHighestFirstInOnePost)
{
    QObject context;
    QStringList replies;
    // Each deletion moves the later tracks down by one. Deleting 2 first would turn 4 into 3 and 7
    // into 6, so the positions go out as 7, 4, 2, whatever order they were given in.
    const List ids = p_->deleteTracks({2, 7, 4}, &context, {"deleted", [&](const Dict& m) { replies << m.value("id").toString(); }}, {});
    ASSERT_EQ(ids.size(), 3);
    ASSERT_TRUE(waitFor([&] { return replies.size() == 3; }));
    const QList<QList<List>> posts = players().posts(kID);
    ASSERT_FALSE(posts.isEmpty());
    // The last POST holds exactly these three, so they travelled together.
    EXPECT_EQ(posts.last(), QList<List>({words({"playlist", "delete", 7}), words({"playlist", "delete", 4}), words({"playlist", "delete", 2})}));
    EXPECT_EQ(ids.at(1).toInt(), ids.at(0).toInt() + 1);
    EXPECT_EQ(ids.at(2).toInt(), ids.at(0).toInt() + 2);
    EXPECT_EQ(replies, QStringList({ids.at(0).toString(), ids.at(1).toString(), ids.at(2).toString()}));
}

TEST_F(PlayerCommandsTest, SequenceSendsEachCommandAfterThePreviousReply)
{
    markNow();
    // Held results stay in the double until they are released, which lets the test look at the gap
    // between a command and its reply.
    double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
    QObject context;
    QStringList replies;
    const List fragments{words({"playlist", "index", 1}), words({"power", 1}), words({"play"})};
    // Returns the id of the first command only; the later commands get their ids when they are
    // sent.
    const int first = p_->requestMultipleCMDsSerialized(fragments, &context, [&](const Dict& reply, ZVPlayer* player) {
        EXPECT_EQ(player, p_);
        replies << reply.value("id").toString();
    }, {});
    ASSERT_GT(first, 0);
    // Each pass expects exactly one new command, checks that no other follows while its reply is
    // held, then releases the reply. sentSince reads lastid at once, so the next command must
    // already have its number when the pass begins.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(sentSince(), QList<List>{fragments.at(n - 1).toList()});
        // Gives a command sent too early the chance to show up before lastid is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(server_->lastid(), mark_) << "the next waits for this one's reply";
        EXPECT_EQ(replies.size(), n - 1);
        ASSERT_TRUE(waitFor([&] { return double_.cometd().releaseHeldResults() > 0; }));
        ASSERT_TRUE(waitFor([&] { return replies.size() == n; }));
    }
    EXPECT_EQ(replies.first(), QString::number(first));
    EXPECT_EQ(ZVPlayer::pendingSequences(), 0);
}

TEST_F(PlayerCommandsTest, FailedSequenceStopsAndLeavesNothingBehind)
{
    markNow();
    QObject context;
    int replies = 0;
    QStringList errors;
    QPointer<QObject> failedRequest;
    // The second command is one the double answers with an error. The first still gets its reply,
    // and the third must not go out.
    const List fragments{words({"power", 1}), words({"bogus"}), words({"play"})};
    p_->requestMultipleCMDsSerialized(fragments, &context, [&](const Dict&, ZVPlayer*) { ++replies; },
                                      [&](const QString& error, QObject* request) {
                                          errors << error;
                                          failedRequest = request;
                                      });
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("[SERVER] Server returned Error:")) << errors.first().toStdString();
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(ZVPlayer::pendingSequences(), 0);
    // Lets the pending deletion happen; the QPointer turns null once the request is destroyed.
    endOfPass();
    EXPECT_TRUE(failedRequest.isNull()) << "the sequence's request is gone";
    // Also fails if the third command was given an id, because the range would then hold three.
    const QList<List> sent = sentSince();
    EXPECT_EQ(sent, QList<List>({words({"power", 1}), words({"bogus"})})) << "nothing after the failure";
}

TEST_F(PlayerCommandsTest, NothingIsSentWithoutASubscribedStream)
{
    // This server is never connected, so it has no subscribed stream. The second player below has
    // no server at all, and both are refused the same way.
    ZVServer* other = ZVServer::initWithURLString("127.0.0.1:9151");
    ZVPlayer* away = ZVPlayer::ZVPlayerWithID("away", other);
    EXPECT_EQ(away->requestCMD(words({"play"})), -1);
    // The batch call reports the refusal with a null list, while the single and serialized calls
    // return -1.
    EXPECT_TRUE(away->requestMultipleCMDs(List{words({"play"})}, nullptr, {}, {}, {}).isNull());
    EXPECT_EQ(away->requestMultipleCMDsSerialized(List{words({"play"})}, nullptr, {}, {}), -1);
    ZVPlayer* unattached = ZVPlayer::ZVPlayerWithID("udap", nullptr);
    EXPECT_EQ(unattached->requestCMD(words({"play"})), -1);

    // What did not go out is not shown as done: volume and rating stay as the server has them.
    for (ZVPlayer* p : {away, unattached}) {
        int announced = 0;
        QObject listening;
        p->addObserver(&listening, QString(), [&](const PropertyChange&) { ++announced; });
        p->doVolume(40);
        p->setTrackStatRating(80, 8);
        EXPECT_FLOAT_EQ(p->volume(), 0);
        EXPECT_FLOAT_EQ(p->rating(), 0);
        // Observers hear nothing either, so a refused command does not even pass through a
        // temporary value.
        EXPECT_EQ(announced, 0);
    }
}

}  // namespace

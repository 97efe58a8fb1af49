// The controls of the Now Playing screen against the double: transport,
// repeat and shuffle with the server's own buttons, volume by slider and by
// the hardware keys, position, rating, remote control and the server texts
// used as formats.
#include "NowPlayingTestSupport.h"

#include "NPUIMultiStateButton.h"
#include "NPUISliders.h"
#include "NPUIStars.h"

namespace {

// Works the controls of the Now Playing screen and checks the commands that reach the server
// double as well as what the player model and the screen show afterwards. A test taps with finger_
// or sets a control's value and sends its actions, then awaits the command in the double's record.
// Before it claims that nothing more was sent, it uses roundTrip to give a stray command time to
// arrive. The hardware volume keys are imitated by posting the system volume notification, and
// advance moves time on where a delay matters.
class NowPlayingControls : public NowPlayingTest {
protected:
    int count(const QString& command) { return int(commands(command).size()); }
    // Gives an empty list when no such command has come, so a comparison fails plainly instead of
    // reading from an empty record.
    List last(const QString& command) { return commands(command).isEmpty() ? List() : commands(command).last(); }
    // Stands for a hardware key by default; another reason, such as "CategoryChange", marks a
    // level change that no key caused.
    void systemVolume(float level, const char* reason = "ExplicitVolumeChange")
    {
        NotificationCenter::defaultCenter().post(QString(SystemVolume::notificationName), nullptr,
                                                 Dict{{QString(SystemVolume::volumeKey), double(level)},
                                                      {QString(SystemVolume::reasonKey), QString::fromLatin1(reason)}});
    }
    // The words of the latest mixer command, with the volume at index 2. The list is empty before
    // the first one, so await a command before reading an index.
    List volumeWords()
    {
        const QList<List> mixer = commands("mixer");
        return mixer.isEmpty() ? List() : mixer.last();
    }
};

}

TEST_F(NowPlayingControls, PlayPauseFollowsThePlayerAndSendsTheOtherState)
{
    finger_->tap(o().modeButton);
    ASSERT_TRUE(waitFor([&] { return player_->mode() == QLatin1String("pause"); }));
    EXPECT_EQ(last("pause"), (List{"pause", 1}));
    // The button's mode names what the next tap will do, not what the player is doing: "play"
    // while it is paused.
    EXPECT_EQ(o().modeButton->mode(), Value("play"));
    finger_->tap(o().modeButton);
    ASSERT_TRUE(waitFor([&] { return player_->mode() == QLatin1String("play"); }));
    EXPECT_EQ(count("play"), 1);
}

TEST_F(NowPlayingControls, SkipsGoToTheNextAndPreviousTrack)
{
    finger_->tap(o().skipNext);
    // The label changes only when the new track has reached the screen, so the title can be
    // compared right after this wait.
    ASSERT_TRUE(waitFor([&] { return o().lNumTracks->text() == QLatin1String("2 of 4"); }));
    EXPECT_EQ(last("button"), (List{"button", "jump_fwd"}));
    EXPECT_EQ(o().lTrack->text(), QStringLiteral("II. Andante"));
    finger_->tap(o().skipPrev);
    // Waits for the count, since the last button command would still be the jump_fwd of the first
    // tap.
    ASSERT_TRUE(waitFor([&] { return count("button") == 2; }));
    EXPECT_EQ(last("button"), (List{"button", "jump_rew"}));
}

TEST_F(NowPlayingControls, RepeatAndShuffleSendTheNextStateOfTheirCycle)
{
    // Each row gives the state the player is in and the state one tap must ask for. Repeat runs 0,
    // 2, 1 and back to 0, shuffle 0, 1, 2 and back to 0, so the two cycles cannot share one "plus
    // one" rule.
    const struct {
        const char* key;
        int state;
        NPUIMultiStateButton* NPMainWindowOutlets::*button;
        const char* command;
        int next;
    } cases[] = {
        {"playlist repeat", 0, &NPMainWindowOutlets::repeatButton, "repeat", 2},
        {"playlist repeat", 2, &NPMainWindowOutlets::repeatButton, "repeat", 1},
        {"playlist repeat", 1, &NPMainWindowOutlets::repeatButton, "repeat", 0},
        {"playlist shuffle", 0, &NPMainWindowOutlets::shuffleButton, "shuffle", 1},
        {"playlist shuffle", 1, &NPMainWindowOutlets::shuffleButton, "shuffle", 2},
        {"playlist shuffle", 2, &NPMainWindowOutlets::shuffleButton, "shuffle", 0},
    };
    finger_->tap(o().frontpageToggle);  // the overlay with the two buttons
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.state));
        // Puts the row's state straight into the model, so a row does not depend on what the
        // server answered to the tap before.
        player_->playerUpdate(Dict{{QString::fromLatin1(c.key), c.state}});
        settle();
        // Counted after the update has settled, so the wait below ends with this tap's command and
        // not with an earlier one.
        const int sentBefore = count("playlist");
        finger_->tap(o().*c.button);
        ASSERT_TRUE(waitFor([&] { return count("playlist") > sentBefore; }));
        const QList<List> sent = commands("playlist");
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last(), (List{"playlist", QString::fromLatin1(c.command), c.next}));
    }
}

TEST_F(NowPlayingControls, AServersOwnRepeatButtonKeepsItsIconAndSendsItsCommand)
{
    // The picture the double serves at /music/thumbs/cover, the icon path used by the second
    // button below.
    double_.artwork().addImage(QStringLiteral("thumbs"), ArtworkDouble::png(QSize(30, 30), QColor(10, 200, 10)));
    // This icon path is one the program has its own picture for: the button shows love_s_on.png.
    const Dict love{{"icon", "html/images/btn_love_on.png"}, {"tooltip", "Loved"}, {"command", List{"pandora", "rate", 1}}};
    const Dict own{{"icon", "/music/thumbs/cover"}, {"tooltip", "Own"}, {"command", List{"pandora", "rate", 0}}};
    // The buttons go into a copy, so the player's current track stays as it is until
    // updateTrackData hands over the new one.
    Dict track = player_->currentTrack().deepCopy();
    track.insert("buttons", Dict{{"repeat", love}});
    player_->updateTrackData(track);
    settle();
    EXPECT_EQ(o().repeatButton->mode(), Value("custom"));
    EXPECT_EQ(o().repeatButton->activeState()->image().name(), QStringLiteral("love_s_on.png"));
    EXPECT_EQ(o().repeatButton->accessibilityLabel(), QStringLiteral("Loved"));
    // Nothing has been fetched so far, so the single request counted at the end belongs to the
    // server's own icon.
    EXPECT_TRUE(double_.http().requests("/music/thumbs/cover").isEmpty());
    finger_->tap(o().frontpageToggle);
    finger_->tap(o().repeatButton);
    ASSERT_TRUE(waitFor([&] { return count("pandora") == 1; }));
    EXPECT_EQ(last("pandora"), (List{"pandora", "rate", 1}));

    // An icon of the server's own is loaded once, and kept when the button is made again.
    Dict other = track.deepCopy();
    other.insert("buttons", Dict{{"repeat", own}});
    player_->updateTrackData(other);
    // The picture comes over HTTP, so the button is without an image until the answer is in.
    ASSERT_TRUE(waitFor([&] { return !o().repeatButton->activeState()->image().isNull(); }));
    // Going to the other button and back makes the custom button anew; its image must be there
    // without a second request.
    player_->updateTrackData(track);
    player_->updateTrackData(other);
    settle();
    EXPECT_FALSE(o().repeatButton->activeState()->image().isNull());
    EXPECT_EQ(double_.http().requests("/music/thumbs/cover").size(), 1);
}

TEST_F(NowPlayingControls, TheVolumeSliderSendsAtMostEveryFifthOfASecondAndAlwaysTheLastPosition)
{
    NPUISlider* slider = o().volumeControl;
    ASSERT_TRUE(slider->isEnabled());
    const int before = count("mixer");
    // Four moves 0.05 s apart. One command may go out during them; the later positions are held
    // back until the interval is over.
    for (int v : {10, 20, 30, 40}) {
        slider->setValue(float(v));
        slider->sendActionsForControlEvents(Control::ValueChanged);
        advance(0.05);
    }
    // Each count is awaited, then held: a loaded machine delays a command, it never adds one.
    ASSERT_TRUE(waitFor([&] { return count("mixer") == before + 1; }));
    // The wait above would also pass if a second command were just on its way; this gives it time
    // to arrive before the count is checked again.
    roundTrip();
    EXPECT_EQ(count("mixer"), before + 1);
    // A status older than the sends arrives and moves the slider; the last position still goes out.
    player_->playerUpdate(Dict{{"mixer volume", 25}});
    settle();
    ASSERT_FLOAT_EQ(slider->value(), 25);
    // Lets the rest of the interval pass, so that the position held back is sent.
    advance(0.2);
    ASSERT_TRUE(waitFor([&] { return count("mixer") == before + 2; }));
    roundTrip();
    EXPECT_EQ(count("mixer"), before + 2);
    // 40 and not 25: the position to be sent is remembered apart from the slider's value, which
    // the status has changed in between.
    EXPECT_EQ(volumeWords().at(2), Value(40));
    EXPECT_FLOAT_EQ(player_->volume(), 40);
}

TEST_F(NowPlayingControls, HardwareKeysStepTheRemotePlayerAfterCalibrating)
{
    const float start = player_->volume();
    const int before = count("mixer");
    systemVolume(0.5f);  // calibrates only
    roundTrip();
    // The first level has nothing to be compared with, so it tells no direction and sends nothing.
    EXPECT_EQ(count("mixer"), before);
    // Higher than the 0.5 before, so it counts as one press of the up key; the size of the change
    // does not matter.
    systemVolume(0.6f);
    ASSERT_TRUE(waitFor([&] { return count("mixer") == before + 1; }));
    // The player's group steps it to an absolute volume 5 higher.
    EXPECT_EQ(volumeWords().at(2), Value(int(start) + 5));
    EXPECT_FLOAT_EQ(player_->volume(), start + 5);
    // Two more steps up: 1.0 lies above 0.6, and the repeated 1.0 counts because the system volume
    // cannot rise further. With the first step that makes three commands and a volume of start +
    // 15.
    systemVolume(1.0f);
    systemVolume(1.0f);  // at the top: still up
    ASSERT_TRUE(waitFor([&] { return count("mixer") == before + 3; }));
    EXPECT_EQ(count("mixer"), before + 3);
    pushesIn();  // the echo of the second step must not stand for the volume the third set
    systemVolume(0.4f, "CategoryChange");  // not a key
    roundTrip();
    EXPECT_EQ(count("mixer"), before + 3);
    // The program's own volume setting is not echoed back.
    NowPlayingViewController::beginBlockVolumeUpdates();
    // This level falls under the block and sends nothing. The next one counts as a key again,
    // although the test does not end the block itself.
    systemVolume(0.2f);
    roundTrip();
    EXPECT_EQ(count("mixer"), before + 3);
    systemVolume(0.1f);
    ASSERT_TRUE(waitFor([&] { return count("mixer") == before + 4; }));
    // One step down from start + 15.
    EXPECT_EQ(volumeWords().at(2), Value(int(start) + 10));
}

TEST_F(NowPlayingControls, AVolumeKeyWhileTheStreamIsDownReconnectsAndChangesNothingItCouldNotSend)
{
    // The first level again only calibrates; without it the 0.6 below would not count as a key
    // press.
    systemVolume(0.5f);
    roundTrip();
    const float volume = player_->volume();
    server_->notificationStream()->disconnect(true);
    ASSERT_FALSE(server_->notificationStream()->isConnected());
    systemVolume(0.6f);
    EXPECT_FLOAT_EQ(player_->volume(), volume);  // nothing went out, so the model stays
    // Stays inside the 0.5 s after the reconnect, in which further keys are ignored.
    advance(0.3);
    systemVolume(0.7f);  // within 0.5 s of the reconnect: ignored
    EXPECT_FLOAT_EQ(player_->volume(), volume);
    ASSERT_TRUE(waitFor([&] { return server_->notificationStream()->sState() == ZVNotificationStream::Subscribed; }));
    // Counted only once the stream is subscribed again, so the command awaited next can come from
    // the 0.8 alone.
    const int before = count("mixer");
    systemVolume(0.8f);
    EXPECT_TRUE(waitFor([&] { return count("mixer") == before + 1; }));
}

TEST_F(NowPlayingControls, APositionIsRoundedOnceForWhatIsSentAndShown)
{
    player_->playerUpdate(Dict{{"duration", 240}});
    settle();
    o().progressSlider->setValue(59.7f);
    o().progressSlider->sendActionsForControlEvents(Control::TouchUpInside);
    // 59.7 becomes 60, not 59, and the model has it at once, before the server answers. The
    // command must carry the same 60, or the display would jump when the status comes back.
    EXPECT_EQ(player_->time(), 60);
    ASSERT_TRUE(waitFor([&] { return count("time") == 1; }));
    EXPECT_EQ(last("time"), (List{"time", 60}));
}

TEST_F(NowPlayingControls, ARatingGoesOutOnlyForATrackWithAnId)
{
    // Picks the setrating commands out of all trackstat commands, so others of that name do not
    // disturb the counts.
    auto ratings = [&] {
        QList<List> out;
        for (const List& w : commands("trackstat")) {
            if (w.at(1) == Value("setrating"))
                out << w;
        }
        return out;
    };
    o().ratingStars->setValue(3.4f);
    o().ratingStars->sendActionsForControlEvents(Control::TouchUpInside);
    ASSERT_TRUE(waitFor([&] { return !ratings().isEmpty(); }));
    // The 3.4 set on the stars goes out as the whole number 3.
    EXPECT_EQ(ratings().last(), (List{"trackstat", "setrating", 8, 3}));
    Dict stream = player_->currentTrack().deepCopy();
    // Without an id the server could not tell which track is meant, so the same action must send
    // nothing.
    stream.remove("id");
    stream.insert("title", "A stream");
    player_->updateTrackData(stream);
    o().ratingStars->sendActionsForControlEvents(Control::TouchUpInside);
    roundTrip();
    EXPECT_EQ(ratings().size(), 1);
}

TEST_F(NowPlayingControls, RemoteControlEventsReachThePlayer)
{
    RemoteControl& remote = RemoteControl::shared();
    remote.beginReceivingRemoteControlEvents();
    remote.deliver(RemoteControlEvent::TogglePlayPause);
    ASSERT_TRUE(waitFor([&] { return player_->mode() == QLatin1String("pause"); }));
    // The remote control's own state has to follow the player, not just pass events on to it.
    EXPECT_EQ(remote.playback(), RemoteControl::Playback::Paused);
    remote.deliver(RemoteControlEvent::TogglePlayPause);
    ASSERT_TRUE(waitFor([&] { return player_->mode() == QLatin1String("play"); }));
    remote.deliver(RemoteControlEvent::NextTrack);
    ASSERT_TRUE(waitFor([&] { return player_->playlist_cur_index() == 1; }));
    // The title follows the track change as well, without a call from the test.
    EXPECT_EQ(remote.title(), QStringLiteral("II. Andante"));
}

TEST_F(NowPlayingControls, RemoteControlEventsWithoutAPlayerSendNothingButStillWakeOrLetTheApplicationSleep)
{
    ScreenDelegateRecorder& delegate = screenDelegate_;
    AppScreenDelegate::install(&delegate);
    ZVPlayer::setCurrentPlayer(nullptr);
    settle();
    // The application's screen call expected for each event: pause and stop let it sleep, the
    // other known events wake it. 99 is no known event and must cause no call.
    const struct {
        int subtype;
        const char* call;
    } cases[] = {
        {RemoteControlEvent::Play, "wake"},          {RemoteControlEvent::Pause, "sleep"},
        {RemoteControlEvent::Stop, "sleep"},         {RemoteControlEvent::TogglePlayPause, "wake"},
        {RemoteControlEvent::NextTrack, "wake"},     {RemoteControlEvent::PreviousTrack, "wake"},
        {99, nullptr},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so the comparison shows exactly what this one event caused.
        delegate.calls.clear();
        screen_->remoteControlReceivedWithEvent(RemoteControlEvent{c.subtype});
        EXPECT_EQ(delegate.calls, c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList()) << c.subtype;
    }
    // Gives a command sent by mistake time to reach the double before its absence is checked.
    roundTrip();
    for (const char* command : {"play", "pause", "button"})
        EXPECT_TRUE(commands(command).isEmpty()) << command;
}

TEST_F(NowPlayingControls, ServerTextsUsedAsFormatsAreFilledLiterally)
{
    // The texts come from the server, so only %@ may be replaced. Given to a printf-like function,
    // %s and %d would read arguments that are not there.
    app_.addGlobalDict(Dict{{"TURN_PLAYER_OFF", "Switch %s %d off: %@"}, {"TURN_PLAYER_ON", "On %@ %@"}});
    player_->setPower(SyncedState::Off);
    player_->setPower(SyncedState::On);
    settle();
    // While the player is on, the value describes switching it off. %s and %d stay as they are,
    // and %@ becomes the player's name.
    EXPECT_EQ(o().powerButton->accessibilityValue(), QStringLiteral("Switch %s %d off: Kitchen"));
    player_->setPower(SyncedState::Off);
    settle();
    // One name for two %@: the first takes it and the second becomes empty, which leaves the blank
    // at the end.
    EXPECT_EQ(o().powerButton->accessibilityValue(), QStringLiteral("On Kitchen "));
}

TEST_F(NowPlayingControls, PowerAndMuteActOnTheSyncSource)
{
    finger_->tap(o().powerButton);
    ASSERT_TRUE(waitFor([&] { return count("power") == 1; }));
    EXPECT_EQ(last("power"), (List{"power", 0}));
    // The command alone does not prove that the button followed, so its new mode is awaited
    // separately.
    ASSERT_TRUE(waitFor([&] { return o().powerButton->mode() == Value("off"); }));
    screen_->doMute(o().volumeControl);
    // Checked without a wait: the slider must show the muted state as soon as doMute returns.
    EXPECT_EQ(o().volumeControl->visualizedValue(), NPUISlider::kMuteOn);
}

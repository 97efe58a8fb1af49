// The player-management page against the double: its rows and headers, how
// it follows the players, touches and row controls, edit mode with its
// toolbar, party mode's say, and cells that name nobody.
#include "PlayersPageTestSupport.h"

#include "ActionSheet.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "ImageView.h"
#include "MagicPacketSink.h"
#include "Label.h"
#include "NPUIMultiStateButton.h"
#include "NPUISliders.h"
#include "NotificationRecorder.h"
#include "ScreenClasses.h"
#include "Toolbar.h"

namespace {

// A screen standing in for the menu screen the player settings open in.
class SettingsStandIn final : public ViewController {
public:
    explicit SettingsStandIn(const QString& title) { setTitle(title); }
};

class PlayersPage : public PlayersPageTest {
protected:
    // Registers a stand-in for the menu screen; returns the titles it was made with.
    QStringList& standInSettings()
    {
        // Registering makes nothing yet. The function runs when the page asks for the screen, so
        // this has to be called before the tap or hold that should open it.
        ScreenClasses::registerScreen(QStringLiteral("BVMenu"), QStringLiteral("initWithNodeTitle:andNodes:andWindowFields:"),
                                      [this](const ScreenArguments& a) -> ViewController* {
                                          // Title and command are joined into one string, so a
                                          // single comparison checks both: holding Living Room's
                                          // row gives "Living Room/settingsPlayer".
                                          settingsMade_ << a.title + u'/' + a.command.toString();
                                          return new SettingsStandIn(a.title);
                                      });
        return settingsMade_;
    }
    // Stands in for the servers' settings screen; returns the servers it was made for.
    QList<ZVServer*>& standInServerSettings()
    {
        ZVServer::setConfigMenuFactory([this](ZVServer* s) -> QObject* {
            // The server is kept by pointer, so a test can check which server the page asked for
            // and not just that it asked.
            serverSettingsMade_ << s;
            return new SettingsStandIn(s->name());
        });
        return serverSettingsMade_;
    }
    // Party mode on, blocking player management but not playing.
    void blockPlayerManagement()
    {
        app_.addAppState(1, AppStateKey::partyModeEnabled);
        app_.addAppState(1, AppStateKey::partyModeKidsMode);
        app_.addAppState(1, AppStateKey::partyModeBlockPlayerManagement);
    }
    QStringList settingsMade_;
    QList<ZVServer*> serverSettingsMade_;
};

}

TEST_F(PlayersPage, TwoGroupsAndAWaitingPlayerMakeTheRowsOfBothSections)
{
    ASSERT_EQ(table()->numberOfSections(), 2);
    // 1 + (2 + 2) + (1 + 2): spacer, title, players of each group, then the closing row.
    ASSERT_EQ(table()->numberOfRowsInSection(0), 8);
    // The order of the two groups is not fixed. With Kitchen's group first its rows are 1 to 3, a
    // spacer is 4 and Bedroom's title is 5. With Bedroom first its rows are 1 and 2, a spacer is 3
    // and Kitchen's title is 4. The expectations below branch on this.
    const int a = titleRowOf(player_);
    const int b = titleRowOf(bedroom());
    ASSERT_TRUE((a == 1 && b == 5) || (a == 4 && b == 1)) << a << " " << b;
    QStringList kinds;
    QList<qreal> heights;
    for (int r = 0; r < 8; ++r) {
        kinds << cellAt(0, r)->reuseIdentifier();
        heights << table()->rectForRowAtIndexPath(IndexPath(0, r)).height();
    }
    const QStringList expectedKinds = a == 1 ? QStringList{"EmptyCell", "SyncedListCell", "PlayerCell", "PlayerCell", "EmptyCell",
                                                           "SyncedListCell", "PlayerCell", "EmptyCell"}
                                             : QStringList{"EmptyCell", "SyncedListCell", "PlayerCell", "EmptyCell", "SyncedListCell",
                                                           "PlayerCell", "PlayerCell", "EmptyCell"};
    EXPECT_EQ(kinds, expectedKinds);
    // Spacers and the closing row share the reuse identifier "EmptyCell", so only the heights tell
    // them apart: 2 points for a spacer, 13 for the closing row.
    const QList<qreal> expectedHeights = a == 1 ? QList<qreal>{2, 24, 64, 64, 2, 24, 64, 13} : QList<qreal>{2, 24, 64, 2, 24, 64, 64, 13};
    EXPECT_EQ(heights, expectedHeights);

    // The current player's row: its look, its settings accessory; the others' names.
    TableViewCell* kitchen = cellAt(0, rowOf(player_));
    EXPECT_EQ(tagged<Label>(kitchen, MPBase::kTagName)->text(), QStringLiteral("Kitchen"));
    EXPECT_EQ(MPBase::backgroundImageView(kitchen)->image().name(), QStringLiteral("player_aktiv_01.png"));
    EXPECT_EQ(kitchen->accessoryType(), TableViewCell::AccessoryType::DetailDisclosureButton);
    EXPECT_EQ(kitchen->accessibilityLabel(), QStringLiteral("Kitchen. Current player:"));
    TableViewCell* bed = cellAt(0, rowOf(bedroom()));
    EXPECT_EQ(tagged<Label>(bed, MPBase::kTagName)->text(), QStringLiteral("Bedroom"));
    EXPECT_EQ(bed->accessoryType(), TableViewCell::AccessoryType::None);
    EXPECT_EQ(bed->accessibilityHint(), QStringLiteral("Double tap to activate"));
    // The title row says what the group's master plays.
    TableViewCell* title = cellAt(0, titleRowOf(player_));
    EXPECT_TRUE(title->textLabel()->text().startsWith(player_->currentTrack().value("title").toString() + " - "));
    // The button's mode names what a tap would do, not the present state: a playing master shows
    // "pause", and a paused one shows "play".
    EXPECT_EQ(dynamic_cast<NPUIMultiStateButton*>(title->accessoryView())->mode(), Value("pause"));

    // The waiting player, under its own header.
    ASSERT_EQ(table()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(cellAt(1, 0)->reuseIdentifier(), QStringLiteral("UnconPlayerCell"));
    EXPECT_EQ(cellAt(1, 0)->textLabel()->text(), QStringLiteral("Squeezebox Radio"));
    EXPECT_EQ(page()->tableViewTitleForHeaderInSection(table(), 0), server_->name());
    EXPECT_EQ(page()->tableViewTitleForHeaderInSection(table(), 1), QStringLiteral("Unconnected Players"));
    EXPECT_EQ(table()->rectForHeaderInSection(1).height(), NPUIMultiPlayer::kHeaderHeight);
    table()->setContentOffset(Point(0, 0));
    settle();
    ui_test::savePng(window_.get(), QStringLiteral("players-page"));
    // A group's player rows are not indented: the name sits 60 points in from the row's left edge.
    for (ZVPlayer* p : {player_, bedroom()}) {
        TableViewCell* cell = cellAt(0, rowOf(p));
        EXPECT_EQ(cell->contentView()->frame().x(), 0) << p->name().toStdString();
        auto* name = tagged<Label>(cell, MPBase::kTagName);
        // Converting the label's own bounds into the cell counts the offsets of all views in
        // between. As the content view sits at 0, the whole 60 points come from the layout inside
        // it.
        EXPECT_EQ(name->convertRectToView(name->bounds(), cell).x(), 60) << p->name().toStdString();
    }
}

TEST_F(PlayersPage, AChangeOfAPlayerReachesOnlyItsOwnRow)
{
    // Both sliders are fetched before the status is pushed, and the same objects are read
    // afterwards. The change therefore has to arrive in the row already on screen; a new cell in
    // its place would leave the wait below unfulfilled.
    NPUISlider* kitchenSlider = tagged<NPUISlider>(cellAt(0, rowOf(player_)), MPBase::kTagVolumeSlider);
    NPUISlider* bedSlider = tagged<NPUISlider>(cellAt(0, rowOf(bedroom())), MPBase::kTagVolumeSlider);
    ASSERT_TRUE(kitchenSlider && bedSlider);
    const float kitchenBefore = kitchenSlider->value();
    // Setting fields on the double tells the page nothing. They travel together with the one
    // pushStatus() that follows.
    double_.players().player(kBedroomID)->volume = 23;
    double_.players().player(kBedroomID)->name = QStringLiteral("Guest Room");
    double_.players().player(kBedroomID)->power = false;
    double_.players().pushStatus(kBedroomID);
    // Volume and power come with the same status, so once the volume has arrived the power button
    // is read without a wait of its own.
    ASSERT_TRUE(waitFor([&] { return bedSlider->value() == 23; }));
    EXPECT_EQ(kitchenSlider->value(), kitchenBefore);
    EXPECT_EQ(tagged<NPUIMultiStateButton>(cellAt(0, rowOf(bedroom())), MPBase::kTagPowerButton)->mode(), Value("off"));

    // The master's mode reaches its group's title row; a member's mode does not.
    TableViewCell* title = cellAt(0, titleRowOf(player_));
    auto* playPause = dynamic_cast<NPUIMultiStateButton*>(title->accessoryView());
    // Only the double's state is changed here, with no touch on the page, so the title row has to
    // follow what the server reports.
    double_.players().player(kPlayerID)->mode = QStringLiteral("pause");
    double_.players().pushStatus(kPlayerID);
    ASSERT_TRUE(waitFor([&] { return playPause->mode() == Value("play"); }));
    EXPECT_TRUE(title->accessibilityLabel().startsWith(QStringLiteral("Paused... ")));
}

TEST_F(PlayersPage, TappingARowMakesItsPlayerCurrentAndHoldingTheCurrentOneOpensItsSettings)
{
    QStringList& made = standInSettings();
    tapRow(0, rowOf(bedroom()));
    EXPECT_EQ(ZVPlayer::currentPlayer(), bedroom());
    EXPECT_EQ(MPBase::backgroundImageView(cellAt(0, rowOf(bedroom())))->image().name(), QStringLiteral("player_aktiv_01.png"));
    EXPECT_EQ(MPBase::backgroundImageView(cellAt(0, rowOf(player_)))->image().name(), QStringLiteral("MPEplayer_inaktiv.png"));
    // A hold on another player's row makes it current; on the current one it opens the settings.
    page()->directPlayWithIndexPath(IndexPath(0, rowOf(living())));
    EXPECT_EQ(ZVPlayer::currentPlayer(), living());
    EXPECT_TRUE(made.isEmpty());
    // The recorder starts after the switch of players, so the count below covers only the opening
    // of the settings and, later, the return to the root.
    NotificationRecorder stackChanges(QStringLiteral("ZorvoMainMenuButtonChanged"));
    page()->directPlayWithIndexPath(IndexPath(0, rowOf(living())));
    pass();
    EXPECT_EQ(made, QStringList{"Living Room/settingsPlayer"});
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 2);
    EXPECT_EQ(page()->universalPageTitle(), QStringLiteral("Living Room"));
    EXPECT_TRUE(screen_->playersRoot()->canGoBack());
    ASSERT_EQ(stackChanges.count(), 1);
    EXPECT_EQ(stackChanges.seen.at(0).object, static_cast<QObject*>(screen_->playersRoot()));
    // Swiping away from the page brings it back to its root, and says so.
    screen_->goToPage(QStringLiteral("Now Playing"));
    pass();
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 1);
    // One notification for the settings going on the stack and one for their coming off.
    EXPECT_EQ(stackChanges.count(), 2);
}

TEST_F(PlayersPage, PartyModeBlockingPlayerManagementOpensNoSettingsNoMusicSourceAndNoEditMode)
{
    QStringList& made = standInSettings();
    blockPlayerManagement();
    // Checked first, so that a set-up that does not really block shows up here and not as a
    // puzzling failure of the page further down.
    ASSERT_TRUE(PartyModeQueries::blockPlayerManagement());
    EXPECT_FALSE(screen_->playersRoot()->hasToggleEdit());
    // The rows were built before party mode came on and Kitchen's had its settings accessory then,
    // so the page is reloaded before the accessory is looked at.
    page()->reloadSoon();
    pass();
    EXPECT_EQ(cellAt(0, rowOf(player_))->accessoryType(), TableViewCell::AccessoryType::None);
    // Three ways in are tried one after another: holding the current player's row, tapping its
    // accessory, and tapping the waiting player's row. The checks after them cover all three, for
    // pushed as well as presented screens.
    page()->directPlayWithIndexPath(IndexPath(0, rowOf(player_)));
    page()->tableViewAccessoryButtonTappedForRowWithIndexPath(table(), IndexPath(0, rowOf(player_)));
    tapRow(1, 0);
    pass();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 1);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    // The server's settings neither.
    const QList<ZVServer*>& serverSettings = standInServerSettings();
    page()->configMenu4CurrentServer(nullptr);
    EXPECT_TRUE(serverSettings.isEmpty());
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 1);
}

TEST_F(PlayersPage, TheRowControlsSendTheirCommandsToTheRowsPlayer)
{
    TableViewCell* bed = cellAt(0, rowOf(bedroom()));
    // Bedroom is on at this point, so the tap asks for power 0. Kitchen's list is checked as well,
    // because a control wired to the current player instead of its row's player would send there.
    finger_->tap(tagged<NPUIMultiStateButton>(bed, MPBase::kTagPowerButton));
    ASSERT_TRUE(waitFor([&] { return !commandsOf(kBedroomID, "power").isEmpty(); }));
    EXPECT_EQ(commandsOf(kBedroomID, "power").last(), (List{"power", 0}));
    EXPECT_TRUE(commandsOf(kPlayerID, "power").isEmpty());

    // The title row's button pauses the group's master.
    finger_->tap(dynamic_cast<NPUIMultiStateButton*>(cellAt(0, titleRowOf(player_))->accessoryView()));
    ASSERT_TRUE(waitFor([&] { return !commandsOf(kPlayerID, "pause").isEmpty(); }));
    EXPECT_EQ(commandsOf(kPlayerID, "pause").last(), (List{"pause", 1}));

    // The slider: at most one command a fifth of a second, the last position always.
    auto* slider = tagged<NPUISlider>(cellAt(0, rowOf(bedroom())), MPBase::kTagVolumeSlider);
    // The first value goes out at once, rounded from 30.4 to 30. The other two fall within the
    // same interval, so 31 is replaced by 36.6, which goes out as 37 when the interval ends. Three
    // changes thus make two commands.
    for (float v : {30.4f, 31.0f, 36.6f}) {
        slider->setValue(v);
        slider->sendActionsForControlEvents(Control::ValueChanged);
    }
    advance(NPUIMultiPlayer::kStepRepeat);
    ASSERT_TRUE(waitFor([&] { return commandsOf(kBedroomID, "mixer").size() >= 2; }));
    // The wait above is content with two or more commands. The round trip gives a surplus third
    // one time to arrive, so that the exact count below means something.
    roundTrip();
    const QList<List> mixer = commandsOf(kBedroomID, "mixer");
    ASSERT_EQ(mixer.size(), 2);
    // The value is the third element of the command, after the command's name and its parameter.
    EXPECT_EQ(mixer.at(0).at(2), Value(30));
    EXPECT_EQ(mixer.at(1).at(2), Value(37));
}

TEST_F(PlayersPage, EditModeChecksPlayersAndTheToolbarFollows)
{
    edit(true);
    EXPECT_TRUE(table()->isEditing());
    EXPECT_EQ(page()->toolBar()->alpha(), 1);
    // A player row shrinks from 64 to 53 points in edit mode, where its volume slider is hidden.
    EXPECT_EQ(table()->rectForRowAtIndexPath(IndexPath(0, rowOf(player_))).height(), 53);
    EXPECT_TRUE(tagged<NPUISlider>(cellAt(0, rowOf(player_)), MPBase::kTagVolumeSlider)->isHidden());
    // The order is Unselect, Sync, Unsync. The buttons are read afresh at each call, so every
    // expectation below sees the state after the last tap.
    const auto enabled = [&] {
        return QList<bool>{page()->barUnselect()->isEnabled(), page()->barSync()->isEnabled(), page()->barUnsync()->isEnabled()};
    };
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));

    // A title row checks nothing; a player row of a group of two allows Unsync only.
    tapRow(0, titleRowOf(player_));
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    tapRow(0, rowOf(living()));
    EXPECT_TRUE(page()->isChecked(kLivingID));
    // Living Room shares its group with Kitchen, so there is something to unsynchronise. One
    // checked player alone gives nothing to synchronise it with.
    EXPECT_EQ(enabled(), (QList<bool>{true, false, true}));
    EXPECT_EQ(tagged<ImageView>(cellAt(0, rowOf(living())), MPBase::kTagCheckMark)->image().name(), QStringLiteral("redChecked.png"));
    // Players of two groups may be synchronised.
    tapRow(0, rowOf(bedroom()));
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true}));
    // The waiting player is checked like the others.
    tapRow(1, 0);
    EXPECT_TRUE(page()->isChecked(kRadioID));
    EXPECT_FALSE(table()->indexPathForSelectedRow().isValid()) << "no row is ever selected in edit mode";
    top();
    ui_test::savePng(window_.get(), QStringLiteral("players-page-edit"));
    // While editing only the editing room moves a group's player row: its name at 70 points past it.
    TableViewCell* livingRow = cellAt(0, rowOf(living()));
    auto* livingName = tagged<Label>(livingRow, MPBase::kTagName);
    // The name sits 70 points into the content here against 60 outside edit mode, and the editing
    // control's width comes on top because the content view itself is moved.
    EXPECT_EQ(livingName->convertRectToView(livingName->bounds(), livingRow).x(), TableViewCell::kEditingControlWidth + 70);

    // A second tap on a row takes its check away. The three checked rows are each tapped once
    // more, which leaves none checked and all three buttons off.
    tapRow(0, rowOf(bedroom()));
    tapRow(0, rowOf(living()));
    tapRow(1, 0);
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    // Leaving edit mode forgets the checks.
    tapRow(0, rowOf(living()));
    edit(false);
    EXPECT_FALSE(page()->isChecked(kLivingID));
    EXPECT_EQ(page()->toolBar()->alpha(), 0);
}

TEST_F(PlayersPage, UnsyncListsTheCheckedPlayersAndOnlyOKUnsynchronisesThem)
{
    edit(true);
    tapRow(0, rowOf(living()));
    tapRow(0, rowOf(player_));
    page()->doUnsyncAll(nullptr);
    settle();
    auto* sheet = window_->findSubviewOfClass<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    const QString question = QStringLiteral("Do you want to unsync the following players?");
    // The checked players are listed in no fixed order, so either order of the two names is
    // accepted.
    EXPECT_TRUE(sheet->title() == question + "\nLiving Room\nKitchen" || sheet->title() == question + "\nKitchen\nLiving Room")
        << sheet->title().toStdString();
    // The checks are gone while the sheet is still open, so the players that OK acts on have to be
    // remembered apart from the checks.
    EXPECT_FALSE(page()->barUnselect()->isEnabled()) << "the checks are cleared at once";
    answerSheet(QStringLiteral("CANCEL"));
    // A command sent by mistake would need time to reach the double. The round trip lets it arrive
    // before the lists are expected to be empty.
    roundTrip();
    EXPECT_TRUE(commandsOf(kLivingID, "sync").isEmpty());
    EXPECT_TRUE(commandsOf(kPlayerID, "sync").isEmpty());

    // Opening the sheet cleared the checks even though it was cancelled, so both players have to
    // be checked again.
    tapRow(0, rowOf(living()));
    tapRow(0, rowOf(player_));
    page()->doUnsyncAll(nullptr);
    answerSheet(QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return double_.players().player(kLivingID)->master.isEmpty(); }));
    // The first leaves the group; the second is then alone and stays as it is.
    EXPECT_EQ(commandsOf(kLivingID, "sync").size() + commandsOf(kPlayerID, "sync").size(), 1);
    pass();
    // Kitchen, Living Room and Bedroom are now a group each. Every group takes a spacer, a title
    // and one player, so with the closing row there are 3 * 3 + 1 = 10 rows.
    EXPECT_EQ(ZVSyncedPlaylist::count(), 3);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 10);
}

TEST_F(PlayersPage, SelectAllChecksOnlyThePlayersTheRowsShow)
{
    // A player of another server is in the player list, but not on the page.
    ServerDouble other;
    ASSERT_TRUE(other.start());
    // Added before the app is pointed at the second server, so the player is already there when
    // the app connects.
    other.players().addPlayer(QStringLiteral("00:04:20:00:00:09"), QStringLiteral("Cellar"));
    ZVServer::initWithURLString(other.address());
    // The player must be known to the app before everything is checked. Without this wait the
    // expectation that it stays unchecked would prove nothing.
    ASSERT_TRUE(waitFor([&] { return ZVPlayer::findPlayer(QStringLiteral("00:04:20:00:00:09")) != nullptr; }));
    edit(true);
    page()->doSelectAll(nullptr);
    pass();
    for (const QString& id : {kPlayerID, kLivingID, kBedroomID, kRadioID})
        EXPECT_TRUE(page()->isChecked(id)) << id.toStdString();
    EXPECT_FALSE(page()->isChecked(QStringLiteral("00:04:20:00:00:09")));
    // The checked players come from more than one group, which is what makes Sync available.
    EXPECT_TRUE(page()->barSync()->isEnabled());
}

TEST_F(PlayersPage, ACellThatNamesNobodyIsBlankedNotLeftShowingAnotherPlayer)
{
    TableViewCell* cell = cellAt(0, rowOf(bedroom()));
    ASSERT_EQ(tagged<Label>(cell, MPBase::kTagName)->text(), QStringLiteral("Bedroom"));
    struct Case {
        const char* name;
        IndexPath path;
    };
    // Path elements are the group's block, the kind of row and the player's index in the group.
    // Index 9 is past a group of at most two, block 7 is past the two groups, and the last path
    // has neither kind nor player.
    for (const Case& c : {Case{"a player index past the group", IndexPath{0, RowKind::Player, 9}},
                          Case{"a block past the groups", IndexPath{7, RowKind::Player, 0}}, Case{"a short path", IndexPath{0}}}) {
        // The cell is filled with Bedroom again before each case. Otherwise the blanking done by
        // the case before would let the next one pass without doing anything.
        page()->configurePlayerCell(cell, IndexPath{ZVSyncedPlaylist::indexPath4Row(rowOf(bedroom()))});
        ASSERT_FALSE(tagged<Label>(cell, MPBase::kTagName)->isHidden());
        page()->configurePlayerCell(cell, c.path);
        EXPECT_TRUE(tagged<Label>(cell, MPBase::kTagName)->isHidden()) << c.name;
        EXPECT_TRUE(tagged<NPUISlider>(cell, MPBase::kTagVolumeSlider)->isHidden()) << c.name;
        EXPECT_TRUE(tagged<NPUIMultiStateButton>(cell, MPBase::kTagPowerButton)->isHidden()) << c.name;
        EXPECT_TRUE(cell->accessibilityLabel().isEmpty()) << c.name;
    }
    // The same for a waiting player's row whose player is gone.
    TableViewCell* waiting = cellAt(1, 0);
    // The waiting section has a single row, so index 4 names no player.
    page()->configureUnconPlayerCell(waiting, IndexPath{1, 4});
    EXPECT_TRUE(waiting->textLabel()->text().isEmpty());
}

TEST_F(PlayersPage, TheHeadersDetailsButtonOpensTheCurrentServersSettingsInsideThePage)
{
    const QList<ZVServer*>& made = standInServerSettings();
    top();
    View* header = page()->tableViewViewForHeaderInSection(table(), 0);
    ASSERT_NE(header, nullptr);
    View* details = header->viewWithTag(NPUIMultiPlayer::kTagDetails);
    ASSERT_NE(details, nullptr);
    finger_->tap(details);
    pass();
    EXPECT_EQ(made, QList<ZVServer*>{server_});
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 2);
    EXPECT_EQ(page()->universalPageTitle(), server_->name());
}

TEST_F(PlayersPage, TheHeadersWakeButtonShowsForAServerWakenOnRequestAndSendsTheMagicPacket)
{
    MagicPacketSink sink;
    ASSERT_TRUE(sink.listen());
    server_->setMac(QByteArray::fromHex("001b213a4c5d"));
    // The sink has to be listening before its port can be given to the server, so that the packet
    // goes there.
    ASSERT_TRUE(server_->setWOLPort(sink.port()));
    struct Case {
        int flags;
        bool shown;
    };
    // The two values differ only in the bit 0x10, so that bit decides whether the button shows.
    // The header is fetched anew for each case.
    for (const Case c : {Case{0x100, false}, Case{0x110, true}}) {
        server_->setUseWOL(c.flags);
        pass();
        View* header = page()->tableViewViewForHeaderInSection(table(), 0);
        auto* wake = dynamic_cast<NPUIMultiStateButton*>(header->viewWithTag(NPUIMultiPlayer::kTagHeaderWake));
        ASSERT_NE(wake, nullptr);
        EXPECT_EQ(!wake->isHidden(), c.shown) << c.flags;
        // The name makes room for the button: it starts at 45 points when the button shows and at
        // 11 when it does not.
        EXPECT_EQ(header->viewWithTag(MPBase::kTagName)->frame().x(), c.shown ? 45 : 11) << c.flags;
    }
    // Clears the record so that only a packet caused by the tap can satisfy the wait. The loop
    // ended with 0x110, so the button is visible and can be tapped.
    sink.clear();
    auto* wake = page()->tableViewViewForHeaderInSection(table(), 0)->viewWithTag(NPUIMultiPlayer::kTagHeaderWake);
    finger_->tap(wake);
    ASSERT_TRUE(waitFor([&] { return !sink.wakeups().isEmpty(); }));
    // The six bytes set above come back as lower-case pairs joined by colons.
    EXPECT_EQ(sink.wakeups().first(), QStringLiteral("00:1b:21:3a:4c:5d"));
}

TEST_F(PlayersPage, TheTutorialComesUpAFifthOfASecondAfterThePageIsFirstShownInARun)
{
    // The set-up showed the page already: its tutorial (not there) has had its turn.
    advance(1);
    int made = 0;
    ScreenClasses::registerScreen(QStringLiteral("ZVHMultiPlayer"), ScreenClasses::kPlainInit, [&](const ScreenArguments&) -> ViewController* {
        ++made;
        return new ViewController();
    });
    // Leaving for another page and coming back makes the page appear again, which is what starts
    // the tutorial's delay.
    const auto showAgain = [&] {
        screen_->goToPage(QStringLiteral("Now Playing"));
        pass();
        showPage();
    };
    struct Case {
        const char* seen;
        int shown;
    };
    // The case that shows the tutorial comes last on purpose: the checks after the loop need it on
    // screen and already shown in this run.
    for (const Case c : {Case{"1.0", 0}, Case{"0", 1}}) {
        // The tutorial gets one turn in a run, and that is remembered across the page's
        // appearances. The reset makes each case a fresh run.
        NPUIMultiPlayer::resetClassStateForTests();
        app_.addAppState(QString::fromLatin1(c.seen), AppStateKey::multiPlayerHelp1);
        made = 0;
        showAgain();
        // The delay is passed in two halves: after the first nothing may have been made, and the
        // second completes it. This catches a tutorial that comes too early as well as one that
        // does not come.
        advance(NPUIMultiPlayer::kTutorialDelay / 2);
        EXPECT_EQ(made, 0) << c.seen;
        advance(NPUIMultiPlayer::kTutorialDelay / 2);
        EXPECT_EQ(made, c.shown) << c.seen;
    }
    EXPECT_NE(screen_->presentedViewController(), nullptr);
    screen_->dismissModalViewControllerAnimated(false);
    pass();
    // Not again in the same run.
    showAgain();
    advance(1);
    EXPECT_EQ(made, 1);
    // The registered function refers to the local counter, so it must not outlive this test.
    ScreenClasses::unregisterScreen(QStringLiteral("ZVHMultiPlayer"));
}

namespace {

// Bedroom's volume goes only up and down in steps.
class SteppingPlayer : public PlayersPage {
protected:
    // Relative without precise gives Bedroom feature level 1, which the test waits for before it
    // looks at the row.
    void configureMore() override
    {
        double_.players().player(kBedroomID)->volumeInfo = List{"getexternalvolumeinfo", "relative:1", "precise:0"};
    }
};

}

TEST_F(SteppingPlayer, ShowsTheStepButtonsOutsideEditModeAndAHeldButtonStepsEveryFifthOfASecond)
{
    ASSERT_TRUE(waitFor([&] { return bedroom()->volumeFeatureLevel() == 1; }));
    // The row may have been built before the volume information arrived, so it is configured again
    // once the level is known.
    page()->reloadSoon();
    pass();
    TableViewCell* bed = cellAt(0, rowOf(bedroom()));
    EXPECT_TRUE(tagged<NPUISlider>(bed, MPBase::kTagVolumeSlider)->isHidden());
    View* strip = bed->contentView()->viewWithTag(MPBase::kTagVolumeStrip);
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_TRUE(tagged<View>(cellAt(0, rowOf(player_)), MPBase::kTagVolumeStrip)->isHidden()) << "an absolute volume has its slider";

    auto* softer = dynamic_cast<Button*>(strip->viewWithTag(MPBase::kTagSofter));
    ASSERT_NE(softer, nullptr);
    // The finger stays down until release() below. The first step goes out when the table passes
    // the touch on, the second one repeat interval later.
    finger_->press(softer, softer->bounds().center());
    advance(TouchTracker::kContentTouchDelay);  // the table hands a held touch on
    ASSERT_TRUE(waitFor([&] { return commandsOf(kBedroomID, "mixer").size() == 1; }));
    advance(NPUIMultiPlayer::kStepRepeat);
    ASSERT_TRUE(waitFor([&] { return commandsOf(kBedroomID, "mixer").size() == 2; }));
    // A step is sent as the signed text "-5", relative to the present volume, where the slider
    // sends the volume itself as a number.
    EXPECT_EQ(commandsOf(kBedroomID, "mixer").last().at(2), Value("-5"));
    finger_->release();
    // A whole further interval and a round trip pass, so a repeat still running would have been
    // recorded by now.
    advance(NPUIMultiPlayer::kStepRepeat);
    roundTrip();
    EXPECT_EQ(commandsOf(kBedroomID, "mixer").size(), 2) << "released: no more steps";

    edit(true);
    EXPECT_TRUE(cellAt(0, rowOf(bedroom()))->contentView()->viewWithTag(MPBase::kTagVolumeStrip)->isHidden());
}

namespace {

// The information and the digital flag are what the double reports. The level, enabled and hidden
// are what is expected of the player and its slider.
struct VolumeLevelCase {
    const char* name;
    List volumeInfo;
    bool digitalVolumeControl;
    int level;
    bool enabled, hidden;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const VolumeLevelCase& c, std::ostream* os) { *os << c.name; }

// Bedroom's volume, as its listing and its external-volume information give it.
class VolumeLevels : public PlayersPageTest, public ::testing::WithParamInterface<VolumeLevelCase> {
protected:
    // Both settings go in from the case, because the level is expected to follow from the two
    // together.
    void configureMore() override
    {
        PlayerDouble::Player* bed = double_.players().player(kBedroomID);
        bed->volumeInfo = GetParam().volumeInfo;
        bed->digitalVolumeControl = GetParam().digitalVolumeControl;
    }
};

}

TEST_P(VolumeLevels, OnlyAPlayerWithAnAbsoluteVolumeHasItsSliderEnabled)
{
    const VolumeLevelCase& c = GetParam();
    // The level is worked out from information that arrives from the server, so it is awaited
    // before the row is reloaded and read.
    ASSERT_TRUE(waitFor([&] { return bedroom()->volumeFeatureLevel() == c.level; }));
    page()->reloadSoon();
    pass();
    auto* slider = tagged<NPUISlider>(cellAt(0, rowOf(bedroom())), MPBase::kTagVolumeSlider);
    ASSERT_NE(slider, nullptr);
    // Enabled and hidden are separate: with steps the slider is disabled and gives way to the
    // buttons, while with no volume control at all it stays visible but disabled.
    EXPECT_EQ(slider->isEnabled(), c.enabled);
    EXPECT_EQ(slider->isHidden(), c.hidden);
}

// The last argument turns each case's name into the end of the test's name, such as "/Absolute".
// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, VolumeLevels,
    ::testing::Values(VolumeLevelCase{"Absolute", {"getexternalvolumeinfo", "relative:1", "precise:1"}, true, 8, true, false},
                      VolumeLevelCase{"Steps", {"getexternalvolumeinfo", "relative:1", "precise:0"}, true, 1, false, true},
                      VolumeLevelCase{"None", {"getexternalvolumeinfo", "relative:0", "precise:0"}, false, 0, false, false}),
    [](const ::testing::TestParamInfo<VolumeLevelCase>& info) { return std::string(info.param.name); });

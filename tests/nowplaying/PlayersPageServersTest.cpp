// The players page's servers section, which the table never shows, against
// two doubles: its rows, its header's switch, the drops that hand players
// between the servers (checked by what the servers receive and what the
// models become), the player choice its rows open, and the selection
// operations no control starts.
#include "PlayersPageTestSupport.h"

#include "BarButtonItem.h"
#include "Label.h"
#include "MPAVSelectPlayers.h"
#include "MPAVSelectServer.h"
#include "NavigationItem.h"
#include "ZVImageControl.h"

namespace {

inline const QString kCellarID = QStringLiteral("00:04:20:00:00:09");

// Attic lists Cellar; its rows in the servers section: 0 Attic, 1 Cellar, 2 closing row, 3 the last row.
class PlayersPageServers : public TwoServersPage {
protected:
    void configureOther(PlayerDouble& players) override { players.addPlayer(kCellarID, QStringLiteral("Cellar")); }
    void SetUp() override
    {
        TwoServersPage::SetUp();
        // A fatal failure in the base set-up ends that method alone; going on would use a page
        // that may not exist.
        if (HasFatalFailure())
            return;
        // Attic's player list arrives asynchronously. The tests address Cellar by a fixed row, so
        // they start once it is known under Attic and the page has had a pass to take it in.
        ASSERT_TRUE(waitFor([&] { return cellar() && cellar()->server() == otherServer_; }));
        pass();
    }
    // Looked up by id on each call and not kept, because the player changes servers during the
    // tests. Callers that wait for it check for null first.
    ZVPlayer* cellar() const { return ZVPlayer::findPlayer(kCellarID); }
    // These paths are for the page's own methods. The table has two sections, so they must not be
    // used to fetch cells or to drag with the finger.
    static IndexPath servers(int row) { return IndexPath(NPUIMultiPlayer::kServersSection, row); }
    // A drop as the table reports it; it acts half a second later.
    void drop(const IndexPath& from, const IndexPath& to)
    {
        // Calls the page directly, as no finger can reach a section the table does not show. The
        // drop is put off, so the clock is advanced by that delay before the page gets its pass.
        page()->tableViewMoveRowAtIndexPath(table(), from, to);
        advance(NPUIMultiPlayer::kDropDelay);
        pass();
    }
    // What the other double received; commandsOf() reads the current server's double. A hand-over
    // is ordered from the server the player is leaving, so the direction decides which of the two
    // to ask.
    QList<List> atticCommands(const QString& id, const QString& command) { return other_.players().commands(id, command); }
    // Compares the table's counts with the models at this moment, so it can fail for a while when
    // the models have changed and the page has had no pass yet.
    bool tableConsistent()
    {
        return table()->numberOfSections() == 2 && table()->numberOfRowsInSection(0) == ZVSyncedPlaylist::rows() &&
               table()->numberOfRowsInSection(1) == ZVPlayer::unconRows();
    }
};

}

TEST_F(PlayersPageServers, TheSectionListsTheOtherServersWithTheirPlayersButTheTableShowsTwoSections)
{
    EXPECT_EQ(table()->numberOfSections(), 2);
    EXPECT_EQ(page()->tableViewTitleForHeaderInSection(table(), 2), QStringLiteral("Music Source"));
    // One other server with one player gives four rows. Edit mode changes the height of the last
    // row alone, from 2 to 38.
    const struct {
        int row;
        const char* cell;
        qreal height;
        qreal heightEditing;
    } rows[] = {
        {0, "ServerCell", 37, 37},
        {1, "ServerPlayerCell", 53, 53},
        {2, "EmptyCell", 13, 13},
        {3, "EmptyCell", 2, 38},
    };
    ASSERT_EQ(page()->tableViewNumberOfRowsInSection(table(), 2), 4);
    for (const auto& r : rows) {
        const IndexPath path = servers(r.row);
        EXPECT_EQ(page()->reuseIdentifierForModelPath(path, page()->playerIndexForTableIndex(path)), QString::fromLatin1(r.cell)) << r.row;
        EXPECT_EQ(page()->tableViewHeightForRowAtIndexPath(table(), path), r.height) << r.row;
    }
    // Row 1 lies directly below Attic's own row, so it maps to Attic's first player.
    EXPECT_EQ(page()->serverPlayer4IndexPath(page()->playerIndexForTableIndex(servers(1))), cellar());
    EXPECT_TRUE(page()->playerCellAtIndexPath(servers(1))) << "a server's player may be dragged";
    EXPECT_FALSE(page()->playerCellAtIndexPath(servers(0)));
    edit(true);
    for (const auto& r : rows)
        EXPECT_EQ(page()->tableViewHeightForRowAtIndexPath(table(), servers(r.row)), r.heightEditing) << r.row;
}

TEST_F(PlayersPageServers, TheHeadersSwitchHidesAndShowsTheServersAndTheChoiceIsRemembered)
{
    View* header = page()->serversHeader();
    // The pointers fetched below are used across several switches, which works because the same
    // header is returned each time.
    ASSERT_EQ(header, page()->serversHeader()) << "made once";
    auto* button = dynamic_cast<Button*>(header->viewWithTag(NPUIMultiPlayer::kTagDetails));
    auto* label = dynamic_cast<Label*>(header->viewWithTag(MPBase::kTagName));
    auto* image = header->findSubviewOfClass<ZVImageControl>();
    ASSERT_TRUE(button && label && image);
    EXPECT_EQ(label->text(), QStringLiteral("Music Source"));
    // Noted before the switching starts, to show at the end that the section on screen kept its
    // rows.
    const int groupRows = table()->numberOfRowsInSection(0);
    // The label speaks the present state and the button speaks what a tap would do, so the two
    // texts are opposites: "Hidden" goes with "Show".
    struct Shown {
        bool shown;
        const char* image;
        const char* spoken;
        const char* buttonSpoken;
        int rows;
    };
    const Shown hidden{false, "DetailsDown.png", "Other Music Sources. Hidden", "Show other Music Sources", 0};
    const Shown shown{true, "DetailsUp.png", "Other Music Sources. Shown", "Hide other Music Sources", 4};
    const auto check = [&](const Shown& s) {
        EXPECT_EQ(page()->showServers(), s.shown);
        // The stored value is the inverse of the page's: servers shown means hideServers is false.
        EXPECT_EQ(app_.boolAppStateForKey(AppStateKey::hideServers), !s.shown);
        EXPECT_EQ(button->imageForState(Control::Normal).name(), QString::fromLatin1(s.image));
        EXPECT_EQ(label->accessibilityLabel(), QString::fromLatin1(s.spoken));
        EXPECT_EQ(button->accessibilityLabel(), QString::fromLatin1(s.buttonSpoken));
        EXPECT_EQ(page()->tableViewNumberOfRowsInSection(table(), 2), s.rows);
        EXPECT_TRUE(page()->barSelectItem()->isEnabled()) << "the current server has players";
    };
    check(shown);
    button->sendActionsForControlEvents(Control::TouchUpInside);
    pass();
    check(hidden);
    // The header's image flips it back, and its button follows.
    image->sendActionsForControlEvents(Control::TouchUpInside);
    pass();
    check(shown);
    // The third switch ends on hidden, and that stored choice is what the page made below picks
    // up. Ending on shown would leave nothing to tell remembering apart from the starting state.
    button->sendActionsForControlEvents(Control::TouchUpInside);
    pass();
    // The table was never told of rows it does not have.
    EXPECT_TRUE(logs_.filter(QStringLiteral("do not match its data source")).isEmpty());
    EXPECT_EQ(table()->numberOfRowsInSection(0), groupRows);
    EXPECT_TRUE(tableConsistent());
    // A page made later starts with the servers hidden.
    NPUIMultiPlayer later(screen_);
    EXPECT_FALSE(later.showServers());
}

TEST_F(PlayersPageServers, APlayerDroppedUnderAnotherServerGoesThereAndOneTakenFromThereComesHere)
{
    const QString bedroomID = kBedroomID;
    // Bedroom, below Attic's row: the current server is told to connect it to Attic.
    drop(IndexPath(0, rowOf(bedroom())), servers(1));
    // Row 1 is the place just under Attic, so Attic is the target. The order goes to the server
    // that has Bedroom now, carrying the host to connect to.
    ASSERT_TRUE(waitFor([&] { return !commandsOf(bedroomID, "connect").isEmpty(); }));
    EXPECT_EQ(commandsOf(bedroomID, "connect").last(), (List{"connect", otherServer_->host()}));
    ASSERT_TRUE(waitFor([&] { return bedroom() && bedroom()->server() == otherServer_; }));
    pass();
    // The groups belong to the current server, so a player that has left it has no row in them.
    EXPECT_EQ(rowOf(bedroom()), -1);
    EXPECT_TRUE(tableConsistent());

    // Cellar, just above Living Room: Attic is told to connect it here, and it joins Living Room's group.
    const QString master = living()->syncedPlaylist()->master()->playerID();
    // The row is looked up now, after Bedroom's departure may have shifted it. Landing on a
    // player's row means joining that player's group, not just changing servers.
    drop(servers(1), IndexPath(0, rowOf(living())));
    ASSERT_TRUE(waitFor([&] { return !atticCommands(kCellarID, "connect").isEmpty(); }));
    EXPECT_EQ(atticCommands(kCellarID, "connect").last(), (List{"connect", server_->host()}));
    // The waits follow the order of the hand-over: the current server can be told to sync Cellar
    // once Cellar is its player, so the sync command comes after the connection.
    ASSERT_TRUE(waitFor([&] { return cellar() && cellar()->server() == server_; }));
    ASSERT_TRUE(waitFor([&] { return !commandsOf(master, "sync").isEmpty(); }));
    EXPECT_EQ(commandsOf(master, "sync").last(), (List{"sync", kCellarID}));
    // The page follows the models as the group takes Cellar in.
    EXPECT_TRUE(waitFor([&] {
        // The pass belongs inside the condition: the group's change arrives at an unknown moment,
        // and the table matches the models again after a pass that follows it.
        pass();
        return living()->syncedPlaylist()->hasPlayer(cellar()) && tableConsistent();
    }));
}

TEST_F(PlayersPageServers, DropsThatNameNoOtherServerSendNothing)
{
    // Nothing lies above row 0 that could name a server, and row 2 still belongs to Attic, where
    // Cellar is already.
    const struct {
        const char* name;
        bool fromGroups;  // Bedroom's row, else Cellar's
        IndexPath to;
    } cases[] = {
        {"above every server", true, servers(0)},
        {"a server's player within its own server", false, servers(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drop(c.fromGroups ? IndexPath(0, rowOf(bedroom())) : servers(1), c.to);
        // Gives a command that was sent by mistake time to arrive; without it the checks for
        // emptiness could pass too early.
        roundTrip();
        EXPECT_TRUE(commandsOf(kBedroomID, "connect").isEmpty());
        EXPECT_TRUE(atticCommands(kCellarID, "connect").isEmpty());
        EXPECT_FALSE(page()->confirmationPending());
        EXPECT_EQ(radio_.setDataPackets(), 0);
        EXPECT_TRUE(tableConsistent());
    }
}

TEST_F(PlayersPageServers, AWaitingPlayerDroppedUnderAServerIsPointedAtItOverUdap)
{
    drop(IndexPath(1, 0), servers(1));
    // Both doubles listen on loopback: the address is Attic's as much as the current server's.
    ASSERT_TRUE(waitFor([&] { return radio_.setDataPackets() == 3; }));
    EXPECT_EQ(radio_.slimserverAddress(), QByteArray::fromHex("7f000001"));
    EXPECT_EQ(radio_.serverAddress(), QByteArray(4, '\0'));
    pass();
    // Being pointed at a server does not yet make it that server's player, so it still counts as
    // waiting and its row returns.
    EXPECT_EQ(table()->numberOfRowsInSection(1), ZVPlayer::unconRows()) << "its row back among the waiting players";
    EXPECT_TRUE(tableConsistent());
}

TEST_F(PlayersPageServers, AServerWhoseStreamIsDownIsOnlyMovedToOnceTheUserConfirms)
{
    otherServer_->notificationStream()->disconnect(true);
    // A precondition: with the stream up, the move is ordered at once and no sheet appears.
    ASSERT_FALSE(otherServer_->notificationStream()->isConnected());
    page()->prepareMove(bedroom(), otherServer_, false);
    // Lets the sheet get into the window before it is searched for.
    settle();
    auto* sheet = window_->findSubviewOfClass<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), QStringLiteral("Do you want to connect \"Bedroom\" to Attic?\n"
                                             "Without access to Attic you may not be able to pull it back.\n"
                                             "It may take up to a few minutes until the player disappears."));
    answerSheet(QStringLiteral("CANCEL"));
    roundTrip();
    EXPECT_TRUE(commandsOf(kBedroomID, "connect").isEmpty());

    // Asking a second time also shows that cancelling left nothing behind that would block a later
    // move.
    page()->prepareMove(bedroom(), otherServer_, false);
    settle();
    answerSheet(QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return !commandsOf(kBedroomID, "connect").isEmpty(); }));
    EXPECT_EQ(commandsOf(kBedroomID, "connect").last(), (List{"connect", otherServer_->host()}));
    EXPECT_FALSE(page()->confirmationPending());
}

TEST_F(PlayersPageServers, TappingAServerRowOffersItsPlayersWithTheCurrentGroupCheckedAndDoneSwitchesThere)
{
    page()->tableViewDidSelectRowAtIndexPath(table(), servers(0));
    pass();
    auto* choice = presented<MPAVSelectPlayers>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->targetServer(), otherServer_);
    // A server's row names no player, so none is preselected to become current.
    EXPECT_EQ(choice->targetPlayer(), nullptr);
    // Nothing is checked on the page, so the current player's group is offered: that player and
    // Living Room. Bedroom is in another group and stays unchecked.
    EXPECT_TRUE(choice->isChecked(kPlayerID));
    EXPECT_TRUE(choice->isChecked(kLivingID));
    EXPECT_FALSE(choice->isChecked(kBedroomID));
    BarButtonItem* done = choice->navigationItem()->rightBarButtonItem();
    ASSERT_NE(done, nullptr);
    done->trigger();
    pass();
    EXPECT_EQ(ZVServer::currentServer(), otherServer_);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
}

TEST_F(PlayersPageServers, TappingAServersPlayerWithOthersCheckedOffersThoseAndThatPlayer)
{
    edit(true);
    // In edit mode a tap checks the player, and this one check replaces the default choice of the
    // current group, as the unchecked current player below shows.
    tapRow(0, rowOf(bedroom()));
    page()->tableViewDidSelectRowAtIndexPath(table(), servers(1));
    pass();
    auto* choice = presented<MPAVSelectPlayers>();
    ASSERT_NE(choice, nullptr);
    // Tapping a player's row, unlike a server's, names the player to make current.
    EXPECT_EQ(choice->targetPlayer(), cellar());
    EXPECT_TRUE(choice->isChecked(kBedroomID));
    EXPECT_FALSE(choice->isChecked(kPlayerID));
    EXPECT_FALSE(page()->barUnselect()->isEnabled()) << "the page's checks are cleared";
}

TEST_F(PlayersPageServers, SelectingTopOrBottomChecksExactlyTheCurrentServersPlayersOrTheOthers)
{
    // The waiting radio counts among the others, although it belongs to no server yet.
    const QStringList current{kPlayerID, kLivingID, kBedroomID};
    const QStringList others{kCellarID, kRadioID};
    edit(true);
    // Top comes round again after bottom to show that each choice clears the other's checks and
    // does not add to them. It also leaves the current server's players checked for the move
    // below.
    for (bool top : {true, false, true}) {
        SCOPED_TRACE(top ? "top" : "bottom");
        if (top)
            page()->doSelectTop(nullptr);
        else
            page()->doSelectBottom(nullptr);
        pass();
        for (const QString& id : current)
            EXPECT_EQ(page()->isChecked(id), top) << id.toStdString();
        for (const QString& id : others)
            EXPECT_EQ(page()->isChecked(id), !top) << id.toStdString();
        EXPECT_TRUE(page()->barUnselect()->isEnabled());
    }
    // Moving them all opens the Music Source dialog with the checks, which the page then clears.
    page()->doMoveAll(nullptr);
    pass();
    auto* dialog = presented<MPAVSelectServer>();
    ASSERT_NE(dialog, nullptr);
    // The dialog has its own copy of the checks, so they survive the page clearing its own.
    EXPECT_TRUE(dialog->getAllSelections().value(kPlayerID).toBool());
    EXPECT_FALSE(page()->isChecked(kPlayerID));
}

TEST_F(PlayersPageServers, AServerRowsAccessoryOpensThatServersSettingsInsideThePage)
{
    QList<ZVServer*> made;
    // The factory is global and captures a local list by reference, so it has to be taken out
    // again before this test returns.
    ZVServer::setConfigMenuFactory([&](ZVServer* s) -> QObject* {
        made << s;
        auto* screen = new ViewController();
        screen->setTitle(s->name());
        return screen;
    });
    page()->tableViewAccessoryButtonTappedForRowWithIndexPath(table(), servers(1));  // a player's row has none
    EXPECT_TRUE(made.isEmpty());
    page()->tableViewAccessoryButtonTappedForRowWithIndexPath(table(), servers(0));
    pass();
    // One entry, so the factory ran once, and for the server whose row was tapped.
    EXPECT_EQ(made, QList<ZVServer*>{otherServer_});
    // The page itself and the settings screen on top of it, in the page's own navigation stack.
    EXPECT_EQ(screen_->playersRoot()->viewControllers().size(), 2);
    // The title comes from the screen on top, which the factory named after the server.
    EXPECT_EQ(page()->universalPageTitle(), QStringLiteral("Attic"));
    ZVServer::setConfigMenuFactory(nullptr);
}

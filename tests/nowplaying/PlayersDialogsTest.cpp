// The Synchronize dialog, the Music Source dialog and the player choice
// against two doubles between which players move, and the page under a
// flood of waiting players.
#include "PlayersPageTestSupport.h"

#include "BarButtonItem.h"
#include "Label.h"
#include "MPAVSelectPlayers.h"
#include "MPAVSelectPlaylist.h"
#include "MPAVSelectServer.h"
#include "NavigationController.h"
#include "UdapPacket.h"
#include "UdpSocket.h"

namespace {

inline const QString kOfficeID = QStringLiteral("00:04:20:00:00:04");

class PlayersDialogs : public TwoServersPage {
protected:
    void configureOther(PlayerDouble& players) override
    {
        // Without a connected player: a player the server lists as not connected is no player of it.
        players.addPlayer(QStringLiteral("00:04:20:00:00:0f"), QStringLiteral("Unplugged")).connected = false;
    }
    // Presents a dialog made here as the page presents its own.
    void present(MPBase* dialog)
    {
        screen_->presentModalViewController(new NavigationController(dialog), false);
        pass();
    }
    void tapDialogRow(MPBase* dialog, int row)
    {
        dialog->tableView()->scrollToRowAtIndexPath(IndexPath(0, row), TableView::ScrollPosition::None, false);
        settle();
        TableViewCell* c = dialog->tableView()->cellForRowAtIndexPath(IndexPath(0, row));
        ASSERT_NE(c, nullptr) << row;
        finger_->tap(c, Point(160, c->bounds().height() / 2));
        pass();
    }
    // The dialog's row whose identifier and text are these; -1 when none is.
    int dialogRow(MPBase* dialog, const QString& identifier, const QString& text)
    {
        for (int r = 0; r < dialog->tableView()->numberOfRowsInSection(0); ++r) {
            dialog->tableView()->scrollToRowAtIndexPath(IndexPath(0, r), TableView::ScrollPosition::None, false);
            settle();
            TableViewCell* c = dialog->tableView()->cellForRowAtIndexPath(IndexPath(0, r));
            if (c && c->reuseIdentifier() == identifier && c->textLabel()->text().startsWith(text))
                return r;
        }
        return -1;
    }
};

}

TEST_F(PlayersDialogs, SynchronizeOffersTheCheckedPlayersGroupsAndSyncsThemIntoTheOneTapped)
{
    edit(true);
    tapRow(0, rowOf(bedroom()));
    tapRow(0, rowOf(living()));
    tapRow(1, 0);
    ASSERT_TRUE(page()->barSync()->isEnabled());
    page()->barSync()->trigger();
    pass();
    auto* dialog = presented<MPAVSelectPlaylist>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Synchronize"));
    EXPECT_FALSE(page()->barUnselect()->isEnabled()) << "the page's checks are cleared; the dialog keeps its own";
    // Two groups: the waiting player belongs to none.
    EXPECT_EQ(dialog->playlists().size(), 2);
    EXPECT_EQ(dialog->tableView()->numberOfRowsInSection(0), 8);
    auto* header = dialog->tableView()->tableHeaderView()->findSubviewOfClass<Label>();
    EXPECT_TRUE(header->text().endsWith(QStringLiteral("these will first be connected to %1.").arg(server_->name())));
    ui_test::savePng(window_.get(), QStringLiteral("players-synchronize"));

    // Tapping group A's title: Bedroom joins A, Living Room is there already, the radio is pointed at the server.
    const QString master = player_->syncedPlaylist()->master()->playerID();
    int row = -1;
    for (int r = 0; r < dialog->tableView()->numberOfRowsInSection(0); ++r) {
        const IndexPath path = ZVSyncedPlaylist::indexPath4Row(r, dialog->playlists());
        if (MPBase::kindOf(path) == 1 && ZVSyncedPlaylist::player4IndexPath(path, dialog->playlists())->playerID() == master)
            row = r;
    }
    ASSERT_GE(row, 0);
    tapDialogRow(dialog, row);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !commandsOf(master, "sync").isEmpty(); }));
    EXPECT_EQ(commandsOf(master, "sync"), (QList<List>{{"sync", kBedroomID}}));
    ASSERT_TRUE(waitFor([&] { return radio_.setDataPackets() == 3; }));
    ASSERT_TRUE(waitFor([&] { return ZVSyncedPlaylist::count() == 1; }));
}

TEST_F(PlayersDialogs, TappingASpacerOfTheSynchronizeDialogClosesItAndChangesNothing)
{
    Dict selection{{kBedroomID, true}};
    auto* dialog = new MPAVSelectPlaylist(selection, page());
    present(dialog);
    EXPECT_EQ(dialog->playlists().size(), 1);
    tapDialogRow(dialog, 0);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    roundTrip();
    for (const QString& id : {kPlayerID, kLivingID, kBedroomID})
        EXPECT_TRUE(commandsOf(id, "sync").isEmpty());
}

TEST_F(PlayersDialogs, AHeaderTallerThan120PointsIsCut)
{
    const std::unique_ptr<View> shortOne(MPBase::makeHeaderView(QStringLiteral("Pick one.")));
    EXPECT_LT(shortOne->frame().height(), 60);
    const std::unique_ptr<View> header(MPBase::makeHeaderView(QString(QStringLiteral("Please select the Music Source. ")).repeated(20)));
    EXPECT_EQ(header->frame().height(), 140);
    EXPECT_EQ(header->findSubviewOfClass<Label>()->frame(), Rect(10, 10, 300, 120));
}

TEST_F(PlayersDialogs, MusicSourceListsEveryServerAndPointsTheWaitingPlayerAtTheOneTapped)
{
    // A tap on the waiting player opens the dialog.
    tapRow(1, 0);
    auto* dialog = presented<MPAVSelectServer>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Music Source"));
    // The current server with its three players, the other one without players (its one player is not connected), the final row.
    ASSERT_EQ(dialog->tableView()->numberOfRowsInSection(0), 5 + 1 + 1);
    const int attic = dialogRow(dialog, MPAVSelectServer::kServerCellDouble, QStringLiteral("Attic"));
    ASSERT_GE(attic, 0);
    EXPECT_EQ(dialog->tableViewHeightForRowAtIndexPath(dialog->tableView(), IndexPath(0, attic)), 52);
    EXPECT_EQ(dialog->tableView()->cellForRowAtIndexPath(IndexPath(0, attic))->detailTextLabel()->text(), otherServer_->urlIdentity());
    dialog->tableView()->setContentOffset(Point(0, 0));
    settle();
    ui_test::savePng(window_.get(), QStringLiteral("players-music-source"));
    tapDialogRow(dialog, attic);
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    ASSERT_TRUE(waitFor([&] { return radio_.setDataPackets() == 3; }));
    EXPECT_EQ(radio_.slimserverAddress(), QByteArray::fromHex("7f000001"));
}

TEST_F(PlayersDialogs, MusicSourceHandsAPlayerOverThroughItsServerAndLeavesOneAlreadyThere)
{
    auto* dialog = new MPAVSelectServer(Dict{{kBedroomID, true}, {kLivingID, false}}, page());
    present(dialog);
    // The current server: Bedroom is there already.
    tapDialogRow(dialog, 0);
    roundTrip();
    EXPECT_TRUE(commandsOf(kBedroomID, "connect").isEmpty());

    dialog = new MPAVSelectServer(Dict{{kBedroomID, true}, {kLivingID, false}}, page());
    present(dialog);
    tapDialogRow(dialog, dialogRow(dialog, MPAVSelectServer::kServerCellDouble, QStringLiteral("Attic")));
    ASSERT_TRUE(waitFor([&] { return link_.moves() == 1; }));
    EXPECT_EQ(commandsOf(kBedroomID, "connect").last(), (List{"connect", otherServer_->host()}));
    EXPECT_TRUE(commandsOf(kLivingID, "connect").isEmpty()) << "an unchecked player stays";
    ASSERT_TRUE(waitFor([&] { return bedroom() && bedroom()->server() == otherServer_; }));
    pass();
    EXPECT_EQ(rowOf(bedroom()), -1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), ZVSyncedPlaylist::rows());
}

namespace {

class PlayerChoice : public PlayersDialogs {
protected:
    // A third member of group A.
    void configureMore() override
    {
        double_.players().addPlayer(kOfficeID, QStringLiteral("Office"));
        double_.players().sync(kPlayerID, {kLivingID, kOfficeID});
    }
    bool groupsFormed() override
    {
        return ZVSyncedPlaylist::count() == 2 && player_->syncedPlaylist() && player_->syncedPlaylist()->playerCount() == 3;
    }
};

}

TEST_F(PlayerChoice, EveryCheckedMemberOfAGroupRejoinsItsCheckedMasterOnTheNewServer)
{
    // A show-up command queued earlier in the run: from then on the player list follows every change of server.
    ZVPlayer::addShowupCmd(QStringLiteral("addSyncedPlayer:"), QStringLiteral("00:04:20:00:00:99"), player_->syncedPlaylist());
    auto* dialog = new MPAVSelectPlayers(Dict{{kPlayerID, true}, {kLivingID, true}, {kOfficeID, true}}, page(), otherServer_, player_);
    present(dialog);
    EXPECT_TRUE(dialog->tableView()->isEditing());
    EXPECT_TRUE(dialog->barUnselect()->isEnabled());
    // A server row checks nothing; a player row flips its player without being selected.
    tapDialogRow(dialog, 0);
    EXPECT_TRUE(dialog->isChecked(kPlayerID));
    const int bedRow = dialogRow(dialog, MPBase::kServerPlayerCell, QStringLiteral("Bedroom"));
    tapDialogRow(dialog, bedRow);
    EXPECT_TRUE(dialog->isChecked(kBedroomID));
    tapDialogRow(dialog, bedRow);
    EXPECT_FALSE(dialog->isChecked(kBedroomID));
    EXPECT_FALSE(dialog->tableView()->indexPathForSelectedRow().isValid());
    EXPECT_FALSE(page()->isChecked(kPlayerID)) << "the dialog checks its own copy";

    // The old server's stream starts again once it is no longer the current one; as a real
    // server does, it still takes the requests sent under the session they left from.
    double_.cometd().setNextClientId(double_.cometd().clientId());
    dialog->dismissDone();
    EXPECT_EQ(ZVPlayer::currentPlayer(), player_);
    pass();
    EXPECT_EQ(ZVServer::currentServer(), otherServer_);
    // The players' hand-over goes out although the server changes right after it.
    ASSERT_TRUE(waitFor([&] { return link_.moves() == 3; }));
    ASSERT_TRUE(waitFor([&] { return ZVPlayer::playersForServer(otherServer_).size() == 3; }));
    // Both members rejoin their master there, not only the last one met.
    for (int i = 0; i < 20 && other_.players().commands(kPlayerID, "sync").size() < 2; ++i) {
        advance(1);
        roundTrip();
    }
    QStringList joined;
    for (const List& w : other_.players().commands(kPlayerID, "sync"))
        joined << w.at(1).toString();
    joined.sort();
    EXPECT_EQ(joined, (QStringList{kLivingID, kOfficeID}));
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
}

TEST_F(PlayerChoice, WithNobodyToMoveDoneOnlySwitchesTheServerAndThePlayer)
{
    // The player to make current, or none: then no player is current afterwards.
    for (const bool withPlayer : {true, false}) {
        SCOPED_TRACE(withPlayer ? "a target player" : "no target player");
        ZVPlayer::setCurrentPlayer(player_);
        ZVPlayer* target = withPlayer ? bedroom() : nullptr;
        auto* dialog = new MPAVSelectPlayers(Dict{{kBedroomID, false}}, page(), otherServer_, target);
        present(dialog);
        EXPECT_FALSE(dialog->barUnselect()->isEnabled());
        dialog->dismissDone();
        pass();
        EXPECT_EQ(ZVServer::currentServer(), otherServer_);
        EXPECT_EQ(ZVPlayer::currentPlayer(), target);
        roundTrip();
        EXPECT_EQ(link_.moves(), 0);
    }
}

TEST_F(PlayersDialogs, AFloodOfWaitingPlayersIsBoundedWithALoggedLineAndTheListStaysConsistent)
{
    UdpSocket sender;
    ASSERT_TRUE(sender.open(0, loopback()));
    const QByteArray fields = UdapDouble::discoveryFields(QStringLiteral("Radio"), QStringLiteral("baby"), QStringLiteral("7"),
                                                          QStringLiteral("wait_slimserver"));
    // Datagrams on a loopback flooded by other tests are lost now and then: the players answer again.
    bool bounded = false;
    for (int attempt = 0; attempt < 5 && !bounded; ++attempt) {
        for (int i = 0; i < ZVUDAP::kMaxWaitingPlayers + 20; ++i) {
            const QString mac = QStringLiteral("02:00:00:00:%1:%2").arg(i / 256, 2, 16, QLatin1Char('0')).arg(i % 256, 2, 16, QLatin1Char('0'));
            sender.send(UdapDouble::answerPacket(mac, QByteArray(6, '\0'), 1, UdapPacket::AdvDiscover, fields), loopback(),
                        ZVUDAP::sharedUDAP().localPort());
        }
        bounded = waitFor([&] { return !logs_.filter("players wait already").isEmpty(); }, 1000);
    }
    ASSERT_TRUE(bounded);
    pass();
    EXPECT_EQ(ZVPlayer::unconRows(), ZVUDAP::kMaxWaitingPlayers);
    EXPECT_EQ(table()->numberOfRowsInSection(1), ZVPlayer::unconRows());
    EXPECT_EQ(table()->numberOfRowsInSection(0), ZVSyncedPlaylist::rows());
}

// Drag and drop on the player-management page, by the rows' grips, against
// the double: a player dropped among the groups joins one or forms its own,
// what a drop acts on is taken when it happens, and a waiting player dropped
// among the groups is pointed at the server and then joins the group.
#include "PlayersPageTestSupport.h"

#include "Control.h"
#include "Label.h"
#include "SlimProtoDouble.h"

#include <QTimer>
#include "SlimProtoPlayerLink.h"

namespace {
// Rows with the groups A (a1, a2) and B (b1): 0 spacer, 1 title A, 2 a1, 3 a2,
// 4 spacer, 5 title B, 6 b1, 7 the closing row.
enum Who { A1, A2, B1 };

struct DropCase {
    const char* name;
    int from;
    int to;
    Who mover;
    Who sender;  // whose server commands carry the change
    bool joins;  // "sync <mover>" through the group's master; else "sync -" from the mover
    QList<QList<Who>> groups;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class PlayersPageDrop : public PlayersPageDrops, public ::testing::WithParamInterface<DropCase> {
protected:
    ZVPlayer* who(Who w) const { return w == A1 ? a1() : w == A2 ? a2() : bedroom(); }
};

const DropCase kDrops[] = {
    {"AMemberOntoItsGroupsTitleFormsAGroupBeforeIt", 3, 1, A2, A2, false, {{A2}, {A1}, {B1}}},
    {"APlayerJustAboveAnotherGroupsPlayerJoinsThatGroup", 6, 3, B1, A1, true, {{A1, A2, B1}}},
    {"APlayerPastTheClosingRowFormsAGroupAtTheEnd", 2, 7, A1, A1, false, {{A2}, {B1}, {A1}}},
    {"APlayerJustBelowAGroupsSpacerFormsAGroupBeforeThatGroup", 3, 4, A2, A2, false, {{A1}, {A2}, {B1}}},
};

}

TEST_P(PlayersPageDrop, TheModelsAndTheServerFollowTheDrop)
{
    const DropCase& c = GetParam();
    // The players as they are now: a1 may leave its group and a2 take over.
    const QString mover = who(c.mover)->playerID();
    const QString sender = who(c.sender)->playerID();
    QList<QStringList> expected;
    for (const QList<Who>& g : c.groups) {
        QStringList names;
        for (Who w : g)
            names << who(w)->name();
        expected << names;
    }
    ASSERT_TRUE(dragRow(IndexPath(0, c.from), IndexPath(0, c.to)));
    EXPECT_TRUE(page()->dropPending());
    EXPECT_TRUE(commandsOf(sender, "sync").isEmpty()) << "nothing happens before half a second has passed";
    afterTheDrop();
    ASSERT_TRUE(waitFor([&] { return !commandsOf(sender, "sync").isEmpty(); }));
    EXPECT_EQ(commandsOf(sender, "sync").last(), (List{"sync", c.joins ? Value(mover) : Value("-")}));
    ASSERT_TRUE(waitFor([&] { return groups() == expected; })) << Value(List()).debugText().toStdString();
    pass();
    EXPECT_TRUE(consistent());
}

INSTANTIATE_TEST_SUITE_P(Drops, PlayersPageDrop, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(PlayersPageDrops, AGroupRowCannotBeDroppedAmongTheWaitingPlayers)
{
    EXPECT_EQ(page()->tableViewTargetIndexPathForMoveFromRowAtIndexPath(table(), IndexPath(0, 3), IndexPath(1, 0)), IndexPath(0, 7));
    // A waiting player may go wherever it is proposed.
    EXPECT_EQ(page()->tableViewTargetIndexPathForMoveFromRowAtIndexPath(table(), IndexPath(1, 0), IndexPath(0, 2)), IndexPath(0, 2));
    // A row of the servers section lands on that section's first row instead; among the groups it may go.
    EXPECT_EQ(page()->tableViewTargetIndexPathForMoveFromRowAtIndexPath(table(), IndexPath(2, 1), IndexPath(1, 0)), IndexPath(2, 0));
    EXPECT_EQ(page()->tableViewTargetIndexPathForMoveFromRowAtIndexPath(table(), IndexPath(2, 1), IndexPath(0, 3)), IndexPath(0, 3));
}

TEST_F(PlayersPageDrops, ADropActsOnWhatWasDroppedEvenWhenTheGroupsChangeMeanwhile)
{
    const QString b1 = bedroom()->playerID();
    const QString master = a1()->playerID();
    const QString other = a2()->playerID();
    // b1 dropped just above a2: it is to join A.
    ASSERT_TRUE(dragRow(IndexPath(0, 6), IndexPath(0, 3), false));
    ui_test::savePng(window_.get(), QStringLiteral("players-page-drag"));
    finger_->release();
    // Before the drop acts, the groups change their order and the page redraws.
    bedroom()->syncedPlaylist()->unSyncPlayer(bedroom(), 0);
    page()->reloadSoon();
    pass();
    EXPECT_EQ(table()->numberOfRowsInSection(0), 8);
    afterTheDrop();
    ASSERT_TRUE(waitFor([&] { return !commandsOf(master, "sync").isEmpty(); }));
    EXPECT_EQ(commandsOf(master, "sync").last(), (List{"sync", b1}));
    EXPECT_TRUE(commandsOf(other, "sync").isEmpty()) << "the row now at the drop's place is not moved";
    ASSERT_TRUE(waitFor([&] { return ZVSyncedPlaylist::count() == 1; }));
    pass();
    EXPECT_TRUE(consistent());
}

TEST_F(PlayersPageDrops, AWaitingPlayerDroppedAboveAPlayerIsConnectedAndThenJoinsThatGroup)
{
    SlimProtoPlayerLink link(double_);
    QObject::connect(&double_.slimproto(), &SlimProtoDouble::heloReceived, [&] {
        // Bound to the double: a helo late in the test must not push from a fixture that is gone.
        QTimer::singleShot(5, &double_.cometd(), [this] { double_.cometd().pushSubscription(QStringLiteral("serverstatus")); });
    });
    const QString master = a1()->playerID();
    ASSERT_TRUE(dragRow(IndexPath(1, 0), IndexPath(0, 3)));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 9) << "the dropped row shows among the groups until the drop acts";
    EXPECT_EQ(table()->numberOfRowsInSection(1), 0);
    afterTheDrop();
    // The row goes back among the waiting players until the player shows up.
    EXPECT_EQ(table()->numberOfRowsInSection(1), ZVPlayer::unconRows());
    ASSERT_TRUE(waitFor([&] { return radio_.setDataPackets() == 3; }));
    EXPECT_EQ(radio_.slimserverAddress(), QByteArray::fromHex("7f000001"));
    ASSERT_TRUE(waitFor([&] { return radio() && radio()->server() == server_; }));
    ASSERT_TRUE(waitFor([&] { return !commandsOf(master, "sync").isEmpty(); }));
    EXPECT_EQ(commandsOf(master, "sync").last(), (List{"sync", kRadioID}));
    // The server's word that it joined comes later still; the page follows it at its next pass.
    ASSERT_TRUE(waitFor([&] { return radio()->syncedPlaylist() && radio()->syncedPlaylist() == player_->syncedPlaylist(); }));
    pass();
    EXPECT_EQ(table()->numberOfRowsInSection(1), 0);
    EXPECT_TRUE(consistent());
}

TEST_F(PlayersPageDrops, AWaitingPlayerThatVanishesMidSetUpLeavesAConsistentPage)
{
    radio_.setVanished(true);
    ASSERT_TRUE(dragRow(IndexPath(1, 0), IndexPath(0, 1)));
    afterTheDrop();
    EXPECT_EQ(table()->numberOfRowsInSection(1), 1) << "back among the waiting players";
    // It never answers again: once it has not been seen for long enough it leaves the list.
    for (int i = 0; i < 10 && radio(); ++i) {
        advance(ZVUDAP::kRediscovery);
        pass();
    }
    EXPECT_EQ(radio(), nullptr);
    pass();
    EXPECT_EQ(table()->numberOfRowsInSection(1), 0);
    EXPECT_TRUE(consistent());
}

TEST_F(PlayersPageDrops, APlayerDroppedWithinItsOwnGroupSendsNothingAndTheRowsGoBack)
{
    const QString a1id = a1()->playerID();
    const QString a2id = a2()->playerID();
    // a2 just above a1: the group it would join is its own.
    ASSERT_TRUE(dragRow(IndexPath(0, 3), IndexPath(0, 2)));
    afterTheDrop();
    EXPECT_TRUE(commandsOf(a1id, "sync").isEmpty());
    EXPECT_TRUE(commandsOf(a2id, "sync").isEmpty());
    EXPECT_EQ(rowOf(a1()), 2);
    EXPECT_EQ(rowOf(a2()), 3);
    // The rows show the models' order again.
    EXPECT_EQ(tagged<Label>(cellAt(0, 2), MPBase::kTagName)->text(), a1()->name());
    EXPECT_EQ(tagged<Label>(cellAt(0, 3), MPBase::kTagName)->text(), a2()->name());
    EXPECT_TRUE(consistent());
}

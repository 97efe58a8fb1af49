// Shared set-up of the player-management tests: the double lists three
// players, two of them synchronised (groups A: Kitchen and Living Room, B:
// Bedroom), a player waiting for a server answers UDAP on loopback, and the
// Now Playing screen shows its page 0. Rows are found from the models, so
// the tests do not depend on the order in which the groups were made.
#pragma once

#include "NowPlayingTestSupport.h"

#include "ActionSheet.h"
#include "BVTableView.h"
#include "Button.h"
#include "Control.h"
#include "HandOverLink.h"
#include "MPRootView.h"
#include "NPUIMultiPlayer.h"
#include "NetworkInterfaces.h"
#include "PartyModeQueries.h"
#include "PlayersPageRows.h"
#include "ScreenClasses.h"
#include "TableViewCell.h"
#include "TouchTracker.h"
#include "UdapDouble.h"
#include "ZVUDAP.h"

#include <QHostAddress>

inline const QString kLivingID = QStringLiteral("00:04:20:00:00:02");
inline const QString kBedroomID = QStringLiteral("00:04:20:00:00:03");
inline const QString kRadioID = QStringLiteral("00:04:20:12:34:56");

class PlayersPageTest : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player&) override
    {
        double_.players().addPlayer(kLivingID, QStringLiteral("Living Room"));
        double_.players().addPlayer(kBedroomID, QStringLiteral("Bedroom"));
        double_.players().sync(kPlayerID, {kLivingID});
        configureMore();
    }
    virtual void configureMore() {}
    void SetUp() override
    {
        NowPlayingTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return groupsFormed(); })) << "the double's sync groups reach the model";
        // A player that waits for a server, found over UDAP on loopback.
        NetworkInterfaces::overrideIPv4Networks(QList<NetworkInterfaces::Ipv4Network>{{loopback(), 0xffffffff}});
        app_.setMAC(QStringLiteral("0a:0b:0c:0d:0e:0f"));
        ASSERT_TRUE(radio_.listen());
        radio_.setSlimProtoPort(double_.slimproto().port());
        ZVUDAP::setPort(radio_.port());
        // A datagram on loopback is lost now and then while other tests flood it: ask again, as
        // the client's own timer would.
        bool found = false;
        for (int attempt = 0; attempt < 5 && !found; ++attempt) {
            ZVUDAP::sharedUDAP().callDiscovery();
            found = waitFor([&] { return ZVPlayer::unconRows() == 1; }, 1000);
        }
        ASSERT_TRUE(found);
        showPage();
    }
    void TearDown() override
    {
        ZVUDAP::resetForTests();
        NetworkInterfaces::overrideIPv4Networks(std::nullopt);
        ScreenClasses::unregisterScreen(QStringLiteral("BVMenu"));
        NowPlayingTest::TearDown();
        NPUIMultiPlayer::resetClassStateForTests();
    }
    virtual bool groupsFormed()
    {
        ZVPlayer* living = ZVPlayer::findPlayer(kLivingID);
        ZVPlayer* bedroom = ZVPlayer::findPlayer(kBedroomID);
        return ZVSyncedPlaylist::count() == 2 && living && bedroom && player_->syncedPlaylist() &&
               player_->syncedPlaylist()->playerCount() == 2 && bedroom->syncedPlaylist();
    }
    static quint32 loopback() { return QHostAddress(QStringLiteral("127.0.0.1")).toIPv4Address(); }

    void showPage()
    {
        screen_->goToPage(QStringLiteral("Multi Player"));
        pass();
    }
    void top()
    {
        table()->setContentOffset(Point(0, 0));
        settle();
    }
    // What the next pass of the run loop does (reloads), then layout.
    void pass()
    {
        advance(0);
        settle();
        advance(0);
        settle();
    }
    NPUIMultiPlayer* page() const { return screen_->playersPage(); }
    BVTableView* table() const { return page()->tableView(); }
    ZVPlayer* living() const { return ZVPlayer::findPlayer(kLivingID); }
    ZVPlayer* bedroom() const { return ZVPlayer::findPlayer(kBedroomID); }
    ZVPlayer* radio() const { return ZVPlayer::findPlayer(kRadioID); }
    int rowOf(const ZVPlayer* player) const { return playersPageRowOf(table(), player); }
    // The title row of the player's group.
    int titleRowOf(const ZVPlayer* player) const
    {
        for (int r = 0; r < table()->numberOfRowsInSection(0); ++r) {
            const IndexPath path = ZVSyncedPlaylist::indexPath4Row(r);
            if (MPBase::kindOf(path) == 1 && ZVSyncedPlaylist::player4IndexPath(path) == player->syncedPlaylist()->master())
                return r;
        }
        return -1;
    }
    TableViewCell* cellAt(int section, int row)
    {
        table()->scrollToRowAtIndexPath(IndexPath(section, row), TableView::ScrollPosition::None, false);
        settle();
        return table()->cellForRowAtIndexPath(IndexPath(section, row));
    }
    template <typename T>
    T* tagged(TableViewCell* cell, int tag)
    {
        return cell ? dynamic_cast<T*>(cell->contentView()->viewWithTag(tag)) : nullptr;
    }
    // Names of the groups in the registry's order, each a list of its players' names.
    QList<QStringList> groups() const
    {
        QList<QStringList> out;
        for (ZVSyncedPlaylist* g : ZVSyncedPlaylist::allSyncedPlaylists()) {
            QStringList names;
            for (ZVPlayer* p : g->players())
                names << p->name();
            out << names;
        }
        return out;
    }
    void edit(bool on)
    {
        if (table()->isEditing() != on)
            page()->doToggleEdit(nullptr);
        pass();
    }
    // A tap on a row, as the finger gives it.
    void tapRow(int section, int row)
    {
        TableViewCell* c = cellAt(section, row);
        ASSERT_NE(c, nullptr);
        finger_->tap(c, Point(160, c->bounds().height() / 2));
        pass();
    }
    QList<List> commandsOf(const QString& id, const QString& command) { return double_.players().commands(id, command); }
    // The confirmation sheet's button by its title, tapped.
    void answerSheet(const QString& title)
    {
        auto* sheet = window_->findSubviewOfClass<ActionSheet>();
        ASSERT_NE(sheet, nullptr);
        Button* button = nullptr;
        for (int i = 0; i < sheet->numberOfButtons(); ++i) {
            if (sheet->buttonTitleAtIndex(i) == title)
                button = sheet->buttonAtIndex(i);
        }
        ASSERT_NE(button, nullptr) << title.toStdString();
        finger_->tap(button);
        advance(ActionSheet::kSlideDuration);
        pass();
    }

    UdapDouble radio_{kRadioID};
};

// The page with a second server, "Attic", between which and the current one
// players move as between two real servers.
class TwoServersPage : public PlayersPageTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(other_.start());
        configureOther(other_.players());
        PlayersPageTest::SetUp();
        if (HasFatalFailure())
            return;
        otherServer_ = ZVServer::initWithURLString(other_.address(), QStringLiteral("Attic"));
        ASSERT_TRUE(waitFor([&] { return otherServer_->streamIsSubscribed(); }));
        pass();
    }
    // Before the second server is made: the players it lists.
    virtual void configureOther(PlayerDouble&) {}
    // The dialog the Now Playing screen presents now, inside its navigation bar.
    template <typename T>
    T* presented()
    {
        auto* navigation = qobject_cast<NavigationController*>(screen_->presentedViewController());
        return navigation ? qobject_cast<T*>(navigation->topViewController()) : nullptr;
    }

    ServerDouble other_;
    HandOverLink link_{double_, other_};
    ZVServer* otherServer_ = nullptr;
};

// The drop tests: the groups in the order A, B.
class PlayersPageDrops : public PlayersPageTest {
protected:
    void SetUp() override
    {
        PlayersPageTest::SetUp();
        if (HasFatalFailure())
            return;
        // A group of one moves to a place in the registry without a word to the server.
        bedroom()->syncedPlaylist()->unSyncPlayer(bedroom(), 1);
        page()->reloadSoon();
        pass();
        ASSERT_EQ(titleRowOf(player_), 1);
        edit(true);
    }
    ZVPlayer* a1() const { return player_->syncedPlaylist()->players().at(0); }
    ZVPlayer* a2() const { return player_->syncedPlaylist()->players().at(1); }
    // Drags a row by its grip until the table would drop it at the place given; releases it when asked.
    bool dragRow(const IndexPath& from, const IndexPath& to, bool release = true)
    {
        TableViewCell* c = cellAt(from.section(), from.row());
        Control* grip = c ? c->reorderControl() : nullptr;
        if (!grip || grip->isHidden())
            return false;
        Point at = grip->convertPointToView(grip->bounds().center(), nullptr);
        finger_->press(window_.get(), at);
        // A finger held on the grip a moment, as the table wants before it hands the touch on.
        advance(TouchTracker::kContentTouchDelay);
        const bool down = to.section() > from.section() || (to.section() == from.section() && to.row() > from.row());
        for (int i = 0; i < 300 && table()->reorderTargetIndexPath() != to; ++i) {
            at = at + Point(0, down ? 2 : -2);
            finger_->moveTo(window_.get(), at);
        }
        const bool reached = table()->reorderTargetIndexPath() == to;
        if (release)
            finger_->release();
        return reached;
    }
    // The drop acts half a second later; then the server's word comes back.
    void afterTheDrop()
    {
        advance(NPUIMultiPlayer::kDropDelay);
        pass();
        roundTrip();
        pass();
    }
    // The table shows as many rows as the models give.
    bool consistent() { return table()->numberOfRowsInSection(0) == ZVSyncedPlaylist::rows(); }
};

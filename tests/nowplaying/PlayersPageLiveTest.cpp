// The player-management page against a real server named by
// KALVEX_LIVE_SERVER=host:port (skipped otherwise), with at least two of its
// players connected: syncing two players from the page makes the server
// report them synced ("sync ?"), unsyncing them undoes it, and a volume
// change on a player's row reaches the server ("mixer volume ?"). Players
// the server has synchronised already are left as they are.
#include "../server/LiveServerTest.h"

#include "ActionSheet.h"
#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "DictionaryZorvo.h"
#include "MPAVSelectPlaylist.h"
#include "MPRootView.h"
#include "NPMainWindow.h"
#include "NPUIMultiPlayer.h"
#include "NPUISlider.h"
#include "NavigationController.h"
#include "NowPlayingViewController.h"
#include "PlayersPageRows.h"
#include "TableViewCell.h"
#include "Window.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSyncedPlaylist.h"

#include <QTest>

#include <algorithm>

namespace {

// Each change is made through the page's own handlers and bar buttons, and then judged by querying
// the server, so a change that reached no further than the local models fails here.
class PlayersPageLive : public LiveServerTest {
protected:
    void SetUp() override
    {
        LiveServerTest::SetUp();
        // A skip in the base set-up returns from that method alone. Without this check the lines
        // below would run with no server to open.
        if (IsSkipped())
            return;
        AppDelegate::shared().addAppState(QStringLiteral("1.0"), AppStateKey::multiPlayerHelp1);
        server_ = openCurrentServer();
        ASSERT_NE(server_, nullptr);
        // A server lists its players in its first status.
        if (!QTest::qWaitFor([&] { return players().size() >= 2; }, 5000))
            GTEST_SKIP() << "the server has fewer than two players connected";
        window_ = std::make_unique<Window>();
        window_->makeKeyAndVisible();
        screen_ = NPMainWindow::load();
        nav_ = std::make_unique<NavigationController>(screen_);
        window_->setRootViewController(nav_.get());
        screen_->goToPage(QStringLiteral("Multi Player"));
        QTest::qWait(100);
    }
    void TearDown() override
    {
        // The navigation controller goes first because it was built around the screen. The screen
        // is held by a QPointer: if it has been deleted by then, data() is null and the delete
        // does nothing. The servers are reset last, once no page is left that reads them.
        nav_.reset();
        delete screen_.data();
        window_.reset();
        ZVServer::resetForTests();
    }
    // Returns as soon as the condition holds, or false after 30 seconds. The event loop runs
    // meanwhile, which lets replies come in. The condition is evaluated repeatedly, so one that
    // calls ask() sends a new query each time.
    static bool wait(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }
    QList<ZVPlayer*> players() const
    {
        QList<ZVPlayer*> out;
        for (ZVPlayer* p : ZVPlayer::playersForServer(server_)) {
            if (p->isplayer())
                out << p;
        }
        return out;
    }
    NPUIMultiPlayer* page() const { return screen_->playersPage(); }
    BVTableView* table() const { return page()->tableView(); }
    // What the server answers to a query for the player; empty while none came.
    QString ask(ZVPlayer* p, const List& query, const QString& key)
    {
        // Makes an asynchronous request look synchronous: the callback fills these two locals by
        // reference while wait() runs the event loop. The context object is declared after them
        // and is therefore destroyed before them. Nothing here sets answered on an error, so a
        // failed request waits out the full time and gives an empty string.
        QString answer;
        bool answered = false;
        QObject context;
        p->requestCMD(query, &context, MessageAction{QStringLiteral("liveQuery"), [&](const Dict& message) {
                                                          answer = textForm(message.value(QStringLiteral("data")).toDict().value(key));
                                                          answered = true;
                                                      }},
                      ErrorAction());
        wait([&] { return answered; });
        return answer;
    }
    // The tests read "-" as synchronised with nobody; otherwise the answer is searched for the
    // other player's id.
    QString syncOf(ZVPlayer* p) { return ask(p, List{"sync", "?"}, QStringLiteral("_sync")); }
    int rowOf(const ZVPlayer* p) const { return playersPageRowOf(table(), p); }
    // Checks a player's row in edit mode as a tap does (a dialog shown over the page ends edit mode).
    void check(ZVPlayer* p)
    {
        // The call is a toggle, so it is made just when edit mode is off; a second one in a row
        // would end it again.
        if (!table()->isEditing())
            page()->doToggleEdit(nullptr);
        // The row is looked up in the models but bounded by the table's row count, so the table
        // has to catch up with the models first.
        table()->reloadData();
        const int row = rowOf(p);
        ASSERT_GE(row, 0) << p->name().toStdString();
        page()->tableViewWillSelectRowAtIndexPath(table(), IndexPath(0, row));
    }

    ZVServer* server_ = nullptr;
    std::unique_ptr<Window> window_;
    QPointer<NowPlayingViewController> screen_;
    std::unique_ptr<NavigationController> nav_;
};

}

TEST_F(PlayersPageLive, SyncingTwoPlayersFromThePageMakesTheServerReportThemSyncedAndUnsyncingUndoesIt)
{
    ZVPlayer* p = players().at(0);
    ZVPlayer* q = players().at(1);
    // Asked before anything is changed, so a skip leaves the server's groups untouched.
    if (syncOf(p) != QLatin1String("-") || syncOf(q) != QLatin1String("-"))
        GTEST_SKIP() << "the first two players are synchronised already; they are left as they are";
    // A player on its own has a group too, with itself as master. The dialog lists groups, so both
    // players need theirs before it opens.
    ASSERT_TRUE(wait([&] { return p->syncedPlaylist() && q->syncedPlaylist() && rowOf(p) >= 0 && rowOf(q) >= 0; }));

    // Edit mode, both checked, Synchronize, and the first player's group tapped in the dialog.
    check(p);
    check(q);
    ASSERT_TRUE(page()->barSync()->isEnabled());
    page()->barSync()->trigger();
    auto* navigation = qobject_cast<NavigationController*>(screen_->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto* dialog = qobject_cast<MPAVSelectPlaylist*>(navigation->topViewController());
    ASSERT_NE(dialog, nullptr);
    int titleRow = -1;
    // Kind 1 is a group's title row, for which the lookup yields the group's master. If p is alone
    // in the first group, row 0 is the spacer and row 1 its title, so titleRow becomes 1.
    for (int r = 0; r < dialog->tableViewNumberOfRowsInSection(dialog->tableView(), 0); ++r) {
        const IndexPath path = ZVSyncedPlaylist::indexPath4Row(r, dialog->playlists());
        if (MPBase::kindOf(path) == 1 && ZVSyncedPlaylist::player4IndexPath(path, dialog->playlists()) == p->syncedPlaylist()->master())
            titleRow = r;
    }
    ASSERT_GE(titleRow, 0);
    dialog->tableViewDidSelectRowAtIndexPath(dialog->tableView(), IndexPath(0, titleRow));
    EXPECT_TRUE(wait([&] { return syncOf(p).contains(q->playerID()); })) << syncOf(p).toStdString();

    // Unsync the second one and confirm.
    ASSERT_TRUE(wait([&] { return q->syncedPlaylist() && q->syncedPlaylist()->playerCount() >= 2; }));
    // Checked anew, because the dialog ended edit mode. The wait above matters as well: the models
    // learn of the new group after the server does, and there is nothing to unsync in a group of
    // one.
    check(q);
    ASSERT_TRUE(page()->barUnsync()->isEnabled());
    page()->barUnsync()->trigger();
    // Answers the confirmation directly with button 0; no sheet has to be found or tapped.
    page()->actionSheetClickedButtonAtIndex(nullptr, 0);
    EXPECT_TRUE(wait([&] { return syncOf(q) == QLatin1String("-"); })) << syncOf(q).toStdString();
    // With two members, one leaving dissolves the group, so the player that was not checked must
    // report "-" as well.
    EXPECT_TRUE(wait([&] { return syncOf(p) == QLatin1String("-"); })) << syncOf(p).toStdString();
}

TEST_F(PlayersPageLive, AVolumeChangeOnAPlayersRowReachesTheServer)
{
    ZVPlayer* p = nullptr;
    for (ZVPlayer* candidate : players()) {
        // Level 0 is waited out for up to five seconds per player. The first player at level 8 is
        // taken, and any other level passes on to the next one.
        if (QTest::qWaitFor([&] { return candidate->volumeFeatureLevel() != 0; }, 5000) && candidate->volumeFeatureLevel() == 8)
            p = candidate;
        if (p)
            break;
    }
    if (!p)
        GTEST_SKIP() << "no player of the server takes an absolute volume";
    ASSERT_TRUE(wait([&] { return rowOf(p) >= 0; }));
    const int before = int(std::lround(p->volume()));
    // Moves away from the nearer end: 100 becomes 90, 50 becomes 40, 49 becomes 59 and 0 becomes
    // 10. From a volume of 0 to 100 the result stays in that range and differs from the start.
    const int wanted = before >= 50 ? before - 10 : before + 10;
    table()->reloadData();
    // A cell exists for rows on screen, so the player's row is scrolled into view before its cell
    // is fetched.
    table()->scrollToRowAtIndexPath(IndexPath(0, rowOf(p)), TableView::ScrollPosition::Middle, false);
    TableViewCell* cell = table()->cellForRowAtIndexPath(IndexPath(0, rowOf(p)));
    ASSERT_NE(cell, nullptr);
    auto* slider = dynamic_cast<NPUISlider*>(cell->contentView()->viewWithTag(MPBase::kTagVolumeSlider));
    ASSERT_NE(slider, nullptr);
    slider->setValue(float(wanted));
    // Sent by hand once the value is in place, so that the handler finds the new volume on the
    // slider.
    slider->sendActionsForControlEvents(Control::ValueChanged);
    EXPECT_TRUE(wait([&] { return ask(p, List{"mixer", "volume", "?"}, QStringLiteral("_volume")) == QString::number(wanted); }));
    // As it was.
    p->doVolume(float(before));
    // The result is not checked, since this is tidying up. The wait keeps the event loop running
    // so that the restoring command can go out before the fixture is torn down.
    wait([&] { return ask(p, List{"mixer", "volume", "?"}, QStringLiteral("_volume")) == QString::number(before); });
}

// The playlist page and the save dialog against the double: paged loading,
// reloads on change (also during a load), moving, deleting and clearing in
// edit mode with party mode's say, and saving under a checked name.
#include "NowPlayingTestSupport.h"

#include "ActionSheet.h"
#include "BVTableView.h"
#include "Button.h"
#include "Label.h"
#include "NPDlgSavePlaylist.h"
#include "NPUIPlaylist.h"
#include "TextField.h"
#include "Toolbar.h"

namespace {

class PlaylistPage : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player& p) override
    {
        List tracks;
        for (int i = 0; i < 60; ++i)
            tracks.append(PlayerDouble::track(100 + i, QStringLiteral("Track %1").arg(i + 1)));
        p.playlist = tracks;
    }
    NPUIPlaylist* page() const { return screen_->playlistPage(); }
    bool loaded(int n) { return waitFor([&] { return page()->entries().size() == n && !page()->isLoading(); }); }
    QList<List> statusPages()
    {
        QList<List> out;
        for (const List& w : commands("status")) {
            if (w.at(3) == Value("tags:uBjJKlaxdN"))
                out << w;
        }
        return out;
    }
    // Party mode on without its kids mode blocks playing.
    void partyMode(bool blockPlay) { app_.addAppState(blockPlay ? 1 : 0, AppStateKey::partyModeEnabled); }
};

}

TEST_F(PlaylistPage, TheWholePlaylistLoadsTwentyFiveEntriesAtATime)
{
    ASSERT_TRUE(loaded(60));
    const QList<List> pages = statusPages();
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages.at(0).at(1), Value(0));
    EXPECT_EQ(pages.at(1).at(1), Value(25));
    EXPECT_EQ(pages.at(2).at(1), Value(50));
    EXPECT_EQ(pages.at(2).at(2), Value(10));
    EXPECT_EQ(page()->numTracks(), 60);
    EXPECT_EQ(page()->tableView()->numberOfSections(), 3);
    EXPECT_EQ(page()->tableView()->numberOfRowsInSection(2), 10);
    EXPECT_EQ(page()->entries().at(59).toDict().value("title").toString(), QStringLiteral("Track 60"));
}

TEST_F(PlaylistPage, AChangeDuringALoadStartsItOverSoNoChangeIsLost)
{
    ASSERT_TRUE(loaded(60));
    // The server's playlist shrinks while the page is still reading it.
    doublePlayer().playlist.removeAt(0);
    doublePlayer().timestamp += 1;
    page()->checkPlaylistWithTimestamp(doublePlayer().timestamp, 59);
    doublePlayer().playlist.removeAt(0);
    doublePlayer().timestamp += 1;
    page()->checkPlaylistWithTimestamp(doublePlayer().timestamp, 58);
    ASSERT_TRUE(loaded(58));
    EXPECT_EQ(page()->entries().at(0).toDict().value("title").toString(), QStringLiteral("Track 3"));
}

TEST_F(PlaylistPage, MovingAnEntryAcrossSectionsSendsTheFlatIndexes)
{
    ASSERT_TRUE(loaded(60));
    page()->tableViewMoveRowAtIndexPath(page()->tableView(), IndexPath(0, 3), IndexPath(1, 0));
    ASSERT_TRUE(waitFor([&] { return !double_.players().commands(kPlayerID, "playlist").isEmpty(); }));
    EXPECT_EQ(double_.players().commands(kPlayerID, "playlist").last(), (List{"playlist", "move", 3, 24}));
    EXPECT_EQ(page()->entries().at(24).toDict().value("title").toString(), QStringLiteral("Track 4"));
}

TEST_F(PlaylistPage, EditModeChecksAndDeletesEntriesAndTheScreenMakesRoom)
{
    ASSERT_TRUE(loaded(60));
    screen_->goToPage(QStringLiteral("Playlist"));
    settle();
    ASSERT_NE(screen_->editButton(), nullptr);
    screen_->doToggleEdit(nullptr);
    advance(0);
    settle();
    EXPECT_TRUE(page()->tableView()->isEditing());
    EXPECT_EQ(page()->toolBar()->alpha(), 1);
    page()->doSetCheckStatus(true, IndexPath(0, 1));
    page()->doSetCheckStatus(true, IndexPath(0, 7));
    settle();
    ui_test::savePng(window_.get(), QStringLiteral("nowplaying-playlist-edit"));
    page()->updateCurrentTrack(7);
    page()->doTrashItems();
    EXPECT_EQ(page()->entries().size(), 58);
    EXPECT_EQ(page()->currentTrack(), 5);
    ASSERT_TRUE(waitFor([&] { return double_.players().commands(kPlayerID, "playlist").size() >= 2; }));
    const QList<List> sent = double_.players().commands(kPlayerID, "playlist");
    EXPECT_EQ(sent.at(sent.size() - 2), (List{"playlist", "delete", 7}));
    EXPECT_EQ(sent.last(), (List{"playlist", "delete", 1}));
    screen_->doToggleEdit(nullptr);
    advance(0);
    settle();
    EXPECT_FALSE(page()->tableView()->isEditing());
}

TEST_F(PlaylistPage, TrashingEveryEntryClearsAtOnceButNotWhilePartyModeBlocksPlaying)
{
    ASSERT_TRUE(loaded(60));
    page()->doSelectAll();
    partyMode(true);
    page()->doTrashItems();
    roundTrip();
    EXPECT_TRUE(double_.players().commands(kPlayerID, "playlist").isEmpty());
    EXPECT_EQ(page()->entries().size(), 60);
    partyMode(false);
    page()->doTrashItems();
    ASSERT_TRUE(waitFor([&] { return !double_.players().commands(kPlayerID, "playlist").isEmpty(); }));
    EXPECT_EQ(double_.players().commands(kPlayerID, "playlist").last(), (List{"playlist", "clear"}));
    EXPECT_TRUE(page()->entries().isEmpty());
}

namespace {

class SaveDialog : public PlaylistPage {
protected:
    NPDlgSavePlaylist* open()
    {
        page()->doSavePlaylist();
        settle();
        auto* dialog = qobject_cast<NPDlgSavePlaylist*>(screen_->presentedViewController());
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    QList<List> saves()
    {
        QList<List> out;
        for (const List& w : commands("playlist")) {
            if (w.at(1) == Value("save"))
                out << w;
        }
        return out;
    }
};

}

TEST_F(SaveDialog, AnEmptyNameSavesUnderTheProposedOneAndQuotesArriveAsOneWord)
{
    double_.playing().setPlaylistName(kPlayerID, QStringLiteral("Sunday"));
    NPDlgSavePlaylist* dialog = open();
    ASSERT_TRUE(waitFor([&] { return dialog->playlistName()->placeholder() == QLatin1String("Sunday"); }));
    ui_test::savePng(window_.get(), QStringLiteral("nowplaying-save-dialog"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));
    EXPECT_EQ(saves().last(), (List{"playlist", "save", "Sunday"}));
    ASSERT_TRUE(waitFor([&] { return screen_->presentedViewController() == nullptr; }));

    dialog = open();
    dialog->playlistName()->setText(QStringLiteral("A \"quoted\" \\ name"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 2; }));
    EXPECT_EQ(saves().last().at(2), Value("A \"quoted\" \\ name"));
}

TEST_F(SaveDialog, ANameTakenBeyondTheFirstFiftyAsksBeforeOverwritingAndCaseCounts)
{
    // The search for "Mix" finds 71 playlists; the one named exactly so comes last.
    for (int i = 0; i < 70; ++i)
        double_.playing().addSavedPlaylist(QStringLiteral("Mix %1").arg(i));
    double_.playing().addSavedPlaylist(QStringLiteral("Mix"));
    NPDlgSavePlaylist* dialog = open();
    dialog->playlistName()->setText(QStringLiteral("Mix"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return !dialog->confirmationButton()->isHidden(); }));
    EXPECT_TRUE(saves().isEmpty());
    EXPECT_EQ(commands("playlists").size(), 2);
    dialog->selectConfirm();
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));

    dialog = open();
    dialog->playlistName()->setText(QStringLiteral("mix"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 2; }));
}

TEST_F(SaveDialog, ASaveThatCannotGoOutShowsTheFailureAndKeepsTheDialog)
{
    NPDlgSavePlaylist* dialog = open();
    server_->notificationStream()->disconnect(true);
    dialog->playlistName()->setText(QStringLiteral("Later"));
    dialog->doSave();
    settle();
    EXPECT_FALSE(dialog->overwriteExplanationLabel()->isHidden());
    EXPECT_TRUE(dialog->overwriteExplanationLabel()->text().startsWith(QStringLiteral("Can't save playlist.")));
    EXPECT_TRUE(dialog->spinnyOverlay()->isHidden());
    EXPECT_EQ(screen_->presentedViewController(), dialog);
}

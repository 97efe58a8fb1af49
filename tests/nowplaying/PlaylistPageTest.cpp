// The playlist page and the save dialog against the double: paged loading,
// reloads on change (also during a load), moving, deleting and clearing in
// edit mode with party mode's say, and saving under a checked name.
#include "NowPlayingTestSupport.h"

#include "ActionSheet.h"
#include "BVTableView.h"
#include "Button.h"
#include "Label.h"
#include "TableIndexView.h"
#include "TableViewCell.h"
#include "NPDlgSavePlaylist.h"
#include "NPSmallPlaylistCellContent.h"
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

TEST(PlaylistRow, ATitleShrinksFrom14To12PointsBeforeItIsCut)
{
    const qreal width = 259 - 45;  // the row drawing's width, less the number
    const Font full = Font::boldSystemFontOfSize(14);
    QString justTooLong;
    while (full.widthOfText(justTooLong) <= width)
        justTooLong += QStringLiteral("Allegro ");
    const struct {
        QString title;
        qreal smallest, largest;
        bool fits;
    } cases[] = {
        {QStringLiteral("Allegro"), 14, 14, true},
        {justTooLong, 12, 13.5, true},
        {justTooLong + justTooLong, 12, 12, false},
    };
    for (const auto& c : cases) {
        const Font f = NPSmallPlaylistCellContent::titleFont(c.title, width);
        EXPECT_TRUE(f.isBold());
        EXPECT_GE(f.pointSize(), c.smallest) << c.title.size();
        EXPECT_LE(f.pointSize(), c.largest) << c.title.size();
        EXPECT_EQ(f.widthOfText(c.title) <= width, c.fits) << c.title.size();
    }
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
    EXPECT_TRUE(dialog->navBar()->isTranslucent());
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

TEST_F(PlaylistPage, AfterAMoveTheStatusItCausedDoesNotReloadTheList)
{
    ASSERT_TRUE(loaded(60));
    const int pagesBefore = int(statusPages().size());
    const double moved = doublePlayer().timestamp + 1;  // the server counts one on every change
    // The server's own status after the move comes once the page has confirmed it.
    double_.players().setPushAfterCommands(false);
    page()->tableViewMoveRowAtIndexPath(page()->tableView(), IndexPath(0, 3), IndexPath(1, 0));
    // The page takes the new time stamp from the status it asks for after the move.
    ASSERT_TRUE(waitFor([&] { return page()->timestamp() == moved; }));
    ASSERT_EQ(doublePlayer().timestamp, moved);
    double_.players().pushStatus(kPlayerID);
    ASSERT_TRUE(waitFor([&] { return player_->timestamp() == moved; }));
    roundTrip();
    advance(0.5);
    roundTrip();
    EXPECT_EQ(statusPages().size(), pagesBefore) << "no page of the playlist is asked for again";
    EXPECT_EQ(page()->entries().at(24).toDict().value("title").toString(), QStringLiteral("Track 4"));
    EXPECT_EQ(page()->numTracks(), 60);
    // A change made elsewhere is loaded again.
    double_.players().setPushAfterCommands(true);
    doublePlayer().playlist.removeAt(0);
    doublePlayer().timestamp += 1;
    double_.players().pushStatus(kPlayerID);
    ASSERT_TRUE(loaded(59));
    EXPECT_GT(statusPages().size(), pagesBefore);
}

TEST_F(PlaylistPage, AHandScrollHoldsTheTimersScrollOffForFifteenSeconds)
{
    ASSERT_TRUE(loaded(60));
    screen_->goToPage(QStringLiteral("Playlist"));
    settle();
    BVTableView* table = page()->tableView();
    ASSERT_EQ(page()->currentTrack(), 0);
    // The timer from now: a tick every 21 s.
    page()->suspend();
    page()->wakeup();
    advance(10);
    table->setContentOffset(Point(0, 1500));  // the user's own scroll
    settle();
    advance(11);  // the tick 11 s after the scroll
    settle();
    EXPECT_EQ(table->contentOffset().y(), 1500);
    advance(21);  // the next, 32 s after it
    advance(1);
    settle();
    EXPECT_LT(table->contentOffset().y(), 100) << "back to the playing entry";
}

namespace {

struct LongList {
    int entries;
    QStringList headers;  // of sections 1 to 4
    QStringList index;  // shown by the table
    const char* duration;
};

void PrintTo(const LongList& c, std::ostream* os) { *os << c.entries << " entries"; }

class PlaylistLengths : public PlaylistPage, public ::testing::WithParamInterface<LongList> {
protected:
    void configure(PlayerDouble::Player& p) override
    {
        List tracks;
        for (int i = 0; i < GetParam().entries; ++i) {
            Dict t = PlayerDouble::track(100 + i, QStringLiteral("Track %1").arg(i + 1));
            t.insert(QStringLiteral("duration"), 185.4);
            tracks.append(t);
        }
        p.playlist = tracks;
    }
};

}

TEST_P(PlaylistLengths, MoreThanAHundredEntriesGetSectionHeadersIndexTitlesAndDurationsClearOfTheIndex)
{
    const LongList& c = GetParam();
    ASSERT_TRUE(loaded(c.entries));
    screen_->goToPage(QStringLiteral("Playlist"));
    settle();
    BVTableView* table = page()->tableView();
    EXPECT_EQ(page()->numberOfSectionsInTableView(table), 5);
    QStringList headers;
    for (int s = 1; s <= 4; ++s)
        headers << page()->tableViewTitleForHeaderInSection(table, s);
    EXPECT_EQ(page()->tableViewTitleForHeaderInSection(table, 0), QString());
    EXPECT_EQ(headers, c.headers);
    // The index the table shows, from 101 rows on.
    TableIndexView* index = table->sectionIndexView();
    EXPECT_EQ(index ? index->titles() : QStringList(), c.index);
    TableViewCell* cell = table->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_NE(cell, nullptr);
    auto* duration = qobject_cast<Label*>(cell->viewWithTag(1));
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->text(), QString::fromLatin1(c.duration));
}

INSTANTIATE_TEST_SUITE_P(Lengths, PlaylistLengths,
                         ::testing::Values(LongList{100, {"", "", "", ""}, {}, "3:05"},
                                           LongList{101, {"25", "50", "75", "100"}, {"0", " .", " .", " .", "1"}, "3:05   "}),
                         [](const ::testing::TestParamInfo<LongList>& info) { return std::to_string(info.param.entries) + "Entries"; });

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
#include "PartyModeQueries.h"
#include "TextField.h"
#include "Toolbar.h"
#include "ZVJSONRPCRequest.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Base of the page tests and, through SaveDialog and PlaylistLengths, of the others that need a
// filled playlist. Set-up gives the double sixty tracks, and the helpers then wait for the page or
// sort out what the double received. A test calls loaded() first, because the page fills itself
// asynchronously.
class PlaylistPage : public NowPlayingTest {
protected:
    void configure(PlayerDouble::Player& p) override
    {
        List tracks;
        // Entry i gets id 100 + i and title i + 1, so the entry at index 59 is "Track 60" and the
        // one at index 3 is "Track 4". The expected titles below rest on this offset of one.
        for (int i = 0; i < 60; ++i)
            tracks.append(PlayerDouble::track(100 + i, QStringLiteral("Track %1").arg(i + 1)));
        p.playlist = tracks;
    }
    NPUIPlaylist* page() const { return screen_->playlistPage(); }
    // Both conditions are needed: the count shows which playlist was read, and isLoading() that no
    // page of it is still on its way.
    bool loaded(int n) { return waitFor([&] { return page()->entries().size() == n && !page()->isLoading(); }); }
    // Picks the page's own requests for entries out of all status commands, recognised by their
    // tag list in the fourth word. The second word of such a command is the first index asked for,
    // the third the number of entries.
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
    // Every request sent so far has reached the double and been answered.
    bool allSent() { return waitFor([] { return ZVJSONRPCRequest::heapSize() == 0; }); }
    // Toggles only when the table is not yet in the wanted mode, since the screen offers a switch
    // and not a setter. The run loop and layout then get a turn, so a test sees the finished
    // state.
    void editMode(bool on)
    {
        if (page()->tableView()->isEditing() != on)
            screen_->doToggleEdit(nullptr);
        advance(0);
        settle();
    }
};

}

TEST_F(PlaylistPage, TheWholePlaylistLoadsTwentyFiveEntriesAtATime)
{
    ASSERT_TRUE(loaded(60));
    const QList<List> pages = statusPages();
    // The reads of pages 0 to 2 below need three requests, so fewer end the test here. More are
    // accepted.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages.at(0).at(1), Value(0));
    EXPECT_EQ(pages.at(1).at(1), Value(25));
    EXPECT_EQ(pages.at(2).at(1), Value(50));
    // The last request asks just for the remainder: 60 entries less the 50 already covered leave
    // 10. The table is split the same way, into sections of 25, 25 and 10 rows.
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
    // The stamp has to move with the playlist, since the stamp and the count are all the page is
    // told about a change.
    doublePlayer().timestamp += 1;
    page()->checkPlaylistWithTimestamp(doublePlayer().timestamp, 59);
    doublePlayer().playlist.removeAt(0);
    doublePlayer().timestamp += 1;
    // No event is handled between the two checks, so the load started by the first cannot have
    // finished. If the second were ignored, the page could settle on an outdated list. Two
    // removals from the front leave 58 entries beginning with "Track 3".
    page()->checkPlaylistWithTimestamp(doublePlayer().timestamp, 58);
    ASSERT_TRUE(loaded(58));
    EXPECT_EQ(page()->entries().at(0).toDict().value("title").toString(), QStringLiteral("Track 3"));
}

TEST_F(PlaylistPage, MovingAnEntryAcrossSectionsSendsTheFlatIndexes)
{
    ASSERT_TRUE(loaded(60));
    // The target is counted with the moved row already taken out. Section 0 then holds 24 rows, so
    // the first place of section 1 is flat index 24, not 25. Both the command and the page's own
    // list must use that number.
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
    // The playing entry is itself one of the two checked ones. Both deletions lie at or before
    // index 7, so the current index must drop by two, to 5.
    page()->updateCurrentTrack(7);
    page()->doTrashItems();
    // Read without waiting: the page takes the entries out of its own list before the server has
    // answered.
    EXPECT_EQ(page()->entries().size(), 58);
    EXPECT_EQ(page()->currentTrack(), 5);
    ASSERT_TRUE(waitFor([&] { return double_.players().commands(kPlayerID, "playlist").size() >= 2; }));
    const QList<List> sent = double_.players().commands(kPlayerID, "playlist");
    // The higher index has to go first. Deleting 1 first would move the entry at 7 to 6, and the
    // second command would then hit its neighbour.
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
    // With every entry checked, the page sends a single "clear" in place of sixty deletes. That
    // command is the one party mode holds back here.
    page()->doSelectAll();
    partyMode(true);
    page()->doTrashItems();
    // Gives a command sent by mistake the time to arrive; without it the empty list below would
    // prove nothing.
    roundTrip();
    EXPECT_TRUE(double_.players().commands(kPlayerID, "playlist").isEmpty());
    EXPECT_EQ(page()->entries().size(), 60);
    partyMode(false);
    // Nothing is checked anew, so this also shows that the refused attempt left the check marks in
    // place.
    page()->doTrashItems();
    ASSERT_TRUE(waitFor([&] { return !double_.players().commands(kPlayerID, "playlist").isEmpty(); }));
    EXPECT_EQ(double_.players().commands(kPlayerID, "playlist").last(), (List{"playlist", "clear"}));
    EXPECT_TRUE(page()->entries().isEmpty());
}

TEST_F(PlaylistPage, WhilePartyModeBlocksPlayingCheckedEntriesAreDeletedButCheckingAllDoesNotClear)
{
    ASSERT_TRUE(loaded(60));
    partyMode(true);
    // These two guard the premise: playing is blocked while changes to the playlist are not. Were
    // both blocked, the deletes below would be refused too and the difference between delete and
    // clear could not be seen.
    ASSERT_TRUE(PartyModeQueries::blockPlay());
    ASSERT_FALSE(PartyModeQueries::blockPlaylist());
    screen_->goToPage(QStringLiteral("Playlist"));
    settle();
    editMode(true);
    ASSERT_TRUE(page()->tableView()->isEditing());
    page()->doSetCheckStatus(true, IndexPath(0, 1));
    page()->doSetCheckStatus(true, IndexPath(0, 7));
    page()->doTrashItems();
    EXPECT_EQ(page()->entries().size(), 58);
    ASSERT_TRUE(waitFor([&] { return commands("playlist").size() == 2; }));
    EXPECT_EQ(commands("playlist"), (QList<List>{{"playlist", "delete", 7}, {"playlist", "delete", 1}}));

    // Now all 58 remaining entries are checked, which turns the same action into a clear, and that
    // one is blocked.
    page()->doSelectAll();
    page()->doTrashItems();
    // A clear still on its way would be missed by the count, so the request queue has to run empty
    // first.
    ASSERT_TRUE(allSent());
    EXPECT_EQ(commands("playlist").size(), 2) << "no clear";
    EXPECT_EQ(page()->entries().size(), 58);
}

TEST_F(PlaylistPage, ThePlayingEntryFollowsAMove)
{
    ASSERT_TRUE(loaded(60));
    screen_->goToPage(QStringLiteral("Playlist"));
    settle();
    // The entry at 5 plays in each case. Moving 2 to 5 takes a row out ahead of it, so it slips to
    // 4; moving 8 to 5 puts one in ahead of it, so it goes to 6; moving 5 to 9 carries it along to
    // 9.
    const struct {
        int from, to, playing;
    } cases[] = {{2, 5, 4}, {8, 5, 6}, {5, 9, 9}};
    for (const auto& c : cases) {
        // Sets the starting point again, since the case before has left another index behind.
        page()->updateCurrentTrack(5);
        page()->tableViewMoveRowAtIndexPath(page()->tableView(), IndexPath(0, c.from), IndexPath(0, c.to));
        EXPECT_EQ(page()->currentTrack(), c.playing) << c.from << " to " << c.to;
        advance(0.5);
        settle();
        TableViewCell* cell = page()->tableView()->cellForRowAtIndexPath(IndexPath(0, c.playing));
        // The index alone is not enough: the row drawn at the new place must carry the mark as
        // well, so the cell's content is looked up by its tag.
        auto* row = cell ? qobject_cast<NPSmallPlaylistCellContent*>(cell->contentView()->viewWithTag(6)) : nullptr;
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->current()) << "the row marked playing, " << c.from << " to " << c.to;
    }
}

TEST_F(PlaylistPage, AReplyWithoutEntriesEmptiesTheListOnlyWhenItCountsNone)
{
    // A count of zero empties the list whether the loop is absent or empty. A count of five
    // without a loop contradicts itself: the sixty entries stay, and just the number of tracks
    // follows the reply.
    const struct {
        const char* name;
        Dict data;
        int entries, numTracks;
    } cases[] = {
        {"none counted, no loop", Dict{{"playlist_tracks", 0}}, 0, 0},
        {"none counted, empty loop", Dict{{"playlist_tracks", 0}, {"playlist_loop", List()}}, 0, 0},
        {"five counted, no loop", Dict{{"playlist_tracks", 5}}, 60, 5},
    };
    for (const auto& c : cases) {
        // Fills the list again, as the cases before may have emptied it.
        page()->populate();
        ASSERT_TRUE(loaded(60)) << c.name;
        // Hands the reply straight to the page in its envelope, since the double itself would send
        // one with entries.
        page()->popCometdTracks(Dict{{"data", c.data}});
        EXPECT_EQ(page()->entries().size(), c.entries) << c.name;
        EXPECT_EQ(page()->numTracks(), c.numTracks) << c.name;
        // Section 0 shows at most one section's worth: 25 of the 60 entries kept, or none once the
        // list is empty.
        EXPECT_EQ(page()->tableView()->numberOfRowsInSection(0), std::min(c.entries, NPUIPlaylist::kSection)) << c.name;
        if (c.entries > 0) {
            EXPECT_EQ(page()->entries().at(59).toDict().value("title").toString(), QStringLiteral("Track 60")) << c.name;
        }
    }
}

TEST_F(PlaylistPage, AnEmptiedPlaylistIsAskedForAgain)
{
    ASSERT_TRUE(loaded(60));
    // Empties the page's list at once, before the server knows. The later request is therefore the
    // only sign that the page also took in the server's side.
    page()->doTrashList();
    ASSERT_TRUE(page()->entries().isEmpty());
    // Taken before any waiting, so that a request caused by the server's status counts as new.
    const int asked = int(statusPages().size());
    ASSERT_TRUE(waitFor([&] { return player_->playlist_tracks() == 0; }));
    EXPECT_TRUE(waitFor([&] { return statusPages().size() > asked; })) << "the server's empty playlist is loaded";
    EXPECT_EQ(page()->numTracks(), 0);
}

namespace {

// A paint device that writes down every text drawn on it: what, where and in which font.
class DrawnTexts final : public QPaintDevice {
public:
    struct Text {
        QString text;
        QFont font;
        QPointF at;
    };
    explicit DrawnTexts(const QSize& size) : size_(size) {}
    // Const in QPaintDevice, yet it must return an engine that can be written to; this is why
    // engine_ is mutable.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QList<Text>& texts() const { return engine_.texts; }

protected:
    // QPainter and the font code size text by these answers. Using the primary screen's resolution
    // for both the dots per inch and the millimetres (25.4 to the inch) keeps the recorded fonts
    // comparable with those on screen.
    int metric(PaintDeviceMetric m) const override
    {
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return qRound(size_.width() * 25.4 / dpi);
        case PdmHeightMM: return qRound(size_.height() * 25.4 / dpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return qRound(dpi);
        case PdmDevicePixelRatio: return 1;
        // Qt asks for this ratio as an integer multiplied by a fixed scale, so a ratio of 1 is the
        // scale itself. A plain 1 would be read as a ratio close to zero.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Records text and drops the rest. It claims all features because QPainter emulates those an
    // engine lacks, and text could then arrive as paths instead of text items. The empty overrides
    // exist because QPaintEngine leaves them pure virtual.
    class Engine final : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // The point is the left end of the text's baseline, which lets the test compare the lines
        // that titles of different sizes stand on.
        void drawTextItem(const QPointF& p, const QTextItem& item) override { texts.append({item.text(), item.font(), p}); }
        Type type() const override { return User; }
        QList<Text> texts;
    };
    QSize size_;
    mutable Engine engine_;
};

// Our point size of a font the painter was given.
qreal pointsOf(const QFont& f) { return f.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0; }

}

TEST(PlaylistRow, ATitleShrinksFrom14To12PointsBeforeItIsCut)
{
    const Rect frame(0, 0, 259, 41);  // the row drawing in its cell
    // 259 less 45 leaves 214 for the title.
    const qreal width = frame.width() - 45;  // less the number
    const Font full = Font::boldSystemFontOfSize(14);
    QString justTooLong;
    // Stops at the first text wider than 214 at 14 points, so it is too long by less than one more
    // "Allegro ". That small excess is what a slightly smaller font can make up for.
    while (full.widthOfText(justTooLong) <= width)
        justTooLong += QStringLiteral("Allegro ");
    // The three cases are a title that fits at full size, one that fits after shrinking, and one
    // of double length. The last is over 428 wide at 14 points; 12 points takes off about a
    // seventh, far too little, so it stays at the smallest size and is cut.
    const struct {
        QString title;
        qreal smallest, largest;
        bool whole;  // drawn uncut
    } cases[] = {
        {QStringLiteral("Allegro"), 14, 14, true},
        {justTooLong, 12, 13.5, true},
        {justTooLong + justTooLong, 12, 12, false},
    };
    std::optional<qreal> baseline;
    for (const auto& c : cases) {
        NPSmallPlaylistCellContent row(frame);
        row.setDataset(Dict{{"title", c.title}, {"artist", "Karajan"}});
        DrawnTexts drawn(QSize(259, 41));
        row.render(&drawn);
        // The row draws other texts too. A cut title still begins with the same word, so this
        // finds it in each case.
        const auto title = std::find_if(drawn.texts().begin(), drawn.texts().end(),
                                        [](const DrawnTexts::Text& t) { return t.text.startsWith(QLatin1String("Allegro")); });
        ASSERT_NE(title, drawn.texts().end()) << c.title.size();
        EXPECT_TRUE(title->font.bold()) << c.title.size();
        // The hundredth allows for rounding when the size is converted between the screen's
        // resolution and points.
        EXPECT_GE(pointsOf(title->font), c.smallest - 0.01) << c.title.size();
        EXPECT_LE(pointsOf(title->font), c.largest + 0.01) << c.title.size();
        EXPECT_LE(QFontMetricsF(title->font).horizontalAdvance(title->text), width) << c.title.size();
        EXPECT_EQ(title->text == c.title, c.whole) << c.title.size();
        EXPECT_EQ(title->at.x(), 45);
        // A shrunk title stands on the line the full size would.
        if (!baseline)
            baseline = title->at.y();
        // The first case is drawn at the full 14 points and supplies the reference; the smaller
        // ones must match it exactly.
        EXPECT_EQ(title->at.y(), *baseline) << c.title.size();
    }
}

namespace {

// Adds the save dialog to the loaded page's fixture: open() brings it up the way the page does,
// and saves() shows what reached the double.
class SaveDialog : public PlaylistPage {
protected:
    NPDlgSavePlaylist* open()
    {
        page()->doSavePlaylist();
        settle();
        auto* dialog = qobject_cast<NPDlgSavePlaylist*>(screen_->presentedViewController());
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one. The caller may thus get null.
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    QList<List> saves()
    {
        QList<List> out;
        // Moves, deletes and clears are "playlist" commands as well, so the second word decides.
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
    // The proposed name comes from the server after the dialog has opened. The field's text stays
    // empty, so the placeholder is what gets saved.
    ASSERT_TRUE(waitFor([&] { return dialog->playlistName()->placeholder() == QLatin1String("Sunday"); }));
    EXPECT_TRUE(dialog->navBar()->isTranslucent());
    ui_test::savePng(window_.get(), QStringLiteral("nowplaying-save-dialog"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));
    EXPECT_EQ(saves().last(), (List{"playlist", "save", "Sunday"}));
    // The first dialog must be gone before open() runs again, or it could return the old one as
    // the presented controller.
    ASSERT_TRUE(waitFor([&] { return screen_->presentedViewController() == nullptr; }));

    dialog = open();
    dialog->playlistName()->setText(QStringLiteral("A \"quoted\" \\ name"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 2; }));
    // The name holds spaces, quotes and a backslash, and has to arrive unchanged as the single
    // third word, neither split nor still escaped.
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
    // Two requests show that the check read on: the first fifty results hold no exact match, and
    // the remaining 21 end with it. Stopping after the first would have overwritten the playlist
    // without asking.
    EXPECT_EQ(commands("playlists").size(), 2);
    // Confirming does not save by itself; the second doSave() goes through because the
    // confirmation is now set.
    dialog->selectConfirm();
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 1; }));

    dialog = open();
    // Differs from the saved "Mix" in case alone, so it counts as a free name and is saved with no
    // confirmation.
    dialog->playlistName()->setText(QStringLiteral("mix"));
    dialog->doSave();
    ASSERT_TRUE(waitFor([&] { return saves().size() == 2; }));
}

TEST_F(SaveDialog, ASaveThatCannotGoOutShowsTheFailureAndKeepsTheDialog)
{
    NPDlgSavePlaylist* dialog = open();
    // The stream goes down after the dialog is open, so it is the save that meets the lost
    // connection.
    server_->notificationStream()->disconnect(true);
    dialog->playlistName()->setText(QStringLiteral("Later"));
    dialog->doSave();
    settle();
    EXPECT_FALSE(dialog->overwriteExplanationLabel()->isHidden());
    EXPECT_TRUE(dialog->overwriteExplanationLabel()->text().startsWith(QStringLiteral("Can't save playlist.")));
    EXPECT_TRUE(dialog->spinnyOverlay()->isHidden());
    // The typed name is not lost, as the same dialog stays up with its spinner hidden and the
    // reason shown.
    EXPECT_EQ(screen_->presentedViewController(), dialog);
}

TEST_F(SaveDialog, AFailedNameCheckSavesNothingShowsTheFailureAndKeepsTheDialog)
{
    // The name check's result comes on the stream without its "data".
    const auto withoutData = [&] {
        // Results are held back so that the double's regular answer to the name check cannot get
        // in before the faulty one.
        double_.cometd().setResultTiming(CometdDouble::ResultTiming::Held);
        return [&] {
            Dict check = Dict::null();
            ASSERT_TRUE(waitFor([&] {
                // Goes through all requests and keeps the last match, the newest name check. A
                // request is a list of the player and the command's words, so the command's name
                // is the first word of the second element.
                for (const Dict& m : double_.cometd().messages(QStringLiteral("/slim/request"))) {
                    const Dict data = m.value("data").toDict();
                    if (data.value("request").toList().at(1).toList().at(0) == Value("playlists"))
                        check = m;
                }
                return !check.isNull();
            }));
            // Normal delivery is restored first, so that requests after the check are answered
            // again and allSent() can succeed.
            double_.cometd().setResultTiming(CometdDouble::ResultTiming::AfterAck);
            // Channel and id are copied from the request, since the client matches a reply to its
            // request by them; only then does the missing "data" get noticed.
            ASSERT_TRUE(double_.cometd().pushMessages(
                List{Dict{{"channel", check.value("data").toDict().value("response")}, {"id", check.value("id").toString()}}}));
        };
    };
    // The server does not know the command: the request fails, its error action runs.
    const auto refused = [&] {
        double_.cometd().setReply(QStringLiteral("playlists"), Value());
        // The refusal needs no second step after the check has gone out.
        return [] {};
    };
    const struct {
        const char* name;
        // Two stages, because the answer must be arranged before doSave() sends the check, while
        // the faulty reply can be built only from the request that was sent.
        std::function<std::function<void()>()> answer;  // arranges the answer; what to do once the check went out
    } cases[] = {{"a reply without data", withoutData}, {"the error action", refused}};
    for (const auto& c : cases) {
        QPointer<NPDlgSavePlaylist> dialog = open();
        ASSERT_NE(dialog, nullptr);
        const auto afterCheck = c.answer();
        dialog->playlistName()->setText(QStringLiteral("Mix"));
        dialog->doSave();
        afterCheck();
        // Ends on either outcome, the failure shown or the dialog no longer presented; the
        // assertions below then tell them apart.
        ASSERT_TRUE(waitFor([&] { return !dialog->overwriteExplanationLabel()->isHidden() || screen_->presentedViewController() != dialog; }))
            << c.name;
        // A save sent despite the failed check would be on its way now, so it is given the time to
        // arrive before the list is read.
        ASSERT_TRUE(allSent()) << c.name;
        EXPECT_TRUE(saves().isEmpty()) << c.name;
        ASSERT_EQ(screen_->presentedViewController(), dialog) << c.name;
        EXPECT_TRUE(dialog->overwriteExplanationLabel()->text().startsWith(QStringLiteral("Can't save playlist."))) << c.name;
        EXPECT_TRUE(dialog->confirmationButton()->isHidden()) << c.name;
        EXPECT_TRUE(dialog->spinnyOverlay()->isHidden()) << c.name;
        // The failure leaves the dialog up, and the next case needs to open one of its own.
        screen_->dismissModalViewControllerAnimated(false);
        settle();
    }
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
    // This status carries the stamp the page already holds. The wait on the player below makes
    // sure it was really received before the test claims that nothing came of it.
    double_.players().pushStatus(kPlayerID);
    ASSERT_TRUE(waitFor([&] { return player_->timestamp() == moved; }));
    roundTrip();
    // A reload may be started with a delay or be under way, so time passes between two round trips
    // before the requests are counted.
    advance(0.5);
    roundTrip();
    EXPECT_EQ(statusPages().size(), pagesBefore) << "no page of the playlist is asked for again";
    EXPECT_EQ(page()->entries().at(24).toDict().value("title").toString(), QStringLiteral("Track 4"));
    EXPECT_EQ(page()->numTracks(), 60);
    // A change made elsewhere is loaded again.
    double_.players().setPushAfterCommands(true);
    doublePlayer().playlist.removeAt(0);
    // This stamp is one past the stamp of the move and the page has not seen it, so the same kind
    // of status now does cause a load, down to 59 entries.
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
    // Suspending and waking starts the timer afresh, so its ticks fall 21 s and 42 s from here
    // whatever time the set-up took.
    page()->wakeup();
    advance(10);
    table->setContentOffset(Point(0, 1500));  // the user's own scroll
    settle();
    // Reaches the first tick at 21 s. The scroll at 10 s is 11 s old, less than the fifteen that
    // hold the timer off, so the offset stays.
    advance(11);  // the tick 11 s after the scroll
    settle();
    EXPECT_EQ(table->contentOffset().y(), 1500);
    // Reaches the tick at 42 s, when the scroll is 32 s old and no longer counts. The further
    // second leaves the scroll back time to run.
    advance(21);  // the next, 32 s after it
    advance(1);
    settle();
    EXPECT_LT(table->contentOffset().y(), 100) << "back to the playing entry";
}

namespace {

// One length of playlist and what the table should show for it. Header and index stay empty up to
// a hundred entries.
struct LongList {
    int entries;
    QStringList headers;  // of sections 1 to 4
    QStringList index;  // shown by the table
    // Ends in spaces when the index is shown, which keep the digits clear of it.
    const char* duration;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of LongList;
// otherwise a failure would print the raw bytes.
void PrintTo(const LongList& c, std::ostream* os) { *os << c.entries << " entries"; }

class PlaylistLengths : public PlaylistPage, public ::testing::WithParamInterface<LongList> {
protected:
    void configure(PlayerDouble::Player& p) override
    {
        List tracks;
        for (int i = 0; i < GetParam().entries; ++i) {
            Dict t = PlayerDouble::track(100 + i, QStringLiteral("Track %1").arg(i + 1));
            // 185.4 seconds are three minutes and 5.4 seconds, shown as "3:05" with the fraction
            // dropped.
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
    // The same for both lengths: 101 entries need a fifth section for the last one, and 100 fill
    // four sections of 25 and still report a fifth.
    EXPECT_EQ(page()->numberOfSectionsInTableView(table), 5);
    QStringList headers;
    for (int s = 1; s <= 4; ++s)
        headers << page()->tableViewTitleForHeaderInSection(table, s);
    EXPECT_EQ(page()->tableViewTitleForHeaderInSection(table, 0), QString());
    EXPECT_EQ(headers, c.headers);
    // The index the table shows, from 101 rows on.
    TableIndexView* index = table->sectionIndexView();
    // Without an index there is no view to ask, which counts as an empty list of titles.
    EXPECT_EQ(index ? index->titles() : QStringList(), c.index);
    TableViewCell* cell = table->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_NE(cell, nullptr);
    auto* duration = qobject_cast<Label*>(cell->viewWithTag(1));
    ASSERT_NE(duration, nullptr);
    EXPECT_EQ(duration->text(), QString::fromLatin1(c.duration));
}

// The two lengths stand on either side of the limit, so one entry makes the whole difference.
// Header s reads 25 times s, and the index has one title for each of the five sections. The name
// generator gives "100Entries" and "101Entries".
INSTANTIATE_TEST_SUITE_P(Lengths, PlaylistLengths,
                         ::testing::Values(LongList{100, {"", "", "", ""}, {}, "3:05"},
                                           LongList{101, {"25", "50", "75", "100"}, {"0", " .", " .", " .", "1"}, "3:05   "}),
                         [](const ::testing::TestParamInfo<LongList>& info) { return std::to_string(info.param.entries) + "Entries"; });

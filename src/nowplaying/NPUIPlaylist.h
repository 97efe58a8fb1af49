// NPUIPlaylist: page 2 of the pager, the current player's playlist: loaded
// 25 entries at a time, reloaded when the player's playlist time stamp,
// track count or identity changes, the playing entry marked and scrolled
// into view every 21 s (unless the user scrolled within 15 s), and an edit
// mode that checks, moves, deletes, clears and saves.
#pragma once

#include "ActionSheetDelegate.h"
#include "BVBaseDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Value.h"
#include "ViewController.h"
#include "ZVNowPlayingPage.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

class BVTableView;
class BarButtonItem;
class NowPlayingViewController;
// Forward declaration is not enough for the whole header: naming TableViewCell::EditingStyle below
// needs the complete class, so one of the includes has to supply its definition.
class TableViewCell;
class Toolbar;
class ZVCometdLoader;
class ZVPlayer;

// The table addresses rows by section and row while loading and track numbers use one running
// index; flatIndex() and pathOf() translate between the two. ViewController stands first among the
// bases because moc expects the QObject-derived base there.
class NPUIPlaylist : public ViewController,
                     public ZVNowPlayingPage,
                     public TableViewDataSource,
                     public TableViewDelegate,
                     public BVDirectPlay,
                     public ActionSheetDelegate {
    Q_OBJECT
public:
    // Both the load size and the table's section size, so entries 0 to 24 form section 0 and 25 to
    // 49 section 1. It is also the divisor in pathOf() and must stay above zero.
    static constexpr int kSection = 25;
    static constexpr qreal kRowHeight = 41;
    static constexpr double kScrollInterval = 21;
    // Shorter than kScrollInterval, so one early scroll does not hold back the next tick: a scroll
    // 5 s after a tick is 16 s old at the next one and no longer counts, while one at 10 s is 11 s
    // old and does.
    static constexpr double kUserScrollGrace = 15;

    explicit NPUIPlaylist(NowPlayingViewController* nowPlaying, QObject* parent = nullptr);
    // Defined out of line because requestor_ holds a type that is only declared here; unique_ptr
    // needs the complete ZVCometdLoader where it is destroyed.
    ~NPUIPlaylist() override;

    // --- The page -----------------------------------------------------------------------
    QString pageName() const override { return QStringLiteral("Playlist"); }
    QString pageTitle() const override;
    // Not while party mode blocks playlist editing.
    bool hasToggleEdit() const override;
    void doToggleEdit(QObject* sender) override;
    QString getEditLabel() const override;

    // --- What Now Playing forwards ----------------------------------------------------
    void checkPlaylistWithTimestamp(double timestamp, int tracks);
    void updateCurrentTrack(int index);
    void popCurrentTrack(const Value& item);
    void scrollHome();
    void scrollHomeAnimated(bool animated, bool enforce);
    void trashList();
    void suspend();
    void wakeup();

    // --- State ------------------------------------------------------------------------------
    const List& entries() const { return theList_; }
    // Stored apart from theList_, so check the size of entries() itself before indexing into it.
    int numTracks() const { return numTracks_; }
    int currentTrack() const { return currentTrack_; }
    double timestamp() const { return timestamp_; }
    BVTableView* tableView() const { return tableView_; }
    Toolbar* toolBar() const { return toolBar_; }
    bool isLoading() const;

    // --- Loading and merging --------------------------------------------------------
    void populate();
    // Static, so the command cannot depend on the list, player or time stamp of a particular page.
    static Dict cmdLoadDict();
    void popCometdTracks(const Dict& reply);
    void popTracks(const Dict& data);

    // --- Editing --------------------------------------------------------------------------
    void setEditing(bool editing, bool animated = false) override;
    void doSetCheckStatus(bool checked, const IndexPath& path);
    bool getCheckStatusForIndexPath(const IndexPath& path) const;
    void doSetGlobalCheckStatus(bool checked);
    void doSelectAll() { doSetGlobalCheckStatus(true); }
    void doUnSelectAll() { doSetGlobalCheckStatus(false); }
    bool allChecked() const;
    void doTrashItems();
    void doTrashList();
    void doSavePlaylist();
    void cleanupChange(const Dict& reply);
    void finishCleanup(const Dict& reply);
    void errorCleanup();

    // --- Table ----------------------------------------------------------------------------
    int numberOfSectionsInTableView(TableView*) override;
    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    QString tableViewTitleForHeaderInSection(TableView*, int section) override;
    QStringList sectionIndexTitlesForTableView(TableView*) override;
    TableViewCell* tableViewCellForRowAtIndexPath(TableView*, const IndexPath& path) override;
    // Every row may move, also across a section border: row 24 of section 0 to row 0 of section 1
    // is flat index 24 to 25.
    bool tableViewCanMoveRowAtIndexPath(TableView*, const IndexPath&) override { return true; }
    void tableViewMoveRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& to) override;
    IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        // No row gets a delete or insert style, even in edit mode.
        return TableViewCell::EditingStyle::None;
    }
    void scrollViewDidScroll(ScrollView*) override;
    void directPlayWithIndexPath(const IndexPath& path) override;
    void actionSheetClickedButtonAtIndex(ActionSheet*, int buttonIndex) override;
    void configureCell(TableViewCell* cell, const IndexPath& path);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Round-trips with pathOf() only for rows 0 to 24: section 0, row 25 gives 25, which pathOf()
    // turns into section 1, row 0.
    static int flatIndex(const IndexPath& path) { return path.section() * kSection + path.row(); }
    // Index 53 becomes section 2, row 3. Division truncates toward zero, so -1 would give section
    // 0, row -1; rule out negative indexes first.
    static IndexPath pathOf(int index) { return IndexPath(index / kSection, index % kSection); }

private:
    void startTimer();
    void reloadSoon(double seconds);
    void finalizeEditingTransition(bool editing);
    void configureVisibleCell(int index);
    // QHash::value() yields 0 for a section without an entry and does not insert one.
    int pending(int section) const { return pendingSections_.value(section); }
    ZVPlayer* player() const;

    // Has no default initialiser, so the constructor must set it.
    NowPlayingViewController* nowPlaying_;
    List theList_;
    double timestamp_ = 0;
    int numTracks_ = 0;
    // The starting 0 is also the index of the first entry, so it cannot by itself tell that
    // nothing is loaded.
    int currentTrack_ = 0;
    bool editingList_ = false;
    BVTableView* tableView_ = nullptr;
    Toolbar* toolBar_ = nullptr;
    // The list holds plain pointers; clearing or destroying it does not delete the items.
    QList<BarButtonItem*> toolItems_;
    // Owned here: assigning a new loader destroys the previous one.
    std::unique_ptr<ZVCometdLoader> requestor_;
    // Empty means no scroll time is held, which stays distinct from a time of 0.
    std::optional<double> lastscroll_;
    // Becomes null when the player is destroyed, so a new player at the same address is not
    // mistaken for the old one.
    QPointer<ZVPlayer> lastChecked_;
    QHash<int, int> pendingSections_;
    int pendingAll_ = 0;
};

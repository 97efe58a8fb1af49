/*
 * Shows the current player's playlist in sections of kSection rows and lets the user jump to
 * tracks and move, check, delete or save them. theList_ holds a Dict for each loaded position;
 * populate() fetches it page by page, popTracks() merges the pages, and
 * checkPlaylistWithTimestamp() decides when a load is due. A move or deletion changes theList_ at
 * once while the player is told, and reloads wait on the player's inhibit until cleanupChange()
 * and finishCleanup() have taken the new timestamp. Scrolling home, late reloads and the second
 * half of an edit mode change run through the Scheduler.
 */
#include "NPUIPlaylist.h"

#include "ActionSheet.h"
#include "Animation.h"
#include "AppDelegate.h"
#include "NPText.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NPDlgSavePlaylist.h"
#include "NPSmallPlaylistCellContent.h"
#include "NotificationCenter.h"
#include "NowPlayingViewController.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "TableViewCell.h"
#include "Toolbar.h"
#include "ZVCometdLoader.h"
#include "ZVPlayer.h"

#include <algorithm>
#include <climits>

namespace {
const QString kReuse = QStringLiteral("PlaylistCell");
const QString kSelected = QStringLiteral("ZVPL_selected");
const QString kTimer = QStringLiteral("scrollHome");
const QString kReload = QStringLiteral("reload");
// configureCell() finds the parts of a reused cell by these tags, so they must differ from each
// other within a cell.
constexpr int kTagContent = 6;
constexpr int kTagDuration = 1;
constexpr int kTagCheck = 3;


double now() { return Scheduler::instance().now(); }

Image checkedImage() { return Image::named(QStringLiteral("redChecked.png")); }
Image uncheckedImage() { return Image::named(QStringLiteral("unchecked.png")); }
}

NPUIPlaylist::NPUIPlaylist(NowPlayingViewController* nowPlaying, QObject* parent) : ViewController(parent), nowPlaying_(nowPlaying)
{
    theList_.reserve(100);
    startTimer();
}

// The scheduled jobs capture this page's bare pointer, so none may outlive it.
NPUIPlaylist::~NPUIPlaylist() { Scheduler::instance().cancelAll(this); }

QString NPUIPlaylist::pageTitle() const { return npText("CURRENT_PLAYLIST", "Current Playlist"); }

ZVPlayer* NPUIPlaylist::player() const { return ZVPlayer::currentPlayer(); }

bool NPUIPlaylist::isLoading() const { return requestor_ && requestor_->busy(); }

// --- The view ------------------------------------------------------------------------------------

void NPUIPlaylist::loadView()
{
    auto* root = new View(Rect(0, 0, 320, 416));
    root->setAutoresizesSubviews(true);
    tableView_ = new BVTableView(root->bounds(), TableView::Style::Plain);
    tableView_->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setBackgroundColor(Color::rgb255(23, 59, 102, 0.6));
    tableView_->setSeparatorColor(Color::rgb255(29, 74, 128));
    tableView_->setCanCancelContentTouches(false);
    tableView_->setDelaysContentTouches(true);
    tableView_->setAllowsSelectionDuringEditing(true);
    // The index shows from 101 rows on. The section titles and the spacing of the duration text
    // test size() > 100, which is the same limit, so these belong together.
    tableView_->setSectionIndexMinimumDisplayRowCount(101);
    EdgeInsets inset = tableView_->contentInset();
    inset.bottom += 96;
    tableView_->setContentInset(inset);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    root->addSubview(tableView_);

    toolBar_ = new Toolbar(Rect(0, 358, 320, 44));
    toolBar_->setTintColor(Color::rgb255(23, 59, 102));
    toolBar_->setTranslucent(true);
    // Invisible until finalizeEditingTransition() fades it in for edit mode.
    toolBar_->setAlpha(0);
    auto* selectAll = new BarButtonItem(Image::named(QStringLiteral("checkBar.png")), BarButtonItem::Style::Plain, Action(this, &NPUIPlaylist::doSelectAll), this);
    selectAll->setAccessibilityLabel(QStringLiteral("Select all"));
    auto* space = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace, Action(), this);
    space->setWidth(2);
    auto* unselectAll = new BarButtonItem(Image::named(QStringLiteral("unCheckBar.png")), BarButtonItem::Style::Plain, Action(this, &NPUIPlaylist::doUnSelectAll), this);
    unselectAll->setAccessibilityLabel(QStringLiteral("Unselect all"));
    auto* save = new BarButtonItem(Image::named(QStringLiteral("transfer.png")), BarButtonItem::Style::Plain, Action(this, &NPUIPlaylist::doSavePlaylist), this);
    save->setAccessibilityLabel(npText("SAVE_PLAYLIST", "Save Playlist"));
    auto* trash = new BarButtonItem(BarButtonItem::SystemItem::Trash, Action(this, &NPUIPlaylist::doTrashItems), this);
    // viewWillAppear() picks buttons by their position in this list: 0 is select all and 2 is
    // save. A new order here needs a change there.
    toolItems_ = {selectAll, unselectAll, save, trash};
    toolBar_->setItems({selectAll, space, unselectAll, new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace, Action(), this), save,
                        new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace, Action(), this), trash});
    root->addSubview(toolBar_);
    setView(root);
}

void NPUIPlaylist::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Called only for its effect: the view has to be loaded before toolItems_ is read by position
    // below.
    view();
    const bool blocked = PartyModeQueries::blockPlaylist() || PartyModeQueries::blockPlay();
    const ZVServer* server = ZVServer::currentServer();
    toolItems_.at(0)->setEnabled(!blocked);
    // Saving needs more than select all does: the current server must not be SqueezeNetwork
    // either. No server at all does not block it.
    toolItems_.at(2)->setEnabled(!blocked && !(server && server->isSqueezeNetwork()));
    // Enforced, so the page opens at the current track even right after the user has scrolled.
    scrollHomeAnimated(false, true);
}

void NPUIPlaylist::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Leaving edit mode here also gives back the main controls, which finalizeEditingTransition()
    // turned off on the Now Playing screen.
    if (editingList_)
        setEditing(false, true);
}

// --- Loading ------------------------------------------------------------------------------------------

Dict NPUIPlaylist::cmdLoadDict() { return Dict{{"cmd", List{"status"}}, {"params", Dict{{"tags", "uBjJKlaxdN"}}}}; }

void NPUIPlaylist::populate()
{
    // The loader is set up once and then started again for each load; every reply goes through
    // popCometdTracks() to popTracks().
    if (!requestor_) {
        requestor_ = std::make_unique<ZVCometdLoader>(ZVServer::currentServer(), player());
        requestor_->setJiveCommand(cmdLoadDict());
        requestor_->setStartIncrement(kSection, kSection);
        requestor_->setCountKey(QStringLiteral("playlist_tracks"), QStringLiteral("playlist_loop"));
        requestor_->setTarget(this, [this](const Dict& reply, ZVPlayer*) { popCometdTracks(reply); }, ErrorAction());
    }
    // A change while a load runs starts it over, so no change is missed.
    requestor_->startLoading();
}

void NPUIPlaylist::popCometdTracks(const Dict& reply)
{
    const Dict data = reply.value(QStringLiteral("data")).toDict();
    if (!data.isNull())
        popTracks(data);
}

void NPUIPlaylist::popTracks(const Dict& data)
{
    // Replies may come for any part of the playlist. A page replaces the entries at its own
    // positions, the list is cut to the total, and the rest stays until its own page arrives. An
    // empty page changes the entries only if the total is 0 too.
    const int total = std::max<int>(0, int(intForKey(data, QStringLiteral("playlist_tracks"))));
    const List page = data.value(QStringLiteral("playlist_loop")).toList();
    if (!page.isNull() && !page.isEmpty()) {
        const Dict firstEntry = page.at(0).toDict();
        const int first = int(intForKey(firstEntry, QStringLiteral("playlist index")));
        // Only the page with the start of the playlist sets the timestamp; later pages of the same
        // load leave it alone.
        if (first == 0)
            timestamp_ = data.value(QStringLiteral("playlist_timestamp")).toDouble();
        // Entries past the new end go before the page is merged: with 120 held and a total of 100,
        // the last 20 are dropped.
        while (theList_.size() > total)
            theList_.removeAt(theList_.size() - 1);
        // A page that starts at or past the end is appended. An entry that is no Dict becomes an
        // empty one, so that the entries after it keep their positions.
        if (first >= theList_.size() || first < 0) {
            for (const Value& v : page)
                theList_.append(v.toDict().isNull() ? Value(Dict()) : v);
        } else {
            // No more is removed than is there. With 120 entries and a page of 50 starting at 100,
            // the last 20 are removed and 50 put in, which makes 150.
            const int replaced = std::min(int(theList_.size()) - first, int(page.size()));
            for (int i = 0; i < replaced; ++i)
                theList_.removeAt(first);
            for (int i = 0; i < page.size(); ++i)
                theList_.insert(first + i, page.at(i).toDict().isNull() ? Value(Dict()) : page.at(i));
        }
        // Done after the merge, because updateCurrentTrack() refreshes cells and scrolls only for
        // an index already in theList_.
        updateCurrentTrack(int(intForKey(data, QStringLiteral("playlist_cur_index"))));
    } else if (total == 0) {
        theList_.clear();
    }
    numTracks_ = total;
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoPlaylistChanged"), this);
    if (tableView_)
        tableView_->reloadData();
}

void NPUIPlaylist::checkPlaylistWithTimestamp(double timestamp, int tracks)
{
    ZVPlayer* p = player();
    // Nothing is loaded while the known timestamp is at least as new, the count is the same and
    // the player is the one checked last. The count has to be compared too, as local edits change
    // numTracks_ ahead of the server.
    if (timestamp_ >= timestamp && numTracks_ == tracks && p == lastChecked_)
        return;
    lastChecked_ = p;
    // While one of the page's own edits is under way the player is inhibited and no load starts.
    // numTracks_ is not taken yet, so a changed count is still noticed by the next check.
    if (p && p->checkInhibit())
        return;
    numTracks_ = tracks;
    if (p)
        p->resetInhibit(true);
    populate();
}

void NPUIPlaylist::popCurrentTrack(const Value& item)
{
    const Dict d = item.toDict();
    if (d.isNull())
        return;
    const int64_t i = intForKey(d, QStringLiteral("playlist index"));
    // A known position gets the new values added to its entry. Any other index, negative or past
    // the end, puts a copy of the item at the end of the list.
    if (i >= 0 && i < theList_.size())
        theList_.at(int(i)).toDict().addEntries(d);
    else
        theList_.append(d.deepCopy());
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoPlaylistChanged"), this);
    if (tableView_)
        tableView_->reloadData();
}

void NPUIPlaylist::updateCurrentTrack(int index)
{
    // An unchanged index ends here, so the page timer alone brings the table back to the track in
    // that case.
    if (index == currentTrack_)
        return;
    const int old = currentTrack_;
    currentTrack_ = index;
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoPlaylistTrackChange"), this);
    // The new index is kept and announced even when it lies outside the list, as it may while
    // pages are still loading. Only the cells and the scrolling need an entry to exist.
    if (index < 0 || index >= theList_.size())
        return;
    // Both rows are drawn again: the old one loses its mark as the current track, the new one gets
    // it.
    configureVisibleCell(old);
    configureVisibleCell(index);
    scrollHome();
}

// --- Scrolling ------------------------------------------------------------------------------------------

void NPUIPlaylist::startTimer()
{
    // The check keeps a second timer from being started when wakeup() is called without a
    // suspend() before it.
    if (!Scheduler::instance().isPending(this, kTimer))
        Scheduler::instance().every(this, kTimer, kScrollInterval, [this] { scrollHome(); });
}

void NPUIPlaylist::suspend() { Scheduler::instance().cancel(this, kTimer); }

void NPUIPlaylist::wakeup() { startTimer(); }

void NPUIPlaylist::scrollHome() { scrollHomeAnimated(true, false); }

void NPUIPlaylist::scrollHomeAnimated(bool animated, bool enforce)
{
    if (!tableView_)
        return;
    // For kUserScrollGrace after the last scroll the table is left where it is, so that the timer
    // does not pull it away from the user. enforce skips this wait.
    if (!enforce && lastscroll_ && now() - *lastscroll_ < kUserScrollGrace)
        return;
    const IndexPath path = pathOf(std::max(0, currentTrack_));
    // The table may lag behind theList_ or have rows held back by a deletion, so the path is
    // checked against the table's own counts before scrolling.
    if (currentTrack_ < 0 || path.section() >= tableView_->numberOfSections() || path.row() >= tableView_->numberOfRowsInSection(path.section()))
        return;
    tableView_->scrollToRowAtIndexPath(path, TableView::ScrollPosition::Middle, animated);
}

void NPUIPlaylist::scrollViewDidScroll(ScrollView*) { lastscroll_ = now(); }

// --- Sections and cells ----------------------------------------------------------------------------------

int NPUIPlaylist::numberOfSectionsInTableView(TableView*) { return (int(theList_.size()) + pendingAll_) / kSection + 1; }

int NPUIPlaylist::tableViewNumberOfRowsInSection(TableView*, int s)
{
    // While a deletion is shown, the removed rows are counted back in and then taken off section
    // by section, so each section shrinks by exactly its own deleted rows. Were kSection 50,
    // deleting 3 rows of the first and 1 of the second section from 120 would leave 116 entries
    // and sections of 47, 49 and 20. Otherwise all but the last section are full, and the last has
    // the remainder, possibly 0.
    const int total = int(theList_.size()) + pendingAll_;
    const int rows = s < total / kSection ? kSection : total % kSection;
    return std::max(0, rows - pending(s));
}

QString NPUIPlaylist::tableViewTitleForHeaderInSection(TableView*, int s)
{
    if (theList_.size() > 100 && s > 0)
        return QString::number(s * kSection);
    return QString();
}

QStringList NPUIPlaylist::sectionIndexTitlesForTableView(TableView*)
{
    QStringList titles;
    for (int k = 0; k < theList_.size(); k += kSection)
        titles << (k % 100 == 0 ? QString::number(k / 100) : QStringLiteral(" ."));
    return titles;
}

TableViewCell* NPUIPlaylist::tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    TableViewCell* cell = table->dequeueReusableCellWithIdentifier(kReuse);
    if (!cell) {
        cell = new TableViewCell(TableViewCell::Style::Default, kReuse);
        auto* background = new View();
        background->setBackgroundColor(Color::rgb255(23, 59, 102, 0.8));
        cell->setBackgroundView(background);
        cell->setShowsReorderControl(true);
        auto* content = new NPSmallPlaylistCellContent(Rect(0, 0, 259, kRowHeight));
        content->setTag(kTagContent);
        content->setAutoresizingMask(View::FlexibleRightMargin);
        cell->contentView()->addSubview(content);
        auto* duration = new Label(Rect(260, 8.5, 50, 24));
        duration->setTag(kTagDuration);
        duration->setFont(Font::boldSystemFontOfSize(14));
        duration->setAdjustsFontSizeToFitWidth(true);
        duration->setTextAlignment(Label::TextAlignment::Right);
        duration->setTextColor(QColor(255, 255, 255));
        duration->setHighlightedTextColor(QColor(255, 255, 255));
        duration->setBackgroundColor(Color::clear());
        cell->contentView()->addSubview(duration);
        const Image unchecked = uncheckedImage();
        auto* check = new ImageView(unchecked);
        check->setTag(kTagCheck);
        check->setFrame(Rect(-30, (kRowHeight - unchecked.size().height()) / 2 + 1, unchecked.size().width(), unchecked.size().height()));
        check->setAlpha(table->isEditing() ? 1 : 0);
        cell->contentView()->addSubview(check);
    }
    // New and reused cells both pass through here, so whatever depends on the row or on edit mode
    // belongs in configureCell(), not in the building above.
    configureCell(cell, path);
    return cell;
}

void NPUIPlaylist::configureCell(TableViewCell* cell, const IndexPath& path)
{
    // configureVisibleCell() passes on what the table returns for a row, and there may be no cell
    // for it.
    if (!cell)
        return;
    const int i = flatIndex(path);
    // A row without an entry gets a null Dict: it shows no texts, a duration of 0:00 and no check.
    const Dict entry = i >= 0 && i < theList_.size() ? theList_.at(i).toDict() : Dict::null();
    if (auto* content = qobject_cast<NPSmallPlaylistCellContent*>(cell->viewWithTag(kTagContent))) {
        content->setDataset(entry);
        content->setRow(i);
        content->setCurrent(i == currentTrack_);
        content->setNeedsDisplay();
    }
    const int seconds = int(intForKey(entry, QStringLiteral("duration")));
    // In lists long enough for the section index the text ends in blanks, which keeps the
    // right-aligned digits clear of it. A duration of 245 seconds reads "4:05", and a negative one
    // counts as 0.
    const QString format = theList_.size() > 100 ? QStringLiteral("%1:%2   ") : QStringLiteral("%1:%2");
    const QString durationText = format.arg(std::max(0, seconds) / 60).arg(std::max(0, seconds) % 60, 2, 10, QLatin1Char('0'));
    if (auto* duration = qobject_cast<Label*>(cell->viewWithTag(kTagDuration))) {
        duration->setText(durationText);
        duration->setAlpha(editingList_ ? 0 : 1);
    }
    cell->setAccessibilityHint(editingList_ ? QStringLiteral("Double tap to select or unselect") : QString());
    const bool checked = entry.value(kSelected).toBool();
    if (auto* check = qobject_cast<ImageView*>(cell->viewWithTag(kTagCheck))) {
        check->setAlpha(editingList_ ? 1 : 0);
        check->setImage(checked ? checkedImage() : uncheckedImage());
        check->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
    }
    cell->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
    cell->setSelected(checked && editingList_);
    // The row number is spoken from 1. The last five texts go in through a single arg() call, so a
    // "%1" inside a title is not taken for a place to fill.
    cell->setAccessibilityLabel(QStringLiteral("%1. %2. %3. %4 %5 %6. %7")
                                    .arg(i == currentTrack_ ? npText("NOW_PLAYING", "Now Playing") : QString())
                                    .arg(i + 1)
                                    .arg(stringForKey(entry, QStringLiteral("title")), stringForKey(entry, QStringLiteral("artist")),
                                         npText("FROM", "from"), stringForKey(entry, QStringLiteral("album")), durationText));
}

void NPUIPlaylist::configureVisibleCell(int index)
{
    if (!tableView_ || index < 0)
        return;
    configureCell(tableView_->cellForRowAtIndexPath(pathOf(index)), pathOf(index));
}

// --- Rows -------------------------------------------------------------------------------------------------

IndexPath NPUIPlaylist::tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path)
{
    // In edit mode a tap only turns the check over. The empty path refuses the selection, so the
    // tap does not also jump to the track.
    if (editingList_) {
        doSetCheckStatus(!getCheckStatusForIndexPath(path), path);
        return IndexPath();
    }
    return path;
}

void NPUIPlaylist::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, true);
    const int i = flatIndex(path);
    // The row is marked as current before the player has answered, so the table follows the tap at
    // once.
    updateCurrentTrack(i);
    if (ZVPlayer* p = player())
        p->gotoTrack(i, nowPlaying_, MessageAction(), ErrorAction());
}

void NPUIPlaylist::directPlayWithIndexPath(const IndexPath& path)
{
    // The row stays highlighted for a second. The table is looked up when the job runs, not when
    // it is set.
    Scheduler::instance().after(this, QStringLiteral("deselect"), 1.0, [this, path] {
        if (tableView_)
            tableView_->deselectRowAtIndexPath(path, true);
    });
    const int i = flatIndex(path);
    // Opens the track's context menu on the Now Playing screen; nothing is played here, whatever
    // the name says. An index past the end passes a null Dict.
    if (nowPlaying_)
        nowPlaying_->contextMenu4Track(i < theList_.size() ? theList_.at(i).toDict() : Dict::null(), i);
}

// --- Edit mode ----------------------------------------------------------------------------------------------

bool NPUIPlaylist::hasToggleEdit() const { return !PartyModeQueries::blockPlaylist(); }

void NPUIPlaylist::doToggleEdit(QObject*) { setEditing(!editingList_, true); }

QString NPUIPlaylist::getEditLabel() const
{
    return editingList_ ? npText("DONE_EDITING", "Done Editing") : npText("EDIT_PLAYLIST", "Edit Playlist");
}

void NPUIPlaylist::setEditing(bool editing, bool animated)
{
    ViewController::setEditing(editing, animated);
    // Without a table, or when the state is already the wanted one, nothing changes and no second
    // transition is scheduled.
    if (!tableView_ || editingList_ == editing)
        return;
    editingList_ = editing;
    if (editing) {
        // Each edit session starts with nothing checked, and the section index is hidden by a
        // limit no list reaches.
        doSetGlobalCheckStatus(false);
        tableView_->setSectionIndexMinimumDisplayRowCount(INT_MAX);
        tableView_->reloadData();
    }
    // The visible change waits for the next pass, after the reload above, because
    // finalizeEditingTransition() animates the cells then on screen.
    Scheduler::instance().nextPass(this, [this, editing] { finalizeEditingTransition(editing); });
}

void NPUIPlaylist::finalizeEditingTransition(bool editing)
{
    // The table's own state decides whether there is anything to do. That keeps the inset below in
    // balance: 96 goes down to 58 on entering and back to 96 on leaving, never twice in one
    // direction.
    if (!tableView_ || tableView_->isEditing() == editing)
        return;
    EdgeInsets inset = tableView_->contentInset();
    inset.bottom += editing ? -38 : 38;
    tableView_->setContentInset(inset);
    Animation::begin(QStringLiteral("toolBar"));
    if (nowPlaying_)
        nowPlaying_->enableMainControls(!editing);
    toolBar_->setAlpha(editing ? 1 : 0);
    if (BarButtonItem* edit = nowPlaying_ ? nowPlaying_->editButton() : nullptr) {
        edit->setStyle(editing ? BarButtonItem::Style::Done : BarButtonItem::Style::Bordered);
        edit->setTitle(editing ? npText("DONE", "Done") : npText("EDIT", "Edit"));
        edit->setAccessibilityLabel(getEditLabel());
    }
    tableView_->setEditing(editing, true);
    tableView_->beginUpdates();
    // The visible cells are filled again inside the animation, so that check marks and durations
    // fade over into each other along with the tool bar.
    for (TableViewCell* cell : tableView_->visibleCells())
        configureCell(cell, tableView_->indexPathForCell(cell));
    tableView_->endUpdates();
    Animation::commit();
    if (!editing) {
        // The index comes back with its usual limit, and the reload that lets it show is put off
        // until the animation has had time to run.
        tableView_->setSectionIndexMinimumDisplayRowCount(101);
        reloadSoon(0.3);
    }
}

void NPUIPlaylist::reloadSoon(double seconds)
{
    // A waiting reload is replaced, so several calls in a row end in one reload, timed from the
    // last call.
    Scheduler::instance().cancel(this, kReload);
    Scheduler::instance().after(this, kReload, seconds, [this] {
        if (tableView_)
            tableView_->reloadData();
    });
}

void NPUIPlaylist::doSetCheckStatus(bool checked, const IndexPath& path)
{
    const int i = flatIndex(path);
    if (i < 0 || i >= theList_.size())
        return;
    Dict entry = theList_.at(i).toDict();
    // Unchecking removes the key instead of storing false; allChecked() relies on this, as it only
    // asks whether the key is there.
    if (checked)
        entry.insert(kSelected, true);
    else
        entry.remove(kSelected);
    configureVisibleCell(i);
}

bool NPUIPlaylist::getCheckStatusForIndexPath(const IndexPath& path) const
{
    const int i = flatIndex(path);
    return i >= 0 && i < theList_.size() && theList_.at(i).toDict().value(kSelected).toBool();
}

void NPUIPlaylist::doSetGlobalCheckStatus(bool checked)
{
    for (const Value& v : theList_) {
        Dict entry = v.toDict();
        if (checked)
            entry.insert(kSelected, true);
        else
            entry.remove(kSelected);
    }
    // The reload comes on the next pass, so a caller can finish its own changes to the table
    // first.
    Scheduler::instance().nextPass(this, [this] {
        if (tableView_)
            tableView_->reloadData();
    });
}

bool NPUIPlaylist::allChecked() const
{
    // True for an empty list as well, so doTrashItems() then takes the way that clears everything.
    return std::all_of(theList_.begin(), theList_.end(), [](const Value& v) { return v.toDict().contains(kSelected); });
}

// --- Moving, deleting, clearing ---------------------------------------------------------------------------------

void NPUIPlaylist::tableViewMoveRowAtIndexPath(TableView*, const IndexPath& fromPath, const IndexPath& toPath)
{
    const int from = flatIndex(fromPath);
    // The target is the position in the list once the moved entry is out. When the row came from
    // an earlier section, that section is one row short in the table, so all later rows count one
    // too many: row 0 of section 1 means kSection - 1. Within a section, or moving to an earlier
    // one, nothing is taken off.
    const int to = toPath.section() * kSection + toPath.row() - (fromPath.section() < toPath.section() ? 1 : 0);
    // Moving the last row of a section to the top of the next leaves the order as it was, yet the
    // table now has one section too short and one too long. The reload evens them out; the player
    // is not told.
    if (from == to) {
        if (fromPath.section() != toPath.section())
            Scheduler::instance().nextPass(this, [this] {
                if (tableView_)
                    tableView_->reloadData();
            });
        return;
    }
    ZVPlayer* p = player();
    if (p) {
        // Set before the command goes out, so that a status arriving in between does not load the
        // list again over the move. finishCleanup() or errorCleanup() lifts it.
        p->addInhibit(false);
        // The answer may come after the page is gone, so the callbacks hold a weak pointer and do
        // nothing then.
        QPointer<NPUIPlaylist> self = this;
        p->moveTrack(from, to, this, MessageAction{QStringLiteral("cleanupChange"), [self](const Dict& r) {
                                                       if (self)
                                                           self->cleanupChange(r);
                                                   }},
                     [self](const QString&, QObject*) {
                         if (self)
                             self->errorCleanup();
                     });
    }
    if (from >= 0 && to >= 0 && from < theList_.size() && to < theList_.size()) {
        const Value moved = theList_.at(from);
        // Taking out first and then putting in at the target matches how the target was counted:
        // moving 0 to 2 in a, b, c, d gives b, c, a, d.
        theList_.removeAt(from);
        theList_.insert(to, moved);
    }
    // The current track keeps its entry while others move past it. With track 4 current, a move
    // from 2 to 6 makes it 3 and a move from 6 to 2 makes it 5. If the current entry itself moves,
    // updateCurrentTrack() also announces the new index and scrolls to it.
    if (from < currentTrack_ && currentTrack_ <= to)
        currentTrack_ -= 1;
    else if (to <= currentTrack_ && currentTrack_ < from)
        currentTrack_ += 1;
    else if (currentTrack_ == from)
        updateCurrentTrack(to);
    // The table still has sections of uneven length and old row numbers in its cells until this
    // reload.
    reloadSoon(0.5);
}

void NPUIPlaylist::doTrashItems()
{
    if (PartyModeQueries::blockPlaylist())
        return;
    // Deleting every track is handled as clearing the playlist, which has a command of its own and
    // falls under another party mode rule.
    if (allChecked()) {
        // Everything checked clears at once, and clearing is what blocking play forbids.
        if (!PartyModeQueries::blockPlay())
            doTrashList();
        return;
    }
    pendingSections_.clear();
    QList<int> indexes;
    QList<IndexPath> paths;
    int beforeCurrent = 0;
    // One pass in ascending order collects everything the steps below need: the list indexes for
    // the player, the paths for the table and the number of rows each section loses.
    for (int i = 0; i < theList_.size(); ++i) {
        if (!theList_.at(i).toDict().value(kSelected).toBool())
            continue;
        indexes << i;
        pendingSections_[i / kSection] += 1;
        paths << pathOf(i);
        if (i <= currentTrack_)
            ++beforeCurrent;
    }
    // Has to be set before the rows are deleted, because the row counts add it back while the
    // table updates.
    pendingAll_ = int(indexes.size());
    if (indexes.isEmpty())
        return;
    if (ZVPlayer* p = player()) {
        // As in a move, the inhibit comes before the command, so the list is not loaded again
        // while the player is still deleting.
        p->addInhibit(true);
        QPointer<NPUIPlaylist> self = this;
        p->deleteTracks(indexes, this, MessageAction{QStringLiteral("cleanupChange"), [self](const Dict& r) {
                                                         if (self)
                                                             self->cleanupChange(r);
                                                     }},
                        [self](const QString&, QObject*) {
                            if (self)
                                self->errorCleanup();
                        });
    }
    // Taken out from the back, so the indexes still to come stay right: for 2 and 5, entry 5 goes
    // first and 2 is still in its place.
    for (int k = int(indexes.size()) - 1; k >= 0; --k)
        theList_.removeAt(indexes.at(k));
    if (tableView_)
        tableView_->deleteRowsAtIndexPaths(paths, TableView::RowAnimation::Fade);
    // Kept in step with the deletion, so that the count the server reports afterwards does not
    // look like a change and start a load.
    numTracks_ = std::max(0, numTracks_ - int(indexes.size()));
    // Moves up by the deleted rows counted up to it: with track 5 current and rows 1 and 3
    // deleted, it becomes 3.
    currentTrack_ = std::max(0, currentTrack_ - beforeCurrent);
    // The counts are held back only as long as the table works on the deletion. From the next pass
    // on, the length of theList_ alone gives the sections.
    Scheduler::instance().nextPass(this, [this] {
        pendingSections_.clear();
        pendingAll_ = 0;
    });
    // Rows of later sections move up to fill the earlier ones; the table learns of this through
    // the reload, once the fading has had time to run.
    reloadSoon(0.5);
}

void NPUIPlaylist::trashList()
{
    if (PartyModeQueries::blockPlay())
        return;
    // Only asks; the clearing is done by doTrashList() when the sheet reports its button.
    auto* sheet = new ActionSheet(fillTemplate(QStringLiteral("%@?"), {npText("CLEAR_PLAYLIST", "Clear Playlist")}), this,
                                  npText("CANCEL", "Cancel"), npText("CLEAR", "Clear"));
    sheet->showInView(nowPlaying_ ? nowPlaying_->view() : view());
}

void NPUIPlaylist::actionSheetClickedButtonAtIndex(ActionSheet*, int buttonIndex)
{
    // Button 0 clears, and any other button leaves the playlist as it is.
    if (buttonIndex == 0)
        doTrashList();
}

void NPUIPlaylist::doTrashList()
{
    // The page does not wait for the player: list, count and table are emptied at once, even when
    // there is no current player.
    if (ZVPlayer* p = player())
        p->clearPlaylistWithTarget(nowPlaying_, MessageAction(), ErrorAction());
    numTracks_ = 0;
    theList_.clear();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZorvoPlaylistChanged"), this);
    if (tableView_)
        tableView_->reloadData();
}

void NPUIPlaylist::cleanupChange(const Dict&)
{
    // Runs once the player has carried out a move or deletion, and asks it for a single status
    // update whose timestamp finishCleanup() needs.
    ZVPlayer* p = player();
    if (!p)
        return;
    QPointer<NPUIPlaylist> self = this;
    p->singleUpdateWithTarget(this, MessageAction{QStringLiteral("finishCleanup"), [self](const Dict& r) {
                                                      if (self)
                                                          self->finishCleanup(r);
                                                  }},
                              [self](const QString&, QObject*) {
                                  if (self)
                                      self->errorCleanup();
                              });
}

void NPUIPlaylist::finishCleanup(const Dict& reply)
{
    const Dict data = reply.value(QStringLiteral("data")).toDict();
    // A reply without data gives no timestamp to take, so it counts as a failure.
    if (data.isNull()) {
        errorCleanup();
        return;
    }
    // Taken before the inhibit is lifted: checkPlaylistWithTimestamp() then sees the page's own
    // edit as known already and does not load the list again for it.
    timestamp_ = data.value(QStringLiteral("playlist_timestamp")).toDouble();
    if (ZVPlayer* p = player())
        p->resetInhibit();
}

void NPUIPlaylist::errorCleanup()
{
    // A failed command must lift the inhibit as well, or checkPlaylistWithTimestamp() would go on
    // refusing to load.
    if (ZVPlayer* p = player())
        p->resetInhibit(false);
    if (tableView_)
        tableView_->reloadData();
}

void NPUIPlaylist::doSavePlaylist()
{
    auto* dialog = new NPDlgSavePlaylist();
    // The dialog is presented by the Now Playing screen, so it covers that whole screen and not
    // just this page.
    if (nowPlaying_)
        nowPlaying_->presentModalViewController(dialog, true);
}

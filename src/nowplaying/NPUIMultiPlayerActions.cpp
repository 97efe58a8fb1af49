// What the user's touches on the page do: edit mode with its check marks and
// toolbar, making a player current, the settings screens, waking the server
// and the controls in the rows.
#include "NPUIMultiPlayer.h"

#include "ActionSheet.h"
#include "Animation.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Button.h"
#include "Color.h"
#include "ImageView.h"
#include "Log.h"
#include "MPAVSelectPlaylist.h"
#include "MPAVSelectServer.h"
#include "NPText.h"
#include "NavigationItem.h"
#include "NPUIMultiStateButton.h"
#include "NPUISliders.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NowPlayingViewController.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "VolumeThrottle.h"
#include "ScreenClasses.h"
#include "TableViewCell.h"
#include "Toolbar.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

#include <cmath>

namespace {
// Both names key work held by the Scheduler or the volume throttle. Cancelling under the same name
// before scheduling again keeps at most one edit reload waiting.
const QString kEditReloadName = QStringLiteral("editReload");
const QString kVolumeName = QStringLiteral("doVolume");
constexpr double kVolumeSendInterval = 0.2;

// Up and down repeat under separate names, so cancelling the waiting step of one direction leaves
// the other direction's alone.
QString stepName(bool up) { return up ? QStringLiteral("doVolumeUp") : QStringLiteral("doVolumeDown"); }
}

// --- Edit mode --------------------------------------------------------------------------------------------------

void NPUIMultiPlayer::doToggleEdit(QObject*) { setEditing(!tableIsEditing(), true); }

QString NPUIMultiPlayer::getEditLabel() const
{
    return tableIsEditing() ? npText("DONE_EDITING", "Done Editing") : npText("EDIT", "Edit");
}

// Compares the request with the table's own state before touching anything else. A second call
// with the same value must stop at that test, because the inset change below is relative and would
// otherwise be applied twice. Checks are dropped on entering as well as on leaving edit mode.
void NPUIMultiPlayer::setEditing(bool editing, bool animated)
{
    MPBase::setEditing(editing, animated);
    BVTableView* table = tableView();
    if (!table || table->isEditing() == editing)
        return;
    clearSelections();
    checkToolbarItems();
    EdgeInsets inset = table->contentInset();
    // Entering takes 38 off the bottom inset and leaving gives 38 back, so an inset of 50 goes to
    // 12 and returns to 50. The two only balance while each change of state passes here once.
    inset.bottom += editing ? -kEditInset : kEditInset;
    table->setContentInset(inset);
    finishEditing(editing, animated);
}

// Carries out the switch that setEditing has prepared. Controls, toolbar and row changes run
// inside one animation block, and a complete reload follows after kEditReload. Expects a table,
// which setEditing has already checked.
void NPUIMultiPlayer::finishEditing(bool editing, bool animated)
{
    BVTableView* table = tableView();
    BarButtonItem* editButton = nowPlaying_ ? nowPlaying_->editButton() : nullptr;
    Animation::begin(QStringLiteral("toolBar"));
    if (nowPlaying_)
        nowPlaying_->enableMainControls(!editing);
    // The toolbar stays in the view tree and is only faded in or out.
    toolBar()->setAlpha(editing ? 1 : 0);
    if (editButton)
        editButton->setStyle(editing ? BarButtonItem::Style::Done : BarButtonItem::Style::Bordered);
    table->setEditing(editing, animated);
    if (editButton)
        editButton->setAccessibilityLabel(editing ? npText("DONE_EDITING", "Done Editing") : npText("EDIT", "Edit"));
    // Visible rows are treated in two ways: player rows of the sync groups are collected and
    // reloaded once the loop is done, while server-player and waiting-player rows are adjusted in
    // place, with indentation 2 and a visible check mark in edit mode, 1 and a hidden one outside
    // it.
    QList<IndexPath> marked;
    for (TableViewCell* cell : table->visibleCells()) {
        if (cell->reuseIdentifier() == kPlayerCell) {
            marked << table->indexPathForCell(cell);
        } else if (cell->reuseIdentifier() == kServerPlayerCell || cell->reuseIdentifier() == kUnconPlayerCell) {
            cell->setIndentationLevel(editing ? 2 : 1);
            if (View* check = cell->contentView()->viewWithTag(kTagCheckMark))
                check->setAlpha(editing ? 1 : 0);
        }
    }
    // Comes after the table's setEditing, so the reloaded rows are built with the table already in
    // its new mode.
    table->beginUpdates();
    table->reloadRowsAtIndexPaths(marked, TableView::RowAnimation::Fade);
    table->endUpdates();
    Animation::commit();
    // Toggling again within the delay replaces the waiting reload, so a quick on and off ends in a
    // single one.
    Scheduler::instance().cancel(this, kEditReloadName);
    Scheduler::instance().after(this, kEditReloadName, kEditReload, [this] {
        if (tableView()) {
            // Must go up with the reload. Without it, a waiting drop would take its rows to be
            // still where it left them.
            ++reloads_;
            tableView()->reloadData();
        }
    });
}

// --- Touches on rows ---------------------------------------------------------------------------------------------

IndexPath NPUIMultiPlayer::tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path)
{
    // Outside edit mode the path goes back unchanged, which lets the selection go on to
    // tableViewDidSelectRowAtIndexPath.
    if (!tableIsEditing())
        return path;
    // Edit mode: a player row flips its check; no row is ever selected.
    ZVPlayer* player = nullptr;
    // While a drop waits, the table shows rows in places the models don't know yet, so the section
    // is judged by where the row was before the drop.
    const IndexPath shown = undisplaced(path);
    if (shown.section() == 0) {
        const IndexPath model = playerIndexForTableIndex(path);
        // Only a model path of three parts is looked up as a player. For another length the player
        // stays null and the tap changes nothing.
        if (model.size() == 3)
            player = ZVSyncedPlaylist::player4IndexPath(model);
    } else if (shown.section() == 1) {
        player = ZVPlayer::unconPlayer4IndexPath(shown);
    }
    if (!player)
        return IndexPath();
    const bool checked = !isChecked(player->playerID());
    setCheckedState(checked, player->playerID());
    // The check is already stored under the player's ID. The cell is updated by hand because no
    // reload follows, and it may be null when the row is not on screen.
    if (TableViewCell* cell = tableView()->cellForRowAtIndexPath(path)) {
        if (auto* check = dynamic_cast<ImageView*>(cell->contentView()->viewWithTag(kTagCheckMark))) {
            check->setImage(checked ? checkedImage() : unCheckedImage());
            check->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
        }
        cell->setAccessibilityTraits(checked ? View::TraitSelected : View::TraitNone);
        cell->setSelected(checked);
    }
    // Has to follow the stored check, since the toolbar's items depend on what is checked.
    checkToolbarItems();
    return IndexPath();
}

void NPUIMultiPlayer::tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path)
{
    deselectRowAtIndexPath(path);
    // Only the section comes from the translated path. The path itself is handed on as displayed,
    // because selectUnconPlayerAtIndexPath translates it again and doing so twice could name
    // another row.
    const int section = undisplaced(path).section();
    if (section == 0)
        selectPlayerAtIndexPath(path);
    else if (section == 1)
        selectUnconPlayerAtIndexPath(path);
    else if (section == kServersSection)
        doSelectServerAtIndexPath(path);
}

void NPUIMultiPlayer::deselectRowAtIndexPath(const IndexPath& path)
{
    if (tableView())
        tableView()->deselectRowAtIndexPath(path, true);
}

void NPUIMultiPlayer::selectPlayerAtIndexPath(const IndexPath& path)
{
    ZVPlayer* player = ZVSyncedPlaylist::player4IndexPath(playerIndexForTableIndex(path));
    if (!player)
        return;
    // Read before the switch, since currentPlayer() gives the new player afterwards. The former
    // player is then passed to announcePlayerUpdated so that its row is brought up to date too.
    // The QPointer turns null if the player is destroyed during the switch.
    QPointer<ZVPlayer> previous = ZVPlayer::currentPlayer();
    ZVPlayer::setCurrentPlayer(player);
    if (previous)
        announcePlayerUpdated(previous);
}

void NPUIMultiPlayer::selectUnconPlayerAtIndexPath(const IndexPath& path)
{
    // A waiting player takes the same way as a group of checked ones: a selection with the single
    // entry of its ID and true opens the server dialog.
    if (ZVPlayer* player = ZVPlayer::unconPlayer4IndexPath(undisplaced(path)))
        doMoveSelection(Dict{{player->playerID(), true}});
}

void NPUIMultiPlayer::putUpDialog(MPBase* dialog, const Action& done)
{
    auto* navigation = new NavigationController(dialog);
    navigation->navigationBar()->setTintColor(Color::rgb255(23, 59, 102));
    dialog->navigationItem()->setLeftBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Cancel, Action(dialog, &MPBase::dismissMe), dialog));
    if (done)
        dialog->navigationItem()->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Done, done, dialog));
    // Without a Now Playing controller nothing takes over the navigation controller just made, so
    // it is deleted here.
    if (nowPlaying_)
        nowPlaying_->presentModalViewController(navigation, true);
    else
        delete navigation;
}

void NPUIMultiPlayer::doMoveSelection(const Dict& selection)
{
    // Moving players is player management, which party mode may block.
    if (PartyModeQueries::blockPlayerManagement())
        return;
    putUpDialog(new MPAVSelectServer(selection, this));
}

// Making the current player current again would gain nothing, so on its row direct play opens the
// player settings instead. Other rows behave as if tapped.
void NPUIMultiPlayer::directPlayWithIndexPath(const IndexPath& path)
{
    if (undisplaced(path).section() == 0) {
        ZVPlayer* player = ZVSyncedPlaylist::player4IndexPath(playerIndexForTableIndex(path));
        if (player && player == ZVPlayer::currentPlayer()) {
            doContextMenuAtIndexPath(path);
            return;
        }
    }
    tableViewDidSelectRowAtIndexPath(tableView(), path);
}

void NPUIMultiPlayer::tableViewAccessoryButtonTappedForRowWithIndexPath(TableView*, const IndexPath& path)
{
    const int section = undisplaced(path).section();
    if (section == 0) {
        doContextMenuAtIndexPath(path);
        return;
    }
    // A server row of the servers section: that server's settings (not a player row's).
    const IndexPath model = playerIndexForTableIndex(path);
    const int kind = kindOf(model);
    if (section != kServersSection || (kind != RowKind::ServerWithPlayers && kind != RowKind::ServerWithoutPlayers))
        return;
    if (PartyModeQueries::blockPlay() || PartyModeQueries::blockPlayerManagement())
        return;
    ZVServer* server = ZVServer::server4IndexPath(model);
    if (!server)
        return;
    lastOpened_ = server;
    pushServerSettings(server->otherConfigMenu());
}

void NPUIMultiPlayer::doContextMenuAtIndexPath(const IndexPath&)
{
    // The player settings are player management: not while party mode blocks it.
    if (PartyModeQueries::blockPlayerManagement())
        return;
    // The path plays no part here: the settings opened are those of the current player, and
    // without one nothing happens.
    ZVPlayer* current = ZVPlayer::currentPlayer();
    if (!current)
        return;
    lastOpened_ = current;
    ScreenArguments arguments;
    arguments.title = current->name();
    arguments.command = Value(QStringLiteral("settingsPlayer"));
    ViewController* menu = ScreenClasses::make(QStringLiteral("BVMenu"), QStringLiteral("initWithNodeTitle:andNodes:andWindowFields:"), arguments);
    if (!menu)
        return;
    // The navigation controller receives the menu by the push. If the page is not inside one, the
    // menu has no taker and is deleted.
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(menu, true);
    else
        delete menu;
}

// --- Header buttons ----------------------------------------------------------------------------------------------

void NPUIMultiPlayer::configMenu4CurrentServer(QObject*)
{
    // Server settings need both play and player management to be allowed, whereas the player
    // settings are held back by the player management block alone.
    if (PartyModeQueries::blockPlay() || PartyModeQueries::blockPlayerManagement())
        return;
    ZVServer* server = ZVServer::currentServer();
    if (!server)
        return;
    lastOpened_ = server;
    pushServerSettings(server->activeConfigMenu());
}

void NPUIMultiPlayer::pushServerSettings(QObject* made)
{
    // The cast gives null both for a null object and for one that is not a view controller.
    // Deleting covers both cases, as deleting null does nothing.
    auto* screen = qobject_cast<ViewController*>(made);
    NavigationController* navigation = navigationController();
    if (!screen || !navigation) {
        delete made;
        return;
    }
    navigation->pushViewController(screen, true);
}

void NPUIMultiPlayer::doSelectWol(Control* sender)
{
    // The wake button in the section header sits in no table row, so its tag marks it and it
    // stands for the current server. For other senders the server is found from the row that holds
    // them.
    ZVServer* server = sender && sender->tag() == kTagHeaderWake ? ZVServer::currentServer() : server4Subview(sender);
    if (server)
        server->doWOL(true);
}

// --- Row controls -------------------------------------------------------------------------------------------------

void NPUIMultiPlayer::doPower(NPUIMultiStateButton* button)
{
    ZVPlayer* player = player4Subview(button);
    if (!player)
        return;
    // The mode names the state shown at the time of the tap: "off" therefore asks for power 1, and
    // another mode for power 0.
    const bool on = button->mode() == Value("off");
    button->setAccessibilityTraits(View::TraitButton | (on ? View::TraitSelected : View::TraitNone));
    button->setSelected(on);
    player->requestCMD(List{QStringLiteral("power"), on ? 1 : 0});
}

void NPUIMultiPlayer::doMute(NPUISlider* slider)
{
    ZVPlayer* player = player4Subview(slider);
    if (!player)
        return;
    ZVServer* server = ZVServer::currentServer();
    // A muted player is always unmuted. One that is not muted gets muted only if there is a
    // current server that can mute; otherwise false is sent and the slider shows the unmuted look.
    const bool mute = player->mute() != NPUISlider::kMuteOn && server && server->canMute();
    player->doMute(mute);
    slider->visualize(mute ? NPUISlider::kMuteOn : NPUISlider::kMuteOff, player == ZVPlayer::currentPlayer());
}

void NPUIMultiPlayer::doPlayPause(NPUIMultiStateButton* button)
{
    ZVPlayer* master = player4Subview(button);
    if (!master)
        return;
    // Here the mode names the action on offer, not the state as in doPower. A tap on "play" sends
    // play and relabels the button Pause, the action that comes next.
    const bool play = button->mode() == Value("play");
    button->setAccessibilityLabel(play ? npText("PAUSE", "Pause") : npText("PLAY", "Play"));
    master->requestCMD(play ? List{QStringLiteral("play")} : List{QStringLiteral("pause"), 1});
}

// Makes one step and schedules itself again for as long as the button is held. With steps at 0,
// 0.2 and 0.4 seconds, a press of half a second asks three times for a change of 5. The highlight
// is tested before each step, so a release ends the chain without a further one.
void NPUIMultiPlayer::repeatVolumeStep(Button* button, bool up)
{
    ZVPlayer* player = player4Subview(button);
    if (!player || !button->isHighlighted())
        return;
    if (up)
        player->doVolumeUp(kVolumeStep);
    else
        player->doVolumeDown(kVolumeStep);
    // The button can be destroyed with its cell before the next step is due; the QPointer is then
    // null and the repetition ends.
    QPointer<Button> held = button;
    Scheduler::instance().cancel(this, stepName(up));
    Scheduler::instance().after(this, stepName(up), kStepRepeat, [this, held, up] {
        if (held)
            repeatVolumeStep(held, up);
    });
}

void NPUIMultiPlayer::doVolumeUp(Button* button) { repeatVolumeStep(button, true); }

void NPUIMultiPlayer::doVolumeDown(Button* button) { repeatVolumeStep(button, false); }

void NPUIMultiPlayer::doVolume(NPUISlider* slider)
{
    if (!player4Subview(slider))
        return;
    QPointer<NPUISlider> guard = slider;
    // Dragging yields many values, so they go through the throttle, rounded to whole numbers: 42.6
    // is offered as 43. lastVolumeSend_ belongs to the page and is thus shared by the sliders of
    // all rows.
    VolumeThrottle::offer(this, kVolumeName, lastVolumeSend_, kVolumeSendInterval, float(std::lround(slider->value())),
                          [this, guard](float v) {
                              // A value may be sent later than it was offered, so the player is
                              // looked up again from the slider, which may be gone or no longer in
                              // a player row by then.
                              if (ZVPlayer* player = guard ? player4Subview(guard) : nullptr)
                                  player->doVolume(v);
                          });
}

void NPUIMultiPlayer::cancelVolume(NPUISlider* slider)
{
    // Puts the slider back to the volume the player model holds, dropping the position the finger
    // left it at.
    if (ZVPlayer* player = player4Subview(slider))
        slider->setValue(player->volume());
}

// --- Checks and the toolbar -------------------------------------------------------------------------------------


void NPUIMultiPlayer::doSyncAll(QObject*)
{
    if (PartyModeQueries::blockPlayerManagement())
        return;
    putUpDialog(new MPAVSelectPlaylist(getAllSelections(), this));
    // The dialog keeps the selection it was given.
    doUnselectAll(nullptr);
}

void NPUIMultiPlayer::doUnsyncAll(QObject*)
{
    if (PartyModeQueries::blockPlayerManagement())
        return;
    // Taken before the checks are cleared below. The operation keeps its own copy, so OK acts on
    // the players named in the question even if other rows are checked meanwhile.
    const Dict selection = getAllSelections();
    QString text = QStringLiteral("Do you want to unsync the following players?");
    for (const auto& [id, checked] : selection.entries()) {
        // Entries stored as false and IDs without a known player are left out of the question.
        ZVPlayer* player = checked.toBool() ? ZVPlayer::findPlayer(id) : nullptr;
        if (player)
            text += u'\n' + player->name();
    }
    clearSelections();
    checkToolbarItems();
    confirm(text, [this, selection] { finalizeUnsyncAll(selection); });
}

void NPUIMultiPlayer::confirm(const QString& question, std::function<void()> operation)
{
    confirmed_ = std::move(operation);
    auto* sheet = new ActionSheet(question, this, npText("CANCEL", "CANCEL"), QStringLiteral("OK"));
    sheet->setActionSheetStyle(ActionSheet::Style::Automatic);
    sheet->showInView(nowPlaying_ ? nowPlaying_->view() : view());
}

void NPUIMultiPlayer::actionSheetClickedButtonAtIndex(ActionSheet*, int buttonIndex)
{
    if (buttonIndex != 0 || !confirmed_)
        return;
    // Moved out and cleared before it runs, so an operation that asks a new question through
    // confirm does not have that one wiped afterwards. The explicit null is needed because a
    // moved-from std::function is in an unspecified state.
    const std::function<void()> operation = std::move(confirmed_);
    confirmed_ = nullptr;
    operation();
}

void NPUIMultiPlayer::finalizeUnsyncAll(const Dict& selection)
{
    for (const auto& [id, checked] : selection.entries()) {
        if (!checked.toBool())
            continue;
        // Looked up by ID again, since a player may have vanished while the question was open. A
        // player that is gone or in no group is skipped, and the rest are still handled.
        ZVPlayer* player = ZVPlayer::findPlayer(id);
        ZVSyncedPlaylist* group = player ? player->syncedPlaylist() : nullptr;
        if (group)
            group->unSyncPlayer(player);
    }
    // Requested once after the loop, so unsyncing several players costs one reload.
    reloadSoon();
}

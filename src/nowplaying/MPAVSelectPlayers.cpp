/*
 * Shows a list of players with check marks, from which the user picks those that move along when
 * the music source changes to another server. The constructor copies the page's selection and
 * gathers the servers that have players; the table methods turn each row into a server or a player
 * through ZVServer's path methods. Taps change only this copy of the selection. The players move
 * in dismissDone(), which also makes the target current and asks for broken sync groups to be
 * joined again.
 */
#include "MPAVSelectPlayers.h"

#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "ImageView.h"
#include "Log.h"
#include "NPText.h"
#include "NPUIMultiPlayer.h"
#include "TableViewCell.h"
#include "Toolbar.h"
#include "Weak.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

#include <QHash>

MPAVSelectPlayers::MPAVSelectPlayers(const Dict& selection, NPUIMultiPlayer* page, ZVServer* server, ZVPlayer* player, QObject* parent)
    : MPBase(parent), targetServer_(server), targetPlayer_(player), multiplayer_(page)
{
    // Its own copy: the checks made here are not the page's.
    setSelections(selection.isNull() ? Dict() : selection.deepCopy());
    // Gathered once, when the page is made: a server without players at that moment gets no rows,
    // even if players join it later.
    for (ZVServer* s : ZVServer::allServers()) {
        if (!ZVPlayer::playersForServer(s).isEmpty())
            servers_.append(s);
    }
    view()->setBackgroundColor(cellBackgroundColor());
    tableView()->setBackgroundColor(QColor(0, 0, 0, 0));
    // The table is put into editing mode and stays there, so selection has to be allowed in that
    // mode for taps to change the check marks.
    tableView()->setAllowsSelectionDuringEditing(true);
    tableView()->setEditing(true, false);
    setTitle(npText("MUSICSOURCE", "Music Source"));
    const QString text = fillTemplate(QStringLiteral("You are about to change the Music Source to %@. Please select any Players you want "
                                                     "to switch to that server, too."),
                                      {server ? server->name() : QString()});
    tableView()->setTableHeaderView(makeHeaderView(text));
    checkToolbarItems();
}

// Servers that have gone since the page was made drop out here. The row count and the path methods
// all ask through this method, so they work on the same servers.
QList<ZVServer*> MPAVSelectPlayers::servers() const { return liveObjects(servers_); }

void MPAVSelectPlayers::loadView()
{
    MPBase::loadView();
    tableView()->setContentInset(EdgeInsets());
    auto* bar = new Toolbar(Rect(0, 372, 320, 44));
    bar->setTintColor(Color::rgb255(23, 59, 102));
    bar->setTranslucent(true);
    barSelect_ = new BarButtonItem(Image::named(QStringLiteral("checkBar.png")), BarButtonItem::Style::Plain, Action(this, &MPBase::doSelectAll), this);
    barSelect_->setAccessibilityLabel(QStringLiteral("Select all players"));
    auto* space = new BarButtonItem(BarButtonItem::SystemItem::FixedSpace, Action(), this);
    space->setWidth(2);
    barUnselect_ = new BarButtonItem(Image::named(QStringLiteral("unCheckBar.png")), BarButtonItem::Style::Plain,
                                     Action(this, &MPBase::doUnselectAll), this);
    barUnselect_->setAccessibilityLabel(QStringLiteral("Unselect all"));
    bar->setItems({barSelect_, space, barUnselect_, new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace, Action(), this)});
    view()->addSubview(bar);
    setToolBar(bar);
}

int MPAVSelectPlayers::tableViewNumberOfRowsInSection(TableView*, int section)
{
    // Servers and their players share one run of rows in section 0. The flag given here must be
    // the same as in the three path methods below, or rows would be counted by one rule and looked
    // up by another.
    return section == 0 ? ZVServer::rowsInSelection(servers(), true) : 0;
}

// The step from the table's flat row to the model path. kindOf(), server4IndexPath() and
// serverPlayer4IndexPath() need the model path, so a table path has to pass through here first.
IndexPath MPAVSelectPlayers::playerIndexForTableIndex(const IndexPath& tablePath) const
{
    return ZVServer::indexPath4Row(tablePath.row(), servers(), true);
}

QString MPAVSelectPlayers::reuseIdentifierForModelPath(const IndexPath&, const IndexPath& modelPath) const
{
    switch (kindOf(modelPath)) {
    case RowKind::ServerWithPlayers:
    case RowKind::ServerWithoutPlayers:
        return kServerCell;
    case RowKind::Player:
    case RowKind::LastPlayer:
        return kServerPlayerCell;
    default:
        return kEmptyCell;
    }
}

bool MPAVSelectPlayers::playerCellAtIndexPath(const IndexPath& tablePath) const
{
    const int kind = kindOf(playerIndexForTableIndex(tablePath));
    return kind == RowKind::Player || kind == RowKind::LastPlayer;
}

ZVServer* MPAVSelectPlayers::server4IndexPath(const IndexPath& path) const { return ZVServer::server4IndexPath(path, servers(), true); }

ZVPlayer* MPAVSelectPlayers::serverPlayer4IndexPath(const IndexPath& path) const
{
    return ZVServer::player4IndexPath(path, servers(), true);
}

void MPAVSelectPlayers::configureServerCell(TableViewCell* cell, const IndexPath& modelPath)
{
    MPBase::configureServerCell(cell, modelPath);
    // Set after the base class has configured the cell, so that its accessory does not show: a
    // server row is only a heading here, and a tap on it does nothing.
    cell->setAccessoryType(TableViewCell::AccessoryType::None);
    if (View* accessory = cell->accessoryView())
        accessory->setHidden(true);
}

qreal MPAVSelectPlayers::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    return playerCellAtIndexPath(tablePath) ? kPlayerRowHeight : 37;
}

IndexPath MPAVSelectPlayers::tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    // A tap turns the player's check mark over. The path returned is empty in every case, so the
    // row itself does not become selected; server rows and rows whose player is not found change
    // nothing.
    ZVPlayer* player = playerCellAtIndexPath(tablePath) ? serverPlayer4IndexPath(playerIndexForTableIndex(tablePath)) : nullptr;
    if (!player)
        return IndexPath();
    const bool checked = !isChecked(player->playerID());
    setCheckedState(checked, player->playerID());
    // The new state is stored before the cell is touched, because a row out of sight may have no
    // cell. One that is there just gets the other image, without a reload of the table.
    if (TableViewCell* cell = tableView()->cellForRowAtIndexPath(tablePath)) {
        if (auto* check = dynamic_cast<ImageView*>(cell->contentView()->viewWithTag(kTagCheckMark)))
            check->setImage(checked ? checkedImage() : unCheckedImage());
    }
    return IndexPath();
}


void MPAVSelectPlayers::checkToolbarItems()
{
    // The button is made in loadView(), so this has to cope with a call before it exists.
    if (barUnselect_)
        barUnselect_->setEnabled(hasSelectedBoolEntry(getAllSelections()));
}

void MPAVSelectPlayers::dismissDone()
{
    ZVServer* target = targetServer_.data();
    // Every checked member of a group whose checked master moves too rejoins it there.
    QList<QString> masters;
    QHash<QString, QStringList> members;
    for (const auto& [id, checked] : getAllSelections().entries()) {
        // Passed over are ids that are not checked or whose player is no longer found, and players
        // already on the target. If the target has gone, no player moves.
        ZVPlayer* p = checked.toBool() ? ZVPlayer::findPlayer(id) : nullptr;
        if (!p || !target || p->server() == target)
            continue;
        // The group is looked up before dropTo(), while the player is still on its old server.
        ZVSyncedPlaylist* group = p->syncedPlaylist();
        ZVPlayer* master = group ? group->master() : nullptr;
        // Take master A with members B and C, where A and B are checked: B is noted under A, both
        // move, and C stays. If B alone is checked, it moves without a group to rejoin.
        if (master && master != p && isChecked(master->playerID())) {
            // The list keeps the masters in the order first met, which the hash does not, and
            // holds each of them once.
            if (!members.contains(master->playerID()))
                masters << master->playerID();
            members[master->playerID()] << p->playerID();
        }
        p->dropTo(target);
    }
    if (target)
        ZVServer::setCurrentServer(target);
    // A second loop, because a master can come after its members in the selection; by now every
    // checked player has been sent. Ids are passed instead of player pointers.
    for (const QString& master : masters) {
        for (const QString& member : members.value(master))
            ZVPlayer::addShowupCmd(QStringLiteral("syncPlayer:toPlayerID:"), member, nullptr, Value(master));
    }
    // None leaves no player current.
    ZVPlayer::setCurrentPlayer(targetPlayer_);
    dismissMe();
}

// Drag and drop on the page: a player row dropped among the sync groups
// joins a group or forms one of its own; a waiting player dropped there is
// pointed at the current server (and joins a group once it shows up). In
// the servers section a dropped player goes to the server it was dropped
// under, and a player taken from there comes to the current server.
//
// A drop acts half a second after it happens, but everything it acts on
// (the player, its group, the row it was dropped by) is taken at the drop:
// the models may change meanwhile. Until it acts the table shows the row
// where it was dropped, and the rows are read as if it were still where it
// came from.
#include "NPUIMultiPlayer.h"

#include "BVTableView.h"
#include "Scheduler.h"
#include "TableViewCell.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

#include <algorithm>

namespace {
const QString kDropName = QStringLiteral("doMoveRow");
}

IndexPath NPUIMultiPlayer::tableViewTargetIndexPathForMoveFromRowAtIndexPath(TableView* table, const IndexPath& from,
                                                                             const IndexPath& proposed)
{
    if (from.section() == 1 || proposed.section() != 1)
        return proposed;
    // Nothing goes among the waiting players: a server's player lands on the servers' first row,
    // a row of the groups on the groups' last row.
    if (from.section() == kServersSection)
        return IndexPath(kServersSection, 0);
    const int rows = table->numberOfRowsInSection(0);
    return IndexPath(0, rows > 0 ? rows - 1 : 0);
}

void NPUIMultiPlayer::tableViewMoveRowAtIndexPath(TableView*, const IndexPath& from, const IndexPath& to)
{
    if (drop_) {
        // A second drop before the first acted: the first acts now, without row changes.
        Scheduler::instance().cancel(this, kDropName);
        ++reloads_;
        doMoveRow();
        reloadSoon();
    }
    Drop drop;
    drop.from = from;
    drop.to = to;
    drop.generation = reloads_;
    if (to.section() == 0)
        drop.destination = ZVSyncedPlaylist::indexPath4Row(to.row());
    else if (to.section() == kServersSection)
        drop.destination = ZVServer::indexPath4Row(to.row());
    if (from.section() == 0) {
        drop.source = ZVSyncedPlaylist::indexPath4Row(from.row());
        drop.player = ZVSyncedPlaylist::player4IndexPath(drop.source);
    } else if (from.section() == 1) {
        drop.player = ZVPlayer::unconPlayer4IndexPath(from);
    } else if (from.section() == kServersSection) {
        drop.source = ZVServer::indexPath4Row(from.row());
        drop.player = ZVServer::player4IndexPath(drop.source);
    }
    // Among the servers the player goes to the server of the row just above where it lies now:
    // within the section that is the destination's row, from elsewhere the row above it.
    if (to.section() == kServersSection && to.row() > 0) {
        const IndexPath above = from.section() == kServersSection ? drop.destination : ZVServer::indexPath4Row(to.row() - 1);
        drop.destinationServer = ZVServer::server4IndexPath(above);
    }
    if (drop.player && drop.player->syncedPlaylist()) {
        drop.sourceGroup = drop.player->syncedPlaylist();
        drop.sourceCount = drop.sourceGroup->playerCount();
    }
    if (isPlayerKind(kindOf(drop.destination)) || kindOf(drop.destination) == 1)
        drop.destinationGroup = groupOfPath(drop.destination);
    drop_ = drop;
    Scheduler::instance().after(this, kDropName, kDropDelay, [this] { doMoveRow(); });
}

IndexPath NPUIMultiPlayer::undisplaced(const IndexPath& tablePath) const
{
    if (!drop_ || !tablePath.isValid())
        return tablePath;
    const IndexPath& from = drop_->from;
    const IndexPath& to = drop_->to;
    const int s = tablePath.section();
    const int r = tablePath.row();
    if (from.section() == to.section()) {
        if (s != to.section())
            return tablePath;
        if (r == to.row())
            return from;
        if (from.row() < to.row() && r >= from.row() && r < to.row())
            return IndexPath(s, r + 1);
        if (to.row() < from.row() && r > to.row() && r <= from.row())
            return IndexPath(s, r - 1);
        return tablePath;
    }
    if (s == to.section()) {
        if (r == to.row())
            return from;
        return r > to.row() ? IndexPath(s, r - 1) : tablePath;
    }
    if (s == from.section() && r >= from.row())
        return IndexPath(s, r + 1);
    return tablePath;
}

void NPUIMultiPlayer::doMoveRow()
{
    if (!drop_)
        return;
    const Drop drop = *drop_;
    drop_.reset();
    const int from = drop.from.section();
    const int to = drop.to.section();
    if (from == 0 && to == 0)
        doSyncPlayer(drop);
    else if (from == 1 && to == 0)
        doGrabUdapPlayer(drop);
    else if (from == 0 && to == kServersSection)
        doDropPlayer(drop);
    else if (from == kServersSection && to == kServersSection)
        doMovePlayer(drop);
    else if (from == 1 && to == kServersSection)
        doMoveUdapPlayer(drop);
    else if (from == kServersSection && to == 0)
        doGrabPlayer(drop);
    else
        reloadSoon();  // within the waiting players the order is the list's
}

bool NPUIMultiPlayer::rowsAsLeft(const Drop& drop) const { return drop.generation == reloads_ && isViewLoaded() && tableView(); }

void NPUIMultiPlayer::doSyncPlayer(const Drop& drop)
{
    ZVPlayer* p = drop.player;
    ZVSyncedPlaylist* s = drop.sourceGroup;
    const IndexPath& d = drop.destination;
    if (!p || !s || d.size() < 2) {
        reloadSoon();
        return;
    }
    const int n = drop.sourceCount;
    const int kind = d[1];
    const int from = drop.from.row();
    int to = drop.to.row();
    const bool up = to < from;
    QList<IndexPath> deleted;
    QList<IndexPath> inserted;
    // 2. A player alone takes its group's spacer and title rows with it.
    if (n == 1) {
        if (!up) {
            deleted << IndexPath(0, from - 2) << IndexPath(0, from - 1);
            to -= 2;
        } else {
            deleted << IndexPath(0, from) << IndexPath(0, from + 1);
        }
    }
    // 3. and 4.: leave into a group of its own at a block position, or join the destination's group.
    std::optional<int> position;
    if (up) {
        if (kind == 1 || kind == 0) {
            position = d[0];
            inserted << IndexPath(0, to) << IndexPath(0, kind == 1 ? to + 2 : to + 1);
        }
    } else if (kind == RowKind::LastPlayer) {
        position = d[0] + 1;
        inserted << IndexPath(0, to) << IndexPath(0, to + 1);
    } else if (kind == 0 || kind == RowKind::LastRow) {
        // Before the group whose spacer it is, or after the last group.
        position = kind == 0 ? d[0] : ZVSyncedPlaylist::count();
        inserted << IndexPath(0, to) << IndexPath(0, to + 2);
    }
    if (position) {
        // 5. Counted among the groups other than the player's own.
        int index = *position;
        if (n == 1 && drop.source.size() >= 2 && drop.source[0] < index)
            index -= 1;
        s->unSyncPlayer(p, index);
    } else if (ZVSyncedPlaylist* g = drop.destinationGroup; g && g != s) {
        g->addSyncedPlayer(p);
    } else {
        // Nothing to do (its own group, or a group gone meanwhile): the rows go back.
        reloadSoon();
        return;
    }
    if (!rowsAsLeft(drop)) {
        reloadSoon();
        return;
    }
    BVTableView* table = tableView();
    table->beginUpdates();
    table->deleteRowsAtIndexPaths(deleted, TableView::RowAnimation::Top);
    table->insertRowsAtIndexPaths(inserted, TableView::RowAnimation::Top);
    table->endUpdates();
    refillVisibleRows();
}

void NPUIMultiPlayer::doGrabUdapPlayer(const Drop& drop)
{
    ZVPlayer* q = drop.player;
    if (q) {
        // Dropped just above a player row it joins that group; anywhere else it is only connected.
        const int kind = kindOf(drop.destination);
        ZVSyncedPlaylist* group = isPlayerKind(kind) ? drop.destinationGroup.data() : nullptr;
        q->udapGrab(group);
    }
    // The row goes back among the waiting players until the player shows up on the server.
    putRowBack(drop);
}

// 7. Every row in view is filled again from the models; a row whose kind no longer fits its cell reloads the table.
void NPUIMultiPlayer::refillVisibleRows()
{
    BVTableView* table = tableView();
    for (TableViewCell* cell : table->visibleCells()) {
        const IndexPath path = table->indexPathForCell(cell);
        if (reuseIdentifierForModelPath(path, playerIndexForTableIndex(path)) != cell->reuseIdentifier()) {
            reloadSoon();
            return;
        }
    }
    for (TableViewCell* cell : table->visibleCells())
        configureCell(cell, table->indexPathForCell(cell));
}

// A drop that only hands a player on: its row goes back to where it came from.
void NPUIMultiPlayer::putRowBack(const Drop& drop)
{
    // Row by row only where the table has both sections (it never has the servers').
    if (!rowsAsLeft(drop) || std::max(drop.from.section(), drop.to.section()) >= tableView()->numberOfSections()) {
        reloadSoon();
        return;
    }
    BVTableView* table = tableView();
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({drop.to}, TableView::RowAnimation::Fade);
    table->insertRowsAtIndexPaths({drop.from}, TableView::RowAnimation::Fade);
    table->endUpdates();
}

// --- The servers section ----------------------------------------------------------------------------------

// A player of the current server goes as one of another server's does.
void NPUIMultiPlayer::doDropPlayer(const Drop& drop) { doMovePlayer(drop); }

void NPUIMultiPlayer::doMovePlayer(const Drop& drop)
{
    putRowBack(drop);
    // Under its own server it stays where it is.
    if (drop.player && drop.destinationServer && drop.player->server() != drop.destinationServer)
        prepareMove(drop.player, drop.destinationServer, false);
}

void NPUIMultiPlayer::doMoveUdapPlayer(const Drop& drop)
{
    putRowBack(drop);
    if (drop.player && drop.destinationServer)
        prepareMove(drop.player, drop.destinationServer, true);
}

void NPUIMultiPlayer::doGrabPlayer(const Drop& drop)
{
    if (drop.player) {
        // Dropped just above a player row it joins that group once it is here; else it only comes.
        ZVSyncedPlaylist* group = isPlayerKind(kindOf(drop.destination)) ? drop.destinationGroup.data() : nullptr;
        drop.player->grab(group);
    }
    // The row shows where the models have it once the player is here.
    reloadSoon();
}

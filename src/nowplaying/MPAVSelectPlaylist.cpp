/*
 * Collects the sync groups of the checked players once, at construction, and turns a tap on one of
 * them into a join for each checked player. The groups are held weakly, so row count, path lookup
 * and player lookup all go through playlists() and not through the stored list. A table row is
 * first mapped to a model path, and the cell kind, the height and the tapped player follow from
 * that path.
 */
#include "MPAVSelectPlaylist.h"

#include "BVTableView.h"
#include "Log.h"
#include "NPText.h"
#include "NPUIMultiPlayer.h"
#include "Weak.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSyncedPlaylist.h"

MPAVSelectPlaylist::MPAVSelectPlaylist(const Dict& selection, NPUIMultiPlayer* page, QObject* parent)
    : MPBase(parent), multiplayer_(page)
{
    setSelections(selection.isNull() ? Dict() : selection);
    // An unchecked player can still have an entry, with the value false, so the value decides and
    // not the presence of the id. Two checked players of the same group add that group once.
    for (const auto& [id, checked] : getAllSelections().entries()) {
        ZVPlayer* player = checked.toBool() ? ZVPlayer::findPlayer(id) : nullptr;
        ZVSyncedPlaylist* group = player ? player->syncedPlaylist() : nullptr;
        if (group && !playlists_.contains(group))
            playlists_.append(group);
    }
    view()->setBackgroundColor(cellBackgroundColor());
    tableView()->setBackgroundColor(QColor(0, 0, 0, 0));
    setTitle(npText("SYNCHRONIZE", "Synchronize"));
}

QList<ZVSyncedPlaylist*> MPAVSelectPlaylist::playlists() const { return liveObjects(playlists_); }

void MPAVSelectPlaylist::viewDidLoad()
{
    MPBase::viewDidLoad();
    ZVServer* server = ZVServer::currentServer();
    const QString text = fillTemplate(QStringLiteral("Please select the Playlist/Player to sync to.\nNote: If you have selected players "
                                                     "currently connected to a different server, these will first be connected to %@."),
                                      {server ? server->name() : QString()});
    tableView()->setTableHeaderView(makeHeaderView(text));
}

int MPAVSelectPlaylist::tableViewNumberOfRowsInSection(TableView*, int section)
{
    // The count must come from the same group list that playerIndexForTableIndex uses, or rows and
    // paths would no longer match.
    return section == 0 ? ZVSyncedPlaylist::rowsInSelection(playlists()) : 0;
}

IndexPath MPAVSelectPlaylist::playerIndexForTableIndex(const IndexPath& tablePath) const
{
    return ZVSyncedPlaylist::indexPath4Row(tablePath.row(), playlists());
}

QString MPAVSelectPlaylist::reuseIdentifierForModelPath(const IndexPath&, const IndexPath& modelPath) const
{
    const int kind = kindOf(modelPath);
    if (kind == 1)
        return kSyncedListCell;
    if (kind == RowKind::Player || kind == RowKind::LastPlayer)
        return kServerPlayerCell;
    return kEmptyCell;
}

ZVPlayer* MPAVSelectPlaylist::serverPlayer4IndexPath(const IndexPath& path) const
{
    return ZVSyncedPlaylist::player4IndexPath(path, playlists());
}

ZVPlayer* MPAVSelectPlaylist::listPlayer4IndexPath(const IndexPath& path) const
{
    return ZVSyncedPlaylist::player4IndexPath(path, playlists());
}

qreal MPAVSelectPlaylist::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    const int kind = kindOf(playerIndexForTableIndex(tablePath));
    if (kind == 1)
        return 24;
    if (kind == RowKind::Player || kind == RowKind::LastPlayer)
        return kPlayerRowHeight;
    return 2;
}

void MPAVSelectPlaylist::tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    ZVPlayer* chosen = listPlayer4IndexPath(playerIndexForTableIndex(tablePath));
    ZVSyncedPlaylist* target = chosen ? chosen->syncedPlaylist() : nullptr;
    // If the row yields no player, or a player without a group, nobody is moved, but the dialog
    // still closes.
    if (target) {
        ZVServer* current = ZVServer::currentServer();
        for (const auto& [id, checked] : getAllSelections().entries()) {
            ZVPlayer* p = checked.toBool() ? ZVPlayer::findPlayer(id) : nullptr;
            if (!p)
                continue;
            // A checked player takes at most one of three ways: udapGrab without a server, grab
            // from a server other than the current one, addSyncedPlayer on the current one. The
            // last is skipped for a player who is already a member, so tapping its own group
            // leaves it as it is.
            if (!p->server())
                p->udapGrab(target);
            else if (p->server() != current)
                p->grab(target);
            else if (!target->hasPlayer(p))
                target->addSyncedPlayer(p);
        }
    }
    if (multiplayer_)
        multiplayer_->announcePlayersReordered();
    dismissMe();
}

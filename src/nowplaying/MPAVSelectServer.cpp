/*
 * Shows all servers with their players in one section and sends the checked players to the server
 * whose rows were tapped. Each table row is mapped to a model path, and the kind of that path
 * selects the cell, the height and the background picture. Servers get a two-line cell of their
 * own, made and filled here, while the other cells come from MPBase. The selection is handed in at
 * construction and read again when a row is tapped.
 */
#include "MPAVSelectServer.h"

#include "BVTableView.h"
#include "ImageView.h"
#include "Log.h"
#include "Label.h"
#include "NPText.h"
#include "NPUIMultiPlayer.h"
#include "TableViewCell.h"
#include "ZVPlayer.h"
#include "ZVServer.h"

const QString MPAVSelectServer::kServerCellDouble = QStringLiteral("ServerCellDouble");

namespace {
constexpr int kServerTopCap = 22;
}

MPAVSelectServer::MPAVSelectServer(const Dict& selection, NPUIMultiPlayer* page, QObject* parent)
    : MPBase(parent), multiplayer_(page)
{
    // The tap handler walks the entries without a null check, so a null selection is replaced by
    // an empty one here.
    setSelections(selection.isNull() ? Dict() : selection);
    view()->setBackgroundColor(cellBackgroundColor());
    tableView()->setBackgroundColor(QColor(0, 0, 0, 0));
    setTitle(npText("MUSICSOURCE", "Music Source"));
}

void MPAVSelectServer::viewDidLoad()
{
    MPBase::viewDidLoad();
    ZVServer* server = ZVServer::currentServer();
    // The current server's name is the text's argument, though the English text does not show it.
    const QString text = fillTemplate(QStringLiteral("Please select the Music Source you want to switch the selected player(s) to."),
                                      {server ? server->name() : QString()});
    tableView()->setTableHeaderView(makeHeaderView(text));
}

int MPAVSelectServer::tableViewNumberOfRowsInSection(TableView*, int section)
{
    // Row count, path mapping and both lookups pass the same server list and the same flag. They
    // have to change together, or a row would resolve to the wrong server or player.
    return section == 0 ? ZVServer::rowsInSelection(ZVServer::allServers(), true) : 0;
}

IndexPath MPAVSelectServer::playerIndexForTableIndex(const IndexPath& tablePath) const
{
    return ZVServer::indexPath4Row(tablePath.row(), ZVServer::allServers(), true);
}

QString MPAVSelectServer::reuseIdentifierForModelPath(const IndexPath&, const IndexPath& modelPath) const
{
    // Both kinds of server row share one reusable cell, so the picture that tells them apart has
    // to be set at each configure.
    switch (kindOf(modelPath)) {
    case RowKind::ServerWithPlayers:
    case RowKind::ServerWithoutPlayers:
        return kServerCellDouble;
    case RowKind::Player:
    case RowKind::LastPlayer:
        return kServerPlayerCell;
    default:
        return kEmptyCell;
    }
}

ZVServer* MPAVSelectServer::server4IndexPath(const IndexPath& path) const
{
    return ZVServer::server4IndexPath(path, ZVServer::allServers(), true);
}

ZVPlayer* MPAVSelectServer::serverPlayer4IndexPath(const IndexPath& path) const
{
    return ZVServer::player4IndexPath(path, ZVServer::allServers(), true);
}

qreal MPAVSelectServer::tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    const IndexPath path = playerIndexForTableIndex(tablePath);
    switch (kindOf(path)) {
    case RowKind::Player:
    case RowKind::LastPlayer:
        return kPlayerRowHeight;
    case RowKind::LastRow:
        return 13;
    case RowKind::ServerWithoutPlayers:
        return serverHeight();
    case RowKind::ServerWithPlayers:
        return serverHeaderHeight();
    default:
        // Rows of no listed kind are thin gaps of 2, but grow to 52, the height of a server
        // without players, while the table is being edited.
        return tableIsEditing() ? 52 : 2;
    }
}

MPBase::CellOperations MPAVSelectServer::cellOperations(const QString& identifier)
{
    // The base table knows nothing of this identifier. Any other one must be passed on, or player
    // and spacer rows would lose their create and configure functions.
    if (identifier != kServerCellDouble)
        return MPBase::cellOperations(identifier);
    return {[this](const QString& id, const IndexPath& path) { return createServerCellDouble(id, path); },
            [this](TableViewCell* cell, const IndexPath& path) { configureServerCellDouble(cell, path); }};
}

TableViewCell* MPAVSelectServer::createServerCellDouble(const QString& identifier, const IndexPath&)
{
    TableViewCell* cell = makeCell(identifier, TableViewCell::Style::Subtitle);
    cell->setBackgroundColor(QColor(0, 0, 0, 0));
    cell->setOpaque(false);
    backgroundImageView(cell)->setImage(rowImage(QStringLiteral("MPserverhead_ohne_player.png"), kServerTopCap));
    dressLabel(cell->textLabel(), 14, true, QColor(85, 85, 85));
    cell->detailTextLabel()->setTextColor(QColor(85, 85, 85));
    return cell;
}

void MPAVSelectServer::configureServerCellDouble(TableViewCell* cell, const IndexPath& modelPath)
{
    ZVServer* server = server4IndexPath(modelPath);
    // The cell may have shown another server before, so both lines are emptied when the path
    // yields none.
    if (!server) {
        cell->textLabel()->setText(QString());
        cell->detailTextLabel()->setText(QString());
        return;
    }
    cell->textLabel()->setText(server->name());
    cell->detailTextLabel()->setText(server->urlIdentity());
    const bool alone = kindOf(modelPath) == RowKind::ServerWithoutPlayers;
    if (ImageView* image = backgroundImageView(cell))
        image->setImage(rowImage(alone ? QStringLiteral("MPserverhead_ohne_player.png") : QStringLiteral("MPserverhead.png"), kServerTopCap));
}

void MPAVSelectServer::tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& tablePath)
{
    if (ZVServer* target = server4IndexPath(playerIndexForTableIndex(tablePath))) {
        for (const auto& [id, checked] : getAllSelections().entries()) {
            ZVPlayer* p = checked.toBool() ? ZVPlayer::findPlayer(id) : nullptr;
            // An id whose player can no longer be found is skipped, and the rest are still moved.
            if (!p)
                continue;
            // A player without a server is sent with udapConnectTo, one on another server with
            // dropTo. With A on the target, B elsewhere and C without a server, A is left alone, B
            // is dropped to the target and C is connected to it.
            if (!p->server())
                p->udapConnectTo(target);
            else if (p->server() != target)
                p->dropTo(target);
        }
    }
    // The page is held weakly and may be gone by now. It is told after the loop, once the moves
    // have been asked for, and also when nobody moved.
    if (multiplayer_)
        multiplayer_->announcePlayersReordered();
    dismissMe();
}

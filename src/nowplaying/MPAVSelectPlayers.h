// MPAVSelectPlayers: the player choice that goes with picking another server
// as current: it lists the players of every server that has any, lets the
// user check those that should follow to the new server, and on done moves
// them there, makes that server current, has every checked member of a group
// rejoin its checked master once both are there, and makes the chosen player
// current.
#pragma once

#include "MPBase.h"

#include <QList>
#include <QPointer>

class NPUIMultiPlayer;
class BarButtonItem;

class MPAVSelectPlayers final : public MPBase {
    Q_OBJECT
public:
    MPAVSelectPlayers(const Dict& selection, NPUIMultiPlayer* page, ZVServer* server, ZVPlayer* player, QObject* parent = nullptr);

    ZVServer* targetServer() const { return targetServer_.data(); }
    void setTargetServer(ZVServer* server) { targetServer_ = server; }
    ZVPlayer* targetPlayer() const { return targetPlayer_.data(); }
    void setTargetPlayer(ZVPlayer* player) { targetPlayer_ = player; }
    QList<ZVServer*> servers() const;
    BarButtonItem* barUnselect() const { return barUnselect_; }

    qreal serverHeight() const override { return 37; }
    qreal serverHeaderHeight() const override { return 37; }

    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& path) override;
    IndexPath tableViewWillSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    bool playerCellAtIndexPath(const IndexPath& tablePath) const override;
    IndexPath playerIndexForTableIndex(const IndexPath& tablePath) const override;
    QString reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const override;
    ZVServer* server4IndexPath(const IndexPath& path) const override;
    ZVPlayer* serverPlayer4IndexPath(const IndexPath& path) const override;
    void configureServerCell(TableViewCell* cell, const IndexPath& modelPath) override;

    bool isChecked(const QString& playerID) const override { return checkedInSelections(playerID); }
    void setCheckedState(bool checked, const QString& playerID) override { storeCheck(checked, playerID); }
    void checkToolbarItems() override;

    void loadView() override;
    void dismissDone();

private:
    QList<QPointer<ZVServer>> servers_;
    QPointer<ZVServer> targetServer_;
    QPointer<ZVPlayer> targetPlayer_;
    QPointer<NPUIMultiPlayer> multiplayer_;
    BarButtonItem* barSelect_ = nullptr;
    BarButtonItem* barUnselect_ = nullptr;
};

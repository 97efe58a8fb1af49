// MPAVSelectServer: the "Music Source" dialog. It lists every known server
// (the current one too) with its players; a tap anywhere in a server's
// block moves the selected players to that server: over UDAP for a player
// without a server, through its old server otherwise. A player already on
// that server stays.
#pragma once

#include "MPBase.h"

#include <QPointer>

class NPUIMultiPlayer;

class MPAVSelectServer final : public MPBase {
    Q_OBJECT
public:
    static const QString kServerCellDouble;

    MPAVSelectServer(const Dict& selection, NPUIMultiPlayer* page, QObject* parent = nullptr);

    qreal serverHeight() const override { return 52; }
    qreal serverHeaderHeight() const override { return 48; }

    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    IndexPath playerIndexForTableIndex(const IndexPath& tablePath) const override;
    QString reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const override;
    ZVServer* server4IndexPath(const IndexPath& path) const override;
    ZVPlayer* serverPlayer4IndexPath(const IndexPath& path) const override;

    CellOperations cellOperations(const QString& identifier) override;
    TableViewCell* createServerCellDouble(const QString& identifier, const IndexPath& modelPath);
    void configureServerCellDouble(TableViewCell* cell, const IndexPath& modelPath);

    void viewDidLoad() override;

private:
    QPointer<NPUIMultiPlayer> multiplayer_;
};

// MPAVSelectPlaylist: the "Synchronize" dialog of the player-management
// page. It lists the sync groups that the checked players belong to, as they
// were when it opened; the group the user taps is the one every checked
// player joins: directly on the current server, after moving from another
// server, or after being pointed at the current server over UDAP.
#pragma once

#include "MPBase.h"

#include <QList>
#include <QPointer>

class NPUIMultiPlayer;
class ZVSyncedPlaylist;

class MPAVSelectPlaylist final : public MPBase {
    Q_OBJECT
public:
    MPAVSelectPlaylist(const Dict& selection, NPUIMultiPlayer* page, QObject* parent = nullptr);

    // The groups offered that still exist, in the order first met.
    QList<ZVSyncedPlaylist*> playlists() const;

    int tableViewNumberOfRowsInSection(TableView*, int section) override;
    qreal tableViewHeightForRowAtIndexPath(TableView*, const IndexPath& path) override;
    void tableViewDidSelectRowAtIndexPath(TableView*, const IndexPath& path) override;
    IndexPath playerIndexForTableIndex(const IndexPath& tablePath) const override;
    QString reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const override;
    ZVPlayer* serverPlayer4IndexPath(const IndexPath& path) const override;
    ZVPlayer* listPlayer4IndexPath(const IndexPath& path) const override;

    void viewDidLoad() override;

private:
    QList<QPointer<ZVSyncedPlaylist>> playlists_;
    QPointer<NPUIMultiPlayer> multiplayer_;
};

// ZVSyncedPlaylist: one sync group of the current server (a master and the
// players in step with it) with its aggregated power, mute and volume, driven
// like one player; on the class side the registry that owns the groups, in
// the order of the player-management page.
//
// Observable keys: "volume", "power", "mute", "digitalVolumeControl",
// "volFeatures" (announced on every recomputation), "master" (an object),
// "playerCount", and "mode" (announced when the master's mode changes).
#pragma once

#include "Observable.h"
#include "Value.h"
#include "ZVServer.h"
#include "ZVSyncedFeatures.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ZVPlayer;

using PlayerList = std::optional<QList<ZVPlayer*>>;  // none, or the players named

class ZVSyncedPlaylist final : public QObject, public Observable, public ZVSyncedFeatures {
    Q_OBJECT
public:
    static constexpr float kGroupStep = 5.0f;
    static constexpr int kNoRegistryRow = -1;  // 4294967295 in 32 bits: no group was ever made

    // --- The registry ------------------------------------------------------------------

    // A new group with the player as master and only member, owned by the registry.
    static ZVSyncedPlaylist* initWithMaster(ZVPlayer* master);
    static QList<ZVSyncedPlaylist*> allSyncedPlaylists();
    static int count();
    // The group that a player's status describes (its master and the players of "sync_slaves").
    static ZVSyncedPlaylist* syncedPlaylistWithMaster(ZVPlayer* master, const PlayerList& players);
    static ZVSyncedPlaylist* findPlaylist4Master(const ZVPlayer* master);
    static ZVSyncedPlaylist* findPlaylist4Player(const ZVPlayer* player);
    // The group of that master, normalised with the players; or, when the
    // players all belong to the master's group, that group's master changes (none answered).
    static ZVSyncedPlaylist* findPlaylist4Master(ZVPlayer* master, const PlayerList& players);
    // Tests: destroy every group and forget the registry.
    static void resetForTests();

    // --- Rows of the player-management page -------------------------------------------------

    static int rows();
    static int rowsInSelection(const QList<ZVSyncedPlaylist*>& selection);
    static IndexPath indexPath4Row(int row);
    static IndexPath indexPath4Row(int row, const QList<ZVSyncedPlaylist*>& selection);
    static ZVPlayer* player4IndexPath(const IndexPath& path);
    static ZVPlayer* player4IndexPath(const IndexPath& path, const QList<ZVSyncedPlaylist*>& selection);
    static bool lastPlayer4IndexPath(const IndexPath& path);

    ~ZVSyncedPlaylist() override;

    // --- Membership ----------------------------------------------------------------------------

    void addPlayer(ZVPlayer* player);
    // True when the group became empty and left the registry.
    bool removePlayer(ZVPlayer* player);
    // Joins the player to the master on the server and moves it into this group.
    void addSyncedPlayer(ZVPlayer* player);
    // The player leaves on the server and forms a group of its own, moved to the
    // registry position when that is a valid one.
    void unSyncPlayer(ZVPlayer* player, int index = -1);
    bool changeMaster(ZVPlayer* player);
    // Takes in the players of the current server, drops the others; none when empty.
    ZVSyncedPlaylist* normalizeList(const PlayerList& players);

    int playerCount() const;
    QList<ZVPlayer*> players() const;
    bool hasPlayer(const ZVPlayer* player) const;
    ZVPlayer* master() const;
    void setMaster(ZVPlayer* master);
    QString mode() const;
    bool isMyself() const override;

    // --- ZVSyncedFeatures ------------------------------------------------------------------

    float volume() const override;
    void setVolume(float volume) override;
    int32_t power() const override;
    void setPower(int32_t power) override;
    int32_t mute() const override;
    void setMute(int32_t mute) override;
    bool digitalVolumeControl() const override;
    void setDigitalVolumeControl(bool on) override;
    int volumeFeatureLevel() const override { return volFeatures(); }
    int volFeatures() const override;
    void setVolFeatures(int features) override;

    // --- Group controls ------------------------------------------------------------------------

    void doPower(bool on) override;
    void doMute(bool on) override;
    // Half of the change shared in proportion to each member's volume, half equally.
    void doVolume(float volume) override;
    void doVolumeWithNumber(const Value& volume) override;
    int doVolumeUp(float step) override;  // the group always steps by 5
    int doVolumeDown(float step) override;

    // --- Following the members ------------------------------------------------------------------

    void registerObservers(ZVPlayer* player);
    void unregisterObservers(ZVPlayer* player);
    // A member key changed: dispatched to "update_<key>:change:" when there is one.
    void observeValueForKeyPath(const QString& key, ZVPlayer* member, const PropertyChange* change);

    void update_volume(ZVPlayer* member, const PropertyChange* change);
    void update_power(ZVPlayer* member, const PropertyChange* change);
    void update_mute(ZVPlayer* member, const PropertyChange* change);
    void update_mode(ZVPlayer* member, const PropertyChange* change);
    void update_digitalVolumeControl(ZVPlayer* member, const PropertyChange* change);
    void update_volFeatures(ZVPlayer* member, const PropertyChange* change);

private:
    // doVolume, with the highest id of the members' commands (-1: none went out).
    int sendVolume(float volume);
    using Update = void (ZVSyncedPlaylist::*)(ZVPlayer*, const PropertyChange*);
    static const QHash<QString, Update>& updateTable();

    explicit ZVSyncedPlaylist(ZVPlayer* master);
    void recomputeAll();
    void leaveRegistry();

    QList<QPointer<ZVPlayer>> players_;
};

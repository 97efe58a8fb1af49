// ZVPlayer: one music player as the system knows it: its identity, its
// observable status and the commands it takes; on the class side the
// process-wide player list, the current player and the player events.
//
// Observable keys (old and new value, announced only on change unless noted):
// "name", "mode", "power", "mute", "volume", "volFeatures",
// "digitalVolumeControl", "time", "duration", "currentTrack", "artwork",
// "playlist_cur_index", "playlist_tracks", "timestamp", "repeat", "shuffle",
// "useCustomRepeat", "useCustomShuffle", "useTrackStat", "rating",
// "syncedPlaylist" (an object), "sleep", "alarm_state".
#pragma once

#include "NotificationCenter.h"
#include "Observable.h"
#include "ServerRequests.h"
#include "Value.h"
#include "ZVAnnounce.h"
#include "ZVNotifierRegistry.h"
#include "ZVServer.h"
#include "ZVSyncedFeatures.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class ZVPlayerHooks;
class ZVSyncedPlaylist;

// The caller's action of a serialized sequence: once per command, with its reply.
using SequenceAction = std::function<void(const Dict& reply, ZVPlayer* player)>;

class ZVPlayer final : public QObject, public Observable, public ZVSyncedFeatures {
    Q_OBJECT
public:
    static constexpr double kMaxUnseen = 120.0;  // seconds before cleanupPlayers drops a player

    // --- The player list -------------------------------------------------------------

    // The player with that id, made when needed; none for the own player on a
    // server that is not the current one.
    static ZVPlayer* ZVPlayerWithID(const QString& playerID, ZVServer* server);
    // The player for one entry of a server's "players_loop", updated from it.
    static ZVPlayer* validateNewPlayer(const Dict& entry, ZVServer* server);
    static ZVPlayer* findPlayer(const QString& playerID);
    static ZVPlayer* findPlayerWithName(const QString& name);
    static QList<ZVPlayer*> allPlayers();
    // The players whose server is that very object, in list order; none: those without a server.
    static QList<ZVPlayer*> playersForServer(const ZVServer* server);
    static int unconRows();
    static ZVPlayer* unconPlayer4IndexPath(const IndexPath& path);
    static IndexPath indexPath4UnconRow(int row);

    static ZVPlayer* currentPlayer();
    // Remembers the id under "currentPlayer" (not saved at once) and announces event 1.
    static void setCurrentPlayer(ZVPlayer* player);

    static void touchAllPlayersOnServers();
    // Removes the players not seen for more than 120 s.
    static void cleanupPlayers();
    // Takes every player of that server out of its sync group.
    static void flushPlayersForServer(const ZVServer* server);

    // The local player client, or none while it was never started.
    static LocalPlayerAccess* localAudioController();
    // Starts the local player toward the server's address; on first use it takes the
    // process-wide client from the provider and closes any connection it had. None
    // (with a logged line, once) while the application has installed no provider.
    static LocalPlayerAccess* initLocalAudioWithIPString(const QString& serverAddress, bool isLossless);
    // The application's local player client (not owned; an empty function: not there).
    static void setLocalAudioProvider(std::function<LocalPlayerAccess*()> provider);

    // --- Hand-over and show-up commands -----------------------------------------------
    // Queued for the player: run when it shows up on the current server, dropped when that
    // server changes. The operations known: "addSyncedPlayer:" on a sync group and
    // "syncPlayer:toPlayerID:" on this class (target none, the master's id as object).
    static void addShowupCmd(const QString& operation, const QString& playerID, QObject* target,
                             const Value& object = Value());
    static void syncPlayer(ZVPlayer* player, const QString& masterID);
    // The current server changed: the players' requests and notifiers go, and the show-up commands.
    static void notifyServerChange(const Notification& notification);

    // What the layers built on the model provide (not owned; none: the answers of "not there").
    static void setHooks(ZVPlayerHooks* hooks);
    static ZVPlayerHooks& hooks();

    // --- Player events -------------------------------------------------------------------

    template <class T>
    static void registerPlayerNotifier(T* target, uint32_t events)
    {
        notifiers().registerNotifier(target, events);
    }
    static void unregisterNotifiersForTarget(const QObject* target);
    // Class launch: bits 16, 1 and 65536, about the current player.
    static void launchNotifications(uint32_t events);
    // Instance launch: bits 2, 4, 8 and 65536 about this player.
    void launchPlayerNotifications(uint32_t events);
    void launchPlaylistNotification();

    // Tests: remove every player, forget the current one, the targets and the class tables.
    static void resetForTests();

    ~ZVPlayer() override;

    // --- Identity and fields ---------------------------------------------------------------

    QString playerID() const { return playerID_; }
    QString name() const { return valueForKey(QStringLiteral("name")).toString(); }
    void setName(const QString& name);
    QString uuid() const { return uuid_; }
    void setUuid(const QString& uuid) { uuid_ = uuid; }
    ZVServer* server() const { return server_.data(); }
    // A server that is not the current one takes the player's features away.
    void setServer(ZVServer* server);
    QString model() const { return model_; }
    void setModel(const QString& model) { model_ = model; }
    bool isplayer() const { return isplayer_; }
    void setIsplayer(bool on) { isplayer_ = on; }
    bool isMyself() const override { return myself_; }
    ZVSyncedPlaylist* syncedPlaylist() const;
    void setSyncedPlaylist(ZVSyncedPlaylist* group);
    bool useLossless() const { return useLossless_; }
    void setUseLossless(bool on) { useLossless_ = on; }
    // Monotonic seconds of the scheduler's clock; none until first seen.
    std::optional<double> lastSeen() const { return lastSeen_; }
    void touch();
    void updateFromUdapPacket(const Dict& packet);
    // Leaves the list and its sync group; destroyed on a later pass.
    void removeFromPlayers();
    // By player id; a player without an id sorts first.
    int compare(const ZVPlayer* other) const;

    // Hands the player to the target server ("connect"; registered first with the online service).
    void dropTo(ZVServer* target);
    // "connect" to the other server through the present one, after the registration with the
    // online service when one is named.
    void handOver(ZVServer* registrar, ZVServer& present, const ZVServer& to);
    // Brings the player to the current server, into the group when one is given.
    void grab(ZVSyncedPlaylist* group);
    // Points a player that waits for a server at it over UDAP.
    void udapConnectTo(ZVServer* server);
    void udapGrab(ZVSyncedPlaylist* group);
    // Joins the master's sync group once the master is on the current server (retrying up to 21 s).
    void syncToPlayerID(const QString& masterID);
    void executeShowupCmds();
    // The own player's bit-rate limit from the server's lossless flag and the settings.
    void setBitrateLimit();
    // From now on the own player follows the bit-rate settings.
    void followBitrateSettings();
    void notifyServerStreamConnected(const Notification& notification);

    QString mode() const { return valueForKey(QStringLiteral("mode")).toString(); }
    int time() const { return int(valueForKey(QStringLiteral("time")).toInt()); }
    // The elapsed time as the screen counts it on between statuses.
    void setTime(int seconds);
    int duration() const { return int(valueForKey(QStringLiteral("duration")).toInt()); }
    Dict currentTrack() const { return valueForKey(QStringLiteral("currentTrack")).toDict(); }
    QString artwork() const { return valueForKey(QStringLiteral("artwork")).toString(); }
    void setArtwork(const QString& artwork);
    int playlist_cur_index() const { return int(valueForKey(QStringLiteral("playlist_cur_index")).toInt()); }
    int playlist_tracks() const { return int(valueForKey(QStringLiteral("playlist_tracks")).toInt()); }
    double timestamp() const { return valueForKey(QStringLiteral("timestamp")).toDouble(); }
    int repeat() const { return int(valueForKey(QStringLiteral("repeat")).toInt()); }
    int shuffle() const { return int(valueForKey(QStringLiteral("shuffle")).toInt()); }
    Dict useCustomRepeat() const { return valueForKey(QStringLiteral("useCustomRepeat")).toDict(); }
    Dict useCustomShuffle() const { return valueForKey(QStringLiteral("useCustomShuffle")).toDict(); }
    bool useTrackStat() const { return valueForKey(QStringLiteral("useTrackStat")).toBool(); }
    float rating() const { return float(valueForKey(QStringLiteral("rating")).toDouble()); }
    int sleep() const { return int(valueForKey(QStringLiteral("sleep")).toInt()); }
    bool alarm_state() const { return valueForKey(QStringLiteral("alarm_state")).toBool(); }
    // The player's "playtrackalbum", or the override setting not switched on.
    bool playothertracks() const;

    // --- ZVSyncedFeatures ------------------------------------------------------------------

    float volume() const override;
    void setVolume(float volume) override;
    int32_t power() const override;
    void setPower(int32_t power) override;
    int32_t mute() const override;
    void setMute(int32_t mute) override;
    bool digitalVolumeControl() const override;
    void setDigitalVolumeControl(bool on) override;
    // 8 absolute volume, 1 relative steps only, 0 no volume control.
    int volumeFeatureLevel() const override;
    int volFeatures() const override;
    void setVolFeatures(int features) override;

    // --- Status -------------------------------------------------------------------------------

    // (Re)subscribes the status and the external-volume information on the current server.
    void subscribeUpdate();
    void processCometUpdate(const Dict& message);
    void playerUpdate(const Dict& data);
    // True when the current track changed.
    bool updateTrackData(const Dict& track);
    void updateTrackStat(const Dict& track);
    void refreshTrackStat(const Dict& reply);
    void processGetVolumeUpdate(const Dict& message);
    // The volume subscription's acknowledgement: one external-volume query 0.25 s later.
    void doGetVolumeSub();
    // Sends one external-volume query for the current player.
    static void doGetVolumeSubOfCurrentPlayer();
    void processPreferenceUpdate(const Dict& reply);
    void processAlarmsUpdate(const Dict& reply);
    // One status query without subscription; the reply goes to the action.
    int singleUpdateWithTarget(QObject* target, const MessageAction& action, const ErrorAction& error);

    // Playlist-edit suppression: while the page's own edit is being confirmed,
    // a status that shows the track count the page expects is no reason to reload.
    void addInhibit(bool oneTrackLess = false);
    void resetInhibit(bool clear = false);  // without clear: one down, also below zero
    bool checkInhibit() const;

    // --- Sending -------------------------------------------------------------------------------

    // The message id, or -1 when nothing was sent (no server, stream not subscribed).
    int requestCMD(const Value& fragment, QObject* target, const MessageAction& action, const FeedbackAction& feedback,
                   const ErrorAction& error);
    int requestCMD(const Value& fragment, QObject* target, const MessageAction& action, const ErrorAction& error);
    int requestCMD(const Value& fragment);
    // One POST with one message per fragment; the action gets each reply. Ids in
    // fragment order, or a null list when nothing was sent.
    List requestMultipleCMDs(const List& fragments, QObject* target, const MessageAction& action,
                             const FeedbackAction& feedback, const ErrorAction& error);
    void playlistMultipleCMDs(const List& fragments);
    // Each fragment after the previous one's reply; the first id, or -1. A failed
    // command reports once and ends the sequence.
    int requestMultipleCMDsSerialized(const List& fragments, QObject* target, const SequenceAction& action,
                                      const ErrorAction& error);
    void serializedNext(const Dict& reply);
    void serializedError(const QString& error, QObject* request);
    // Sequences still waiting for a reply (tests).
    static int pendingSequences();

    // --- Commands ------------------------------------------------------------------------------

    void doPlayPause(bool play);
    void doSkip(bool forward);
    void doPower(bool on) override;
    void doMute(bool on) override;
    // Clamped to 0..100: a negative number would be taken as a relative step.
    void doVolume(float volume) override;
    // The same; the command's id, 0 when the volume needed none, -1 when it could not go out.
    int volumeCommand(float volume);
    void doVolumeWithNumber(const Value& volume) override;
    // The estimate of the new volume is made only when the command went out.
    int doVolumeUp(float step) override;
    int doVolumeDown(float step) override;
    int gotoTrack(int index, QObject* target, const MessageAction& action, const ErrorAction& error);
    int moveTrack(int from, int to, QObject* target, const MessageAction& action, const ErrorAction& error);
    int deleteTrack(int index, QObject* target, const MessageAction& action, const ErrorAction& error);
    // Highest index first, all in one POST.
    List deleteTracks(const QList<int>& indexes, QObject* target, const MessageAction& action, const ErrorAction& error);
    int clearPlaylistWithTarget(QObject* target, const MessageAction& action, const ErrorAction& error);
    void playlistControl(const QString& mode, const QString& element);
    void playlistControl(const QString& mode, const Dict& criterion);
    // ["playlistcontrol", "cmd:<mode>", "<key>:<value>" per criterion entry]: each a word of its own.
    static List playlistControlWords(const QString& mode, const Dict& criterion);
    void xmlControl(const QString& command, const QString& mode, const Value& itemID);
    void xmlControl(const QString& command, const QString& mode, const Value& itemID, const QString& search);
    void playlistPlay(const QString& item);
    // Section 0 artist, 1 album, 2 genre, 3 track; others send nothing.
    void searchAction(int section, const QString& mode, const QString& search);
    int getTrackStatRating(const Value& trackID, QObject* target, const MessageAction& action);
    void setTrackStatRating(int rating, const Value& trackID);

private:
    ZVPlayer(const QString& playerID, bool myself);
    static ZVNotifierRegistry<PlayerAnnounce>& notifiers();
    // Stream notifiers, queued requests, observations, group: what a removed player lets go of.
    void letGo();
    void applySyncKeys(const Dict& data);
    void volumeFollowed(float volume);
    void setStepEstimate(float step);
    void sendStatusFollowUps();
    void dropSequences();
    static void resetStatusTables();
    static void resetSequences();

    QString playerID_;
    QString uuid_;
    QPointer<ZVServer> server_;
    QString model_;
    bool isplayer_ = false;
    bool myself_ = false;
    bool playtrackalbum_ = false;
    bool useLossless_ = false;
    bool alarmsEnabled_ = false;
    std::optional<double> lastSeen_;
    int inhibit_ = 0;
    int inhibitTracks_ = 0;
    bool removed_ = false;
};

// PlayerDouble: the players of the server double. It lists them in the
// "serverstatus" "players_loop", answers their status (one-shot and
// subscribed, with "playlist_loop", "buttons", "sync_master"/"sync_slaves"),
// "getexternalvolumeinfo", "playerpref", "alarms" and "trackstat" as the
// captured server types them, lets the commands it receives change the
// player (volume, mute, power, transport, playlist, sync, name), answers
// "sync ?" and "mixer volume ?", takes "connect" (a link between doubles moves the player) and then
// pushes the new status on the player's subscription. Every command a player
// receives is kept, in order, with the POST that carried it.
#pragma once

#include "CometdDouble.h"
#include "HttpDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class PlayerDouble final : public QObject {
    Q_OBJECT
public:
    struct Player {
        QString id;
        QString name;
        QString model = QStringLiteral("squeezebox2");
        bool isplayer = true;
        bool connected = true;
        QString mode = QStringLiteral("stop");
        bool power = true;
        int volume = 50;
        bool muted = false;
        List playlist;  // track entries as the status carries them
        int index = 0;
        double time = 0;
        int repeat = 0;
        int shuffle = 0;
        double timestamp = 1797587164.34394;
        QString master;    // the master's id while synchronised
        Dict extra;        // further status keys, merged last
        List volumeInfo;   // the "getexternalvolumeinfo" data
        bool digitalVolumeControl = true;  // as the listing's player preference says
        bool alarmsEnabled = false;
        List alarms;       // "alarms_loop" entries
    };

    PlayerDouble(HttpDouble& http, CometdDouble& cometd, QObject* parent = nullptr);

    // A player listed by the server, with the captured album loaded and stopped.
    Player& addPlayer(const QString& id, const QString& name, const QString& model = QStringLiteral("squeezebox2"));
    Player* player(const QString& id);
    void removePlayer(const QString& id);
    int count() const { return int(players_.size()); }
    QStringList ids() const;

    // A captured track entry, with another id and title; "remote" as the server types it.
    static Dict track(int id, const QString& title, bool remote = false);
    // The captured album "Symphony in A 440", four tracks.
    static List capturedPlaylist();

    void sync(const QString& masterID, const QStringList& slaveIDs);
    void setRating(const Value& trackID, int rating) { ratings_.insert(trackID.toString(), rating); }
    void setTrackStatAvailable(bool on) { trackstat_ = on; }
    // Commands after a change push the player's status on its subscription (on by default).
    void setPushAfterCommands(bool on) { pushAfterCommands_ = on; }

    // Answers a player's commands before the ones above (a null answer passes
    // them on), and completes every status it reports (the playing player).
    using Extension = std::function<Value(Player& player, const List& words)>;
    using StatusExtension = std::function<void(const Player& player, const List& words, Dict& status)>;
    void setExtensions(Extension commands, StatusExtension status)
    {
        extension_ = std::move(commands);
        statusExtension_ = std::move(status);
    }

    // The status the server would report now (for the words of a status query).
    Dict status(const QString& id, const List& words = List()) const;
    // Pushes it on the player's status subscription; false when there is none.
    bool pushStatus(const QString& id);

    // The command words received for a player, in order (requests and subscriptions).
    QList<List> commands(const QString& id) const;
    QList<List> commands(const QString& id, const QString& command) const;
    // The /slim/request commands of each POST that carried any for this player.
    QList<QList<List>> posts(const QString& id) const;

Q_SIGNALS:
    // A command that changed the player, after the change.
    void commandApplied(const QString& playerID, const List& words);

private:
    Value answer(const QString& id, const List& words);
    Value serverstatus(const List& words) const;
    bool apply(Player& p, const List& words);
    void pushSoon(const QStringList& ids);
    QStringList groupOf(const QString& id) const;

    HttpDouble& http_;
    CometdDouble& cometd_;
    std::vector<std::unique_ptr<Player>> players_;
    QHash<QString, int> ratings_;
    bool trackstat_ = true;
    bool pushAfterCommands_ = true;
    Extension extension_;
    StatusExtension statusExtension_;
};

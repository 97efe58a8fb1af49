// PlayingPlayerDouble: what the double's players do as they play: the
// elapsed time runs on with the clock while a player plays, a seek sets it,
// the playlist is read page by page ("status" with a start and a count),
// named, saved and listed ("playlist name", "playlist save", "playlists"
// with a search and pages), and "playlist shuffle" sets its shuffle mode.
// Track entries and status keys ("remoteMeta", "buttons", covers, remote
// streams) come from the player's own data.
#pragma once

#include "PlayerDouble.h"

#include <QHash>
#include <QStringList>

class PlayingPlayerDouble {
public:
    explicit PlayingPlayerDouble(PlayerDouble& players);

    // Saved playlists, as the server lists them; each keeps its id (1000 on) when others go.
    void addSavedPlaylist(const QString& name);
    bool removeSavedPlaylist(int id);
    QStringList savedPlaylists() const;
    // The id of a saved playlist, -1 for none.
    int savedPlaylistId(const QString& name) const;
    // The "playlists" reply for these words (a start, a count, "search:").
    Value playlistsReply(const List& words) const;
    // The name the server gives the playlist of a player (none: unnamed).
    void setPlaylistName(const QString& playerID, const QString& name) { names_.insert(playerID, name); }

private:
    Value command(PlayerDouble::Player& player, const List& words);
    void complete(const PlayerDouble::Player& player, const List& words, Dict& status) const;
    double elapsed(const PlayerDouble::Player& player) const;
    void pushLater(const QString& id);

    PlayerDouble& players_;
    QHash<QString, double> playingSince_;  // player id -> clock when its time last counted
    QStringList saved_;
    QHash<QString, QString> names_;
};

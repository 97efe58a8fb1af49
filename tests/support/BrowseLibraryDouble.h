// BrowseLibraryDouble: the generated library as the browse screens ask for
// it, once switched on: the tracks of every album (disc and track numbers,
// albums of two discs, compilations of "Various Artists" whose tracks have
// artists of their own, now and then a track without number), "albums" in
// the server's sort orders ("album", "artflow", "artistalbum", "yearalbum",
// "new") and by artist, genre, year or compilation, "titles" by album,
// artist, genre, year or search in "tracknum", "albumtrack" or "title"
// order, "search" by category, saved playlists with their tracks
// ("playlists tracks", "jiveplaylists delete"), and the "contextmenu" and
// "trackinfo" menus of an item with their actions. A player's
// "playlistcontrol" and "playlist loadtracks" fill its playlist with the
// tracks they name, so its status follows. Answers take the types the
// captured server sends. Until switched on it answers nothing and the
// generated library answers as before.
#pragma once

#include "CometdDouble.h"
#include "JsonRpcDouble.h"
#include "LibraryDouble.h"
#include "PlayerDouble.h"
#include "PlayingPlayerDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class BrowseLibraryDouble final : public QObject {
    Q_OBJECT
public:
    inline static const QString kVariousArtists = QStringLiteral("Various Artists");

    struct Track {
        int id = 0;
        QString title;
        int albumId = 0;
        int disc = 1;
        int discCount = 1;
        int tracknum = 0;  // 0: the track has no number
        int duration = 0;
        int artistId = 0;
    };
    // Damage of one album's entries, as libraries have it.
    enum class AlbumFault { None, NoArtist, YearZero, NoYear };

    BrowseLibraryDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, LibraryDouble& library, PlayerDouble& players,
                        PlayingPlayerDouble& playing, QObject* parent = nullptr);

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_ && library_.isGenerated(); }

    // --- The catalogue ---------------------------------------------------------------------
    // The tracks of an album in the server's order (disc, then number).
    std::vector<Track> tracksOfAlbum(int albumId) const;
    std::optional<Track> track(int trackId) const;
    QString artistOfTrack(const Track& t) const;
    // The album's artist as the server lists it ("Various Artists" for a compilation).
    QString albumArtist(const LibraryDouble::Album& album) const;
    // The first album (in title order) with tracks on two discs, and the first compilation; 0 for none.
    int multiDiscAlbum() const;
    int compilationAlbum() const;

    void setAlbumFault(int albumId, AlbumFault fault) { albumFaults_.insert(albumId, fault); }
    // Every reply of "albums" and "titles" carries its first item twice.
    void setDuplicateIds(bool on) { duplicateIds_ = on; }

    // --- Saved playlists ---------------------------------------------------------------------
    // A playlist of these tracks (ids), listed by the server; its id.
    int addPlaylist(const QString& name, const QList<int>& trackIds);
    bool hasPlaylist(int id) const { return playlists_.contains(id); }
    // The server answers "jiveplaylists delete" with an error and keeps the playlist.
    void setRefuseDeletes(bool on) { refuseDeletes_ = on; }
    // The playlist goes without a word (deleted elsewhere).
    void removePlaylist(int id);

    // --- What happened -----------------------------------------------------------------------
    // The reply data for these command words, not counted as a query; null for none.
    Value peek(const List& words);
    // Every command answered here, as its words.
    const QList<List>& queries() const { return queries_; }
    QList<List> queries(const QString& command) const;

private:
    Value respond(const QString& playerID, const List& words);
    Value albums(const List& words);
    Value titles(const List& words);
    Value search(const List& words);
    Value playlistTracks(const List& words);
    Value deletePlaylist(const List& words);
    Value contextMenu(const List& words, bool trackInfo);
    void played(const QString& playerID, const List& words);

    // The albums that match the filters, in the order of the sort word.
    std::vector<const LibraryDouble::Album*> albumRows(const QHash<QString, QString>& params) const;
    std::vector<Track> trackRows(const QHash<QString, QString>& params) const;
    Dict albumItem(const LibraryDouble::Album& album, const QString& tags, const QString& sort) const;
    Dict trackItem(const Track& t, const QString& tags) const;
    // The entry of a player's playlist for a track.
    Dict playlistEntry(const Track& t) const;
    const LibraryDouble::Album* findAlbum(int id) const { return library_.album(id); }
    QString artistName(int id) const;
    QString genreName(int id) const;

    LibraryDouble& library_;
    PlayerDouble& players_;
    PlayingPlayerDouble& playing_;
    bool enabled_ = false;
    bool duplicateIds_ = false;
    bool refuseDeletes_ = false;
    QHash<int, AlbumFault> albumFaults_;
    struct Playlist {
        QString name;
        QList<int> trackIds;
    };
    QHash<int, Playlist> playlists_;  // by playlist id
    QList<List> queries_;
};

// MusicFolderDouble: the server double's music folder. "musicfolder <start>
// <count>" with "folder_id:" (none for the top) lists a folder's entries in
// "folder_loop" as the captured server does: ids as numbers, "filename",
// "type" ("folder", "playlist", "track") and, when the tags hold "s",
// "textkey"; sub-folders and playlist files by name first, then tracks by
// file name. A folder that is gone lists nothing. A player's
// "playlistcontrol" naming a folder, a playlist file or a track fills its
// playlist with those tracks, so its status reports them.
//
// The folders from the start: artists with albums, one artist folder holding
// a single album folder, one holding a folder and tracks, a folder of
// playlist files, and a folder of 60 tracks.
#pragma once

#include "CometdDouble.h"
#include "JsonRpcDouble.h"
#include "PlayerDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class MusicFolderDouble final : public QObject {
    Q_OBJECT
public:
    static constexpr int kTop = 0;

    struct Entry {
        int id = 0;
        int parent = kTop;
        QString filename;
        QString type;        // "folder", "playlist", "track"
        QList<int> tracks;   // a playlist file's tracks
    };

    MusicFolderDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, PlayerDouble& players, QObject* parent = nullptr);

    int addFolder(int parent, const QString& name);
    int addTrack(int parent, const QString& filename);
    int addPlaylistFile(int parent, const QString& filename, const QList<int>& tracks);
    // An entry that names an existing id (a folder linked into itself, say).
    void addLink(int parent, int id);
    // The entry and everything in it go.
    void remove(int id);
    // A folder's entries in the server's order.
    std::vector<Entry> entries(int folder) const;
    const Entry* entry(int id) const;
    // The id of the entry of that file name in the folder, 0 for none.
    int idOf(int folder, const QString& filename) const;
    // The tracks a folder, playlist file or track stands for, in order.
    QList<int> tracksOf(int id, int depth = 0) const;

    // "count" of that folder is this value instead; null restores the true one.
    void setCount(int folder, const Value& count);

    // Every "musicfolder" query, as its words.
    const QList<List>& queries() const { return queries_; }

private:
    Value respond(const List& words);
    void played(const QString& playerID, const List& words);
    Dict track(int id) const;
    void addCatalogue();

    PlayerDouble& players_;
    QHash<int, Entry> entries_;
    QHash<int, QList<int>> links_;  // folder -> linked ids
    QHash<int, Value> counts_;
    int nextId_ = 26;
    QList<List> queries_;
};

// LibraryDouble: a music library of any size made from a seed, answered by
// the server double as the captured server answers it: "albums", "artists",
// "genres" and "titles" paged by start and count, with the captures' value
// types and "count" in every reply (the loop left out when a page is empty),
// over Cometd and JSON-RPC alike; covers at "/music/<id>/cover_<w>x<h>_f".
// Tests change the library between requests and script faults (a reply
// without its loop, another count, damaged covers).
//
// Until generate() runs it answers nothing and the captures answer as before.
#pragma once

#include "ArtworkDouble.h"
#include "CometdDouble.h"
#include "JsonRpcDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LibraryDouble final : public QObject {
    Q_OBJECT
public:
    struct Album {
        int id = 0;
        QString title;
        int artistId = 0;
        int genreId = 0;
        int year = 0;
        bool compilation = false;
        QString artwork;  // the artwork track id; empty: no cover
    };
    struct Artist {
        int id = 0;
        QString name;
    };
    struct Genre {
        int id = 0;
        QString name;
    };
    struct Track {
        int id = 0;
        QString title;
        int albumId = 0;
        int tracknum = 0;
        int duration = 0;
    };
    enum class CoverFault { None, NotAnImage, Html, Empty, Huge };

    LibraryDouble(CometdDouble& cometd, JsonRpcDouble& jsonrpc, ArtworkDouble& artwork, QObject* parent = nullptr);

    // A new library of that many albums (with about a third as many artists,
    // twelve genres and two tracks per album), the same for the same seed.
    void generate(int albums, quint32 seed = 1);
    bool isGenerated() const { return generated_; }

    const std::vector<Album>& albums() const { return albums_; }
    const std::vector<Artist>& artists() const { return artists_; }
    const std::vector<Genre>& genres() const { return genres_; }
    int trackCount() const { return int(tracks_.size()); }
    const Album* album(int id) const;

    // --- Changes ---------------------------------------------------------------------------
    int addAlbum(const QString& title, const QString& artist, bool withCover = true);
    void removeAlbum(int id);
    int addArtist(const QString& name);
    // Called before every query is answered, with its command and start: the library may change there.
    void setBeforeAnswer(std::function<void(const QString& command, int start)> hook) { beforeAnswer_ = std::move(hook); }

    // --- Faults ----------------------------------------------------------------------------
    // The page of that command at that start comes without its loop.
    void dropLoopAt(const QString& command, int start) { droppedLoops_.insert(command + u'@' + QString::number(start)); }
    // "count" is this value instead (a text, a negative number, ...); null restores the true one.
    void setCount(const QString& command, const Value& count) { counts_.insert(command, count); }
    // Item ids sent as texts.
    void setIdsAsText(bool on) { idsAsText_ = on; }
    void setCoverFault(const QString& artworkId, CoverFault fault) { coverFaults_.insert(artworkId, fault); }

    // --- What happened -----------------------------------------------------------------------
    struct Query {
        QString command;
        int start = 0;
        int count = 0;
        QStringList params;
    };
    const QList<Query>& queries() const { return queries_; }
    QList<Query> queries(const QString& command) const;
    int coversServed() const { return coversServed_; }

    // The reply data for these command words; null for a command the library does not answer.
    Value answer(const List& words) { return respond(words, true); }
    // The same, not counted as a query and with no change before it.
    Value peek(const List& words) { return respond(words, false); }
    // The title as the server sorts it: leading "The " dropped, case folded.
    static QString sortTitle(const QString& title);

private:
    Value respond(const List& words, bool asServer);
    List albumItems(const QStringList& params, int start, int count, int& total) const;
    List artistItems(const QStringList& params, int start, int count, int& total) const;
    List genreItems(int start, int count, int& total) const;
    List titleItems(const QStringList& params, int start, int count, int& total) const;
    Value id(int id) const;
    std::optional<QPair<QByteArray, QByteArray>> cover(const QString& artworkId, const QString& name);
    QString artistName(int id) const;
    QString genreName(int id) const;
    // The albums in the server's order for a sort word, kept until the library changes.
    const std::vector<int>& albumOrder(const QString& sort) const;
    void changed();

    bool generated_ = false;
    std::vector<Album> albums_;
    std::vector<Artist> artists_;
    std::vector<Genre> genres_;
    std::vector<Track> tracks_;
    int nextAlbumId_ = 1;
    int nextArtistId_ = 1;
    int nextTrackId_ = 1;
    QSet<QString> artworkIds_;
    QHash<int, QString> artistNames_;
    mutable QHash<QString, std::vector<int>> albumOrders_;
    mutable std::optional<List> artistPage_;
    mutable QHash<int, size_t> albumPositions_;
    std::function<void(const QString&, int)> beforeAnswer_;
    QSet<QString> droppedLoops_;
    QHash<QString, Value> counts_;
    bool idsAsText_ = false;
    QHash<QString, CoverFault> coverFaults_;
    QList<Query> queries_;
    int coversServed_ = 0;
};

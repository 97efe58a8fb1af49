// ItemMenuDouble: the plug-in item menus of the server double and its radio
// and music-service lists. "<cmd> items <start> <count>" with "item_id:" (and
// "search:") answers the children of that item in "loop_loop", paged, with
// "count", "offset" and "title"; "radios" and "music_services" list the
// providers in "radioss_loop" and "music_servicess_loop". A catalogue is
// there from the start: podcasts with images, playlists inside playlists, a
// text to read, a search item, radio providers (one taking a search text),
// a long alphabetic menu and a long menu in the server's own order.
//
// Plays are kept, in order, with their player: "<cmd> playlist <mode>
// item_id:<id>" (the item's audio, a playlist's audio items, fill the
// player's playlist), "playlist load|insert|add <address>" (a remote
// stream) and "favorites add". Tests change the menus and script faults:
// items without names, a "count" that lies, ids as numbers, a cycle, a
// command the server does not know.
#pragma once

#include "CometdDouble.h"
#include "HttpDouble.h"
#include "JsonRpcDouble.h"
#include "PlayerDouble.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ItemMenuDouble final : public QObject {
    Q_OBJECT
public:
    ItemMenuDouble(HttpDouble& http, CometdDouble& cometd, JsonRpcDouble& jsonrpc, PlayerDouble& players, QObject* parent = nullptr);

    // --- The menus -----------------------------------------------------------------------
    // The children of an item ("" for the root) of a plug-in command's menu, as the server lists them.
    void setItems(const QString& cmd, const QString& parentId, const List& items);
    List items(const QString& cmd, const QString& parentId = QString()) const;
    // A browser item, as the server's plug-ins make them; the flags as the
    // server types them (numbers 0 and 1).
    static Dict item(const QString& id, const QString& name, const QString& type, bool hasitems, bool isaudio,
                     const QString& image = QString());
    // What a search item (or a provider taking a search text) answers: three audio items made from the text.
    static List searchResults(const QString& parentId, const QString& text);
    // The id of the catalogue's item of that name in that menu ("" for none).
    QString idOf(const QString& cmd, const QString& name) const;

    void setRadios(const List& providers) { radios_ = providers; }
    List radios() const { return radios_; }
    void setMusicServices(const List& providers) { services_ = providers; }
    List musicServices() const { return services_; }
    // A provider as the server lists it.
    static Dict provider(const QString& cmd, const QString& name, const QString& icon, bool takesSearch = false);

    // --- Faults ------------------------------------------------------------------------------
    // "count" of that menu is this value instead (a text, a lie); null restores the true one.
    void setCount(const QString& cmd, const QString& parentId, const Value& count);
    // The command is unknown to the server: nothing here answers it.
    void refuse(const QString& command) { refused_.insert(command); }

    // --- What happened -------------------------------------------------------------------
    struct Play {
        QString player;
        List words;
    };
    const QList<Play>& plays() const { return plays_; }
    // The words of every "<cmd> items" query of that command, in order.
    QList<List> itemQueries(const QString& cmd) const;
    // Every "radios" and "music_services" query, in order.
    QStringList providerQueries() const { return providerQueries_; }

private:
    Value respond(const QString& playerID, const List& words);
    Value itemsReply(const QString& cmd, const List& words);
    Value played(const QString& playerID, const List& words);
    // The audio an item stands for: itself, or the audio inside it.
    List audioOf(const QString& cmd, const QString& id, int depth = 0) const;
    Dict findItem(const QString& cmd, const QString& id) const;
    void fill(const QString& playerID, const QString& mode, const List& entries);
    void addCatalogue();
    // An address on the double's own host (known once it listens).
    static QString imageUrl(const QString& path);

    HttpDouble& http_;
    PlayerDouble& players_;
    QHash<QString, List> menus_;     // "<cmd>|<parent id>" -> items
    QHash<QString, Value> counts_;   // the same keys -> a scripted "count"
    QHash<QString, QString> titles_; // the same keys -> the reply's "title"
    List radios_;
    List services_;
    QSet<QString> refused_;
    QList<Play> plays_;
    QList<List> queries_;
    QStringList providerQueries_;
};

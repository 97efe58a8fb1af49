/*
 * Builds the context menu screen for one track: the server's list for a command, plus entries made
 * here from the track's own fields. forTrack creates the screen, gives it the list and then the
 * entries that entriesForTrack returns. What those entries are depends on the track's fields, the
 * current server and the string table, so there may be none.
 */
#include "BVPlaylistItemContextMenu.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "StringZorvo.h"
#include "ZVContextMenu.h"
#include "ZVServer.h"

namespace {
// The words become the command list, so {"biography", "get"} ends up as actions.go.cmd with two
// elements, beside actions.go.params.
Dict goEntry(const QString& text, const QStringList& words, const Dict& params)
{
    List cmd;
    for (const QString& w : words)
        cmd.append(w);
    return Dict{{QStringLiteral("text"), text},
                {QStringLiteral("actions"), Dict{{QStringLiteral("go"), Dict{{QStringLiteral("cmd"), cmd}, {QStringLiteral("params"), params}}}}}};
}
}

BVPlaylistItemContextMenu* BVPlaylistItemContextMenu::forTrack(const QString& title, const QString& itemTitle, const Value& command,
                                                               const Dict& windowFields, const Dict& context, const Dict& track)
{
    auto* screen = new BVPlaylistItemContextMenu(title, command, windowFields, kServerOrder);
    screen->setMenuContext(context);
    // The list reports back through the screen, so the screen has to exist before the list is
    // made.
    std::unique_ptr<ZVContextMenu> list = ZVContextMenu::withCommand(command, ZVBaseList::Action(screen, [screen](ZVBaseList* l) {
        screen->announceListNew(l);
    }));
    // A null title keeps the list's own; an empty one that is not null is still set.
    if (!itemTitle.isNull())
        list->setTitle(itemTitle);
    screen->setList(std::move(list));
    const List entries = entriesForTrack(track);
    if (!entries.isEmpty())
        screen->addCustomItems(entries);
    return screen;
}

List BVPlaylistItemContextMenu::entriesForTrack(const Dict& track)
{
    List entries;
    if (track.isNull())
        return entries;
    const AppDelegate& app = AppDelegate::shared();
    const ZVServer* server = ZVServer::currentServer();
    if (server && server->canGlobalsearch()) {
        const struct {
            const char* field;
            const char* token;
        } searches[] = {{"title", "SEARCHFOR_SONGTITLE"}, {"artist", "SEARCHFOR_ARTIST"}, {"album", "SEARCHFOR_ALBUM"}};
        for (const auto& s : searches) {
            const QString field = QString::fromLatin1(s.field);
            const Value value = nonNullObjextForKey(track, field);
            if (value.isNull())
                continue;
            // The second argument is the text for a missing token, for example "Search for
            // artist", so a search entry does not depend on the string table.
            const QString text = app.globalDictString(QString::fromLatin1(s.token), fillTemplate(QStringLiteral("Search for %@"), {field}));
            if (text.isEmpty())
                continue;
            entries.append(goEntry(text, {QStringLiteral("globalsearch"), QStringLiteral("items")},
                                   Dict{{QStringLiteral("search"), value}, {QStringLiteral("menu"), QStringLiteral("globalsearch")}}));
        }
    }
    // Only where the string table names them: a token without text leaves its entry out.
    const auto named = [&](const char* token) { return app.globalDictString(QString::fromLatin1(token), QString()); };
    const Value album = nonNullObjextForKey(track, QStringLiteral("album"));
    const QString artist = stringForKey(track, QStringLiteral("artist"));
    if (!album.isNull()) {
        // Both entries need the album; the artist is added to their parameters when the track has
        // one.
        for (const auto& [token, word] : {std::pair{"PLUGIN_ALBUMREVIEW", "albumreview"}, std::pair{"PLUGIN_ALBUMCREDITS", "albumcredits"}}) {
            const QString text = named(token);
            if (text.isEmpty())
                continue;
            Dict params{{QStringLiteral("album"), album}, {QStringLiteral("menu"), QStringLiteral("1")}};
            if (!artist.isNull())
                params.insert(QStringLiteral("artist"), artist);
            entries.append(goEntry(text, {QString::fromLatin1(word), QStringLiteral("get")}, params));
        }
    }
    // The biography needs an artist but no album, so it stands outside the album block.
    if (!artist.isNull()) {
        const QString text = named("PLUGIN_BIOGRAPHY");
        if (!text.isEmpty())
            entries.append(goEntry(text, {QStringLiteral("biography"), QStringLiteral("get")},
                                   Dict{{QStringLiteral("artist"), track.value(QStringLiteral("artist"))}, {QStringLiteral("menu"), QStringLiteral("1")}}));
    }
    return entries;
}

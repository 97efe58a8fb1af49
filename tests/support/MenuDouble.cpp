/*
 * Answers the menu commands that reach the Cometd double, and pushes menu changes to players.
 * Command words go through answer(), which tries the main menu, then the registered item menus,
 * then the plain action commands, and returns a null Value when none of them fits. The main menu
 * takes two steps: a "menu" query marks the player in fullMenuOwed_ and queues a push, and the
 * next "menustatus" answer for that player takes the mark and carries the items. Item menus are
 * stored replies cut to the requested page, except the albums, which are built from the library at
 * each query.
 */
#include "MenuDouble.h"

#include "Captures.h"
#include "Json.h"

#include <QMetaObject>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// The captures hold whole JSON-RPC replies; what the menus serve is the dictionary under "result".
Dict capturedReply(const char* file)
{
    return Json::read(Captures::bytes(S("jsonrpc-more/") + S(file))).toDict().value(S("result")).toDict();
}

// The fallback serves both for a null word and as the default handed to the number conversion, so
// a query without start or count still gets a page.
int wordAsInt(const List& words, int at, int fallback)
{
    const Value v = words.at(at);
    return v.isNull() ? fallback : int(v.toInt(fallback));
}

// A null `params` leaves the key out altogether, which is different from sending an empty
// dictionary.
Dict action(const List& cmd, const Dict& params = Dict::null())
{
    Dict a{{"player", 0}, {"cmd", cmd}};
    if (!params.isNull())
        a.insert(S("params"), params);
    return a;
}
}

// The responder captures `this`, so the Cometd double must not ask it for answers once this object
// is gone.
MenuDouble::MenuDouble(CometdDouble& cometd, LibraryDouble& library, QObject* parent)
    : QObject(parent), cometd_(cometd), library_(library), mainMenu_(capturedMainMenu())
{
    cometd_.addResponder([this](const QString& player, const List& words) { return answer(player, words); });
    addScriptedMenus();
}

// Each stream chunk is parsed as a list of messages, and the first whose data begins with
// "menustatus" supplies the items, found at index 1. The deep copy keeps the menu separate from
// the parsed message. Without such a message the main menu is an empty list.
List MenuDouble::capturedMainMenu()
{
    for (const QByteArray& chunk : Captures::streamChunks(S("cometd/f-stream.response.bin"))) {
        for (const Value& m : Json::read(chunk).toList()) {
            const List data = m.toDict().value(S("data")).toList();
            if (!data.isNull() && data.at(0) == Value("menustatus"))
                return data.at(1).toList().deepCopy();
        }
    }
    return List();
}

// The channel is "/<client id>/slim/menustatus/<player>", and the data has the same order as the
// captured push: name, items, change, player.
bool MenuDouble::pushChange(const QString& change, const List& items, const QString& playerID)
{
    const QString channel = S("/") + cometd_.clientId() + S("/slim/menustatus/") + playerID;
    return cometd_.push(channel, List{S("menustatus"), items, change, playerID});
}

// Put in front because the search takes the first match: a menu set later by a test wins over a
// scripted one with the same words.
void MenuDouble::setItemMenu(const QStringList& words, const QStringList& params, const Dict& reply)
{
    itemMenus_.prepend(ItemMenu{words, params, reply});
}

// The order matters for words that are both a menu and a command: "favorites items" finds its item
// menu, while "favorites playlist play" matches none and falls through to doCommands_, which gives
// {}. An empty Dict means done; a null Value means not answered here.
Value MenuDouble::answer(const QString& playerID, const List& words)
{
    const QString command = words.at(0).toString();
    if (command == QLatin1String("menustatus") || command == QLatin1String("menu"))
        return mainMenuReply(playerID, words);
    const Value item = itemMenuReply(words);
    if (!item.isNull())
        return item;
    return doCommands_.contains(command) ? Value(Dict()) : Value();
}

Value MenuDouble::mainMenuReply(const QString& playerID, const List& words)
{
    if (words.at(0) == Value("menustatus")) {
        // The subscription itself brings nothing; the menu query owes the whole menu.
        const bool owed = fullMenuOwed_.remove(playerID);
        return List{S("menustatus"), owed ? mainMenu_ : List(), S("add"), playerID};
    }
    // Counts direct and pushed menu queries alike, but not "menustatus" subscriptions.
    ++menuQueries_;
    // "direct:1" may stand anywhere among the words; start and count are read from positions 1 and
    // 2.
    for (const Value& w : words) {
        if (w == Value("direct:1"))
            return page(Dict{{"item_loop", mainMenu_}, {"count", mainMenu_.size()}}, wordAsInt(words, 1, 0), wordAsInt(words, 2, 100));
    }
    fullMenuOwed_.insert(playerID);
    // Queued so that the {} below is returned before the push is made; a direct call would send
    // the menu ahead of its own reply. The mark has to be set before this runs, as it decides
    // whether the items are included. With `this` as context, Qt drops the call if the double is
    // destroyed first.
    QMetaObject::invokeMethod(this, [this, playerID] { cometd_.pushSubscription(S("menustatus"), playerID); }, Qt::QueuedConnection);
    return Dict();
}

// A menu matches when the command begins with its words and holds all its params, in any position.
// Words are compared whole, so "sleep" does not match "sleepsettings".
Value MenuDouble::itemMenuReply(const List& words)
{
    QStringList texts;
    for (const Value& w : words)
        texts.append(w.toString());
    for (const ItemMenu& menu : itemMenus_) {
        if (texts.mid(0, menu.words.size()) != menu.words)
            continue;
        bool all = true;
        for (const QString& p : menu.params)
            all = all && texts.contains(p);
        if (!all)
            continue;
        // Recorded only after a match, so commands that no item menu answers do not show up in
        // itemMenuQueries().
        itemQueries_.append(words);
        // Start and count follow directly after the menu's own words: for "browselibrary items 0
        // 100 mode:albums" they are at positions 2 and 3, for "crossfadesettings 0 100" at 1 and
        // 2.
        const int start = wordAsInt(words, int(menu.words.size()), 0);
        const int count = wordAsInt(words, int(menu.words.size()) + 1, 100);
        if (menu.reply.isNull())
            return albumsReply(start, count);
        return page(menu.reply, start, count);
    }
    return Value();
}

// Works on a deep copy, so cutting one page leaves the stored menu whole for the next query. A
// reply without "item_loop" is returned uncut and gets no offset.
Dict MenuDouble::page(const Dict& reply, int start, int count)
{
    Dict out = reply.deepCopy();
    const List items = reply.value(S("item_loop")).toList();
    if (items.isNull())
        return out;
    List cut;
    // With the four favorites, start 2 and count 100 give items 2 and 3, offset 2 and count 4.
    for (int i = std::max(0, start); i < items.size() && i < start + std::max(0, count); ++i)
        cut.append(items.at(i).deepCopy());
    out.insert(S("item_loop"), cut);
    out.insert(S("offset"), start);
    // "count" is the size of the whole list, not of the page, and a count the reply already has is
    // kept.
    if (!out.contains(S("count")))
        out.insert(S("count"), items.size());
    return out;
}

// Reads the library anew at each query, so albums added or removed by a test show up on the next
// page.
Dict MenuDouble::albumsReply(int start, int count) const
{
    const Dict captured = capturedReply("browselibrary-albums.json");
    if (!library_.isGenerated())
        return page(captured, start, count);
    // The generated library's albums in the captured reply's shape.
    const auto& albums = library_.albums();
    List items;
    for (int i = std::max(0, start); i < int(albums.size()) && i < start + count; ++i) {
        const LibraryDouble::Album& a = albums[size_t(i)];
        QString artist;
        for (const LibraryDouble::Artist& candidate : library_.artists()) {
            if (candidate.id == a.artistId)
                artist = candidate.name;
        }
        // The text is two lines, title above artist, and the artist line stays empty if no artist
        // has the album's id. The album id is sent as text.
        Dict item{{"text", a.title + u'\n' + artist},
                  {"textkey", a.title.left(1).toUpper()},
                  {"type", "playlist"},
                  {"commonParams", Dict{{"album_id", QString::number(a.id)}}}};
        // An album without artwork gets neither icon key, rather than empty ones.
        if (!a.artwork.isEmpty()) {
            item.insert(S("icon-id"), a.artwork);
            item.insert(S("icon"), S("music/") + a.artwork + S("/cover"));
        }
        items.append(item);
    }
    // Starting from the captured reply keeps its other keys; only the items, count and offset are
    // replaced.
    Dict out = captured.deepCopy();
    out.insert(S("item_loop"), items);
    out.insert(S("count"), int(albums.size()));
    out.insert(S("offset"), start);
    return out;
}

void MenuDouble::addScriptedMenus()
{
    // These first words make the scripted menus' actions answerable: without them an action such
    // as "playerpref transitionType 1" would get a null Value instead of {}.
    for (const char* word : {"randomplay", "playerpref", "alarm", "sleep", "favorites"})
        doCommands_.insert(S(word));

    // The library's albums and artists (a null reply: from the library).
    setItemMenu({S("browselibrary"), S("items")}, {S("mode:albums")}, Dict::null());
    setItemMenu({S("browselibrary"), S("items")}, {S("mode:artists")}, capturedReply("browselibrary-artists.json"));

    // Favorites: items to play, add and play next.
    List favorites;
    int n = 0;
    for (const char* title : {"Morning Radio", "Evening Jazz", "Sunday Mix"}) {
        const QString id = QString::number(++n);
        favorites.append(Dict{{"text", S(title)},
                              {"id", "f" + id},
                              {"type", "audio"},
                              {"icon", S("html/images/favorites.png")},
                              {"actions", Dict{{"play", action(List{"favorites", "playlist", "play"}, Dict{{"item_id", id}})},
                                               {"add", action(List{"favorites", "playlist", "add"}, Dict{{"item_id", id}})},
                                               {"add-hold", action(List{"favorites", "playlist", "insert"}, Dict{{"item_id", id}})},
                                               {"go", action(List{"favorites", "items"}, Dict{{"item_id", id}, {"menu", "favorites"}})}}},
                              {"nextWindow", "nowPlaying"}});
    }
    // A search field of the favorites list.
    favorites.append(Dict{{"text", "Search Favorites"},
                          {"input", Dict{{"len", 1}, {"help", Dict{{"text", "Type a name"}}}}},
                          {"actions", Dict{{"go", action(List{"favorites", "items"}, Dict{{"search", "__TAGGEDINPUT__"}, {"menu", "favorites"}})}}}});
    // No params are required, so the "go" actions of these items, with an item_id or a search
    // text, match this menu too and get the same list back.
    setItemMenu({S("favorites"), S("items")}, {}, Dict{{"count", favorites.size()}, {"item_loop", favorites},
                                                      {"window", Dict{{"windowId", "favorites"}}}});

    // Crossfade: radio items, one chosen.
    List radios;
    int value = 0;
    for (const char* choice : {"No Fade", "Crossfade", "Fade In", "Fade Out", "Fade In and Out"}) {
        // Value 1, "Crossfade", is the chosen one. The mark is fixed: sending another item's
        // action is answered with {} but does not move it.
        radios.append(Dict{{"text", S(choice)},
                           {"radio", value == 1 ? 1 : 0},
                           {"actions", Dict{{"do", action(List{"playerpref", "transitionType", value})}}}});
        ++value;
    }
    setItemMenu({S("crossfadesettings")}, {}, Dict{{"count", radios.size()}, {"item_loop", radios}});

    // Alarms: a check box, a slider, a time input and a choice.
    const List alarm{
        Dict{{"text", "Alarm On"},
             {"checkbox", 0},
             {"actions", Dict{{"on", action(List{"alarm", "enableall"})}, {"off", action(List{"alarm", "disableall"})}}}},
        Dict{{"text", "Alarm Volume"},
             {"slider", 1},
             {"min", 0},
             {"max", 100},
             {"initial", "50"},
             {"actions", Dict{{"do", action(List{"playerpref", "alarmDefaultVolume"}, Dict{{"valtag", "value"}})}}}},
        Dict{{"text", "Alarm Time"},
             {"input", Dict{{"initialText", 25200}, {"inputStyle", "time"}, {"len", 1}}},
             {"nextWindow", "refresh"},
             {"actions", Dict{{"do", action(List{"alarm", "update"}, Dict{{"time", "__TAGGEDINPUT__"}})}}}},
        Dict{{"text", "Repeat"},
             {"selectedIndex", 1},
             {"choiceStrings", List{"Once", "Daily", "Weekdays"}},
             {"actions", Dict{{"do", Dict{{"choices", List{action(List{"alarm", "repeat", 0}), action(List{"alarm", "repeat", 1}),
                                                         action(List{"alarm", "repeat", 2})}}}}}}}};
    // The choice item pairs texts and actions by position: selectedIndex 1 is "Daily", whose
    // action is "alarm repeat 1".
    setItemMenu({S("alarmsettings")}, {}, Dict{{"count", alarm.size()}, {"item_loop", alarm}, {"window", Dict{{"windowId", "alarms"}}}});

    // Sleep: where each item goes afterwards.
    List sleep;
    const std::pair<const char*, const char*> windows[] = {{"Sleep in 15 minutes", "parent"}, {"Sleep in 30 minutes", "grandparent"},
                                                          {"Sleep at end of song", "nowPlaying"}, {"Sleep now", "home"},
                                                          {"Cancel sleep", "somewhereUnknown"}};
    int minutes = 0;
    for (const auto& [text, window] : windows) {
        sleep.append(Dict{{"text", S(text)}, {"nextWindow", S(window)}, {"actions", Dict{{"do", action(List{"sleep", minutes})}}}});
        minutes += 15;
    }
    setItemMenu({S("sleepsettings")}, {}, Dict{{"count", sleep.size()}, {"item_loop", sleep}});

    // System information: a full-screen text.
    setItemMenu({S("systeminfo"), S("items")}, {},
                Dict{{"count", 0},
                     {"window", Dict{{"textarea", "Logitech Media Server\\nVersion: 8.3.0 - TRUNK\\nPlayers: 1\\nAlbums: 7"}}},
                     {"item_loop", List()}});
}

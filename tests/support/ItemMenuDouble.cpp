/*
 * Plays the server's plug-in menus: provider lists, nested item menus, searches and the plays
 * started from them. respond() is hooked into both the Cometd and the JSON-RPC double, so both
 * answer from the same state. Menus lie flat in menus_ under a command and a parent item id, and
 * nesting exists only through those ids. Item queries become pages in itemsReply(); plays go
 * through played(), which gathers tracks with audioOf() and puts them into the player double's
 * playlist with fill(). addCatalogue() supplies the starting menus, which setItems() can replace.
 */
#include "ItemMenuDouble.h"

#include "ArtworkDouble.h"
#include "CommandWords.h"

#include <QColor>
#include <QSize>
#include <QTimer>

#include <algorithm>

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

// The top menu has an empty parent, as in "podcast|", and a submenu is "podcast|7fa1.0". The bar
// also lets a search by command prefix skip commands whose names merely start the same.
QString menuKey(const QString& cmd, const QString& parentId) { return cmd + u'|' + parentId; }

const char* const kImagePrefixes[] = {"/plugins/Podcast/", "/plugins/Wfmu/", "/plugins/Mixcloud/"};
// Paired by index with the prefixes above, so both arrays must keep the same length.
const QColor kImageColours[] = {QColor(200, 90, 40), QColor(40, 120, 190), QColor(90, 160, 70)};
// Stands for the double's own address in image addresses until it is known.
const QString kOwnHost = QStringLiteral("http://own.host");
}

ItemMenuDouble::ItemMenuDouble(HttpDouble& http, CometdDouble& cometd, JsonRpcDouble& jsonrpc, PlayerDouble& players, QObject* parent)
    : QObject(parent), http_(http), players_(players)
{
    cometd.addResponder([this](const QString& player, const List& words) { return respond(player, words); });
    jsonrpc.addResponder([this](const QString& player, const List& words) { return respond(player, words); });
    for (size_t i = 0; i < std::size(kImagePrefixes); ++i)
        ArtworkDouble::serve(http_, kImagePrefixes[i], ArtworkDouble::png(QSize(120, 120), kImageColours[i]), "image/png");
    addCatalogue();
}

// --- The menus -----------------------------------------------------------------------------

Dict ItemMenuDouble::item(const QString& id, const QString& name, const QString& type, bool hasitems, bool isaudio, const QString& image)
{
    // The flags are sent as the numbers 1 and 0, not as booleans.
    Dict d{{"id", id}, {"name", name}, {"type", type}, {"isaudio", isaudio ? 1 : 0}, {"hasitems", hasitems ? 1 : 0}};
    if (!image.isEmpty())
        d.insert(S("image"), image);
    return d;
}

Dict ItemMenuDouble::provider(const QString& cmd, const QString& name, const QString& icon, bool takesSearch)
{
    return Dict{{"cmd", cmd}, {"name", name}, {"type", takesSearch ? S("xmlbrowser_search") : S("xmlbrowser")}, {"icon", icon}, {"weight", 20}};
}

List ItemMenuDouble::searchResults(const QString& parentId, const QString& text)
{
    List out;
    // Result ids extend the parent's: under "7fa1.2" they are "7fa1.2.s0" to "7fa1.2.s2", and at
    // the top level "search.s0" to "search.s2".
    const QString prefix = parentId.isEmpty() ? S("search") : parentId;
    for (int k = 0; k < 3; ++k)
        out.append(item(prefix + S(".s") + QString::number(k), text + S(" (result ") + QString::number(k + 1) + u')', S("audio"), false, true));
    return out;
}

void ItemMenuDouble::setItems(const QString& cmd, const QString& parentId, const List& items) { menus_.insert(menuKey(cmd, parentId), items); }

List ItemMenuDouble::items(const QString& cmd, const QString& parentId) const { return menus_.value(menuKey(cmd, parentId), List()); }

void ItemMenuDouble::setCount(const QString& cmd, const QString& parentId, const Value& count)
{
    // A null count removes the override, so replies report the menu's real size again.
    if (count.isNull())
        counts_.remove(menuKey(cmd, parentId));
    else
        counts_.insert(menuKey(cmd, parentId), count);
}

// Looks through all menus of the command, at any depth, and gives the id of the first item with
// that name, or a null string.
QString ItemMenuDouble::idOf(const QString& cmd, const QString& name) const
{
    for (auto it = menus_.constBegin(); it != menus_.constEnd(); ++it) {
        if (!it.key().startsWith(cmd + u'|'))
            continue;
        for (const Value& v : it.value()) {
            if (v.toDict().value(S("name")).toString() == name)
                return v.toDict().value(S("id")).toString();
        }
    }
    return QString();
}

// Finds an item by its id alone, without knowing its parent. An id present in two menus of the
// command resolves to the first one met.
Dict ItemMenuDouble::findItem(const QString& cmd, const QString& id) const
{
    for (auto it = menus_.constBegin(); it != menus_.constEnd(); ++it) {
        if (!it.key().startsWith(cmd + u'|'))
            continue;
        for (const Value& v : it.value()) {
            if (v.toDict().value(S("id")).toString() == id)
                return v.toDict();
        }
    }
    // A null Dict tells callers that nothing was found, and they test it with isNull().
    return Dict::null();
}

// The address carries a placeholder host, which itemsReply() swaps for the HTTP double's real host
// and port as it builds a page.
QString ItemMenuDouble::imageUrl(const QString& path) { return kOwnHost + path; }

QList<List> ItemMenuDouble::itemQueries(const QString& cmd) const
{
    QList<List> out;
    for (const List& q : queries_) {
        if (q.at(0).toString() == cmd)
            out.append(q);
    }
    return out;
}

// --- Answers ----------------------------------------------------------------------------------

Value ItemMenuDouble::respond(const QString& playerID, const List& words)
{
    const QString command = words.at(0).toString();
    // Checked first, so a refused command gets a null Value even if it has a menu, and is not
    // recorded.
    if (refused_.contains(command))
        return Value();
    const QString second = words.at(1).toString();
    if (command == QLatin1String("radios") || command == QLatin1String("music_services")) {
        providerQueries_.append(command);
        const List providers = command == QLatin1String("radios") ? radios_ : services_;
        // An empty provider list is answered with a count of 0 and no loop field.
        Dict reply{{"count", providers.size()}};
        // The field name is the command plus "s_loop", so radios gives "radioss_loop" with a
        // double s. A deep copy keeps changes to the reply away from the stored list.
        if (!providers.isEmpty())
            reply.insert(command + S("s_loop"), providers.deepCopy());
        return reply;
    }
    // Only commands with a top menu are served here, even if that menu is empty; any other goes on
    // to played().
    if (second == QLatin1String("items") && menus_.contains(menuKey(command, QString())))
        return itemsReply(command, words);
    // A play needs a player to act on.
    if (!playerID.isEmpty())
        return played(playerID, words);
    return Value();
}

Value ItemMenuDouble::itemsReply(const QString& cmd, const List& words)
{
    queries_.append(words);
    // Words 2 and 3 are the start and length of the page, with negatives raised to 0; named
    // parameters follow from word 4.
    const int start = std::max(0, CommandWords::numberAt(words, 2, 0));
    const int count = std::max(0, CommandWords::numberAt(words, 3, 0));
    const QHash<QString, QString> params = CommandWords::paramsOf(words, 4);
    const QString parentId = params.value(S("item_id"));
    const QString search = params.value(S("search"));
    // Needed for its type, which decides whether a search is allowed, and for its name, which
    // becomes the title.
    const Dict parent = parentId.isEmpty() ? Dict::null() : findItem(cmd, parentId);
    List all;
    // Search text counts at the top level of a command or below an item of type search. Anywhere
    // else it is ignored and the plain menu is returned.
    if (!search.isEmpty() && (parentId.isEmpty() || parent.value(S("type")).toString() == QLatin1String("search"))) {
        // Results get a key of their own, such as "podcast|7fa1.2?jazz", so they don't replace the
        // menu they were asked from.
        all = searchResults(parentId, search);
        // Kept, so that a play of a result finds it.
        setItems(cmd, parentId + S("?") + search, all);
    } else {
        // An unknown parent gives an empty list, and so a count of 0 rather than a refusal.
        all = menus_.value(menuKey(cmd, parentId), List());
    }
    List page;
    // Start 10 and count 5 on a menu of 12 give the entries 10 and 11.
    for (int i = start; i < all.size() && i < start + count; ++i) {
        // Entries that are not dicts pass through unchanged, so setItems() can also script
        // malformed menus.
        if (!all.at(i).isDict()) {
            page.append(all.at(i));
            continue;
        }
        // The image address is rewritten in a copy, so the stored item keeps its placeholder for
        // later queries.
        Dict copy = all.at(i).toDict().deepCopy();
        if (const QString image = copy.value(S("image")).toString(); image.startsWith(kOwnHost))
            copy.insert(S("image"), S("http://") + http_.hostPort() + image.mid(kOwnHost.size()));
        page.append(copy);
    }
    const QString key = menuKey(cmd, parentId);
    // A submenu is titled with its parent's name; otherwise the title comes from titles_, or is
    // the command itself. The count is that of the whole menu, not of this page, unless setCount()
    // overrides it.
    Dict reply{{"title", parent.isNull() ? titles_.value(key, cmd) : parent.value(S("name")).toString()},
               {"count", counts_.contains(key) ? counts_.value(key) : Value(all.size())},
               {"offset", start}};
    // A page past the end has no loop field at all.
    if (!page.isEmpty())
        reply.insert(S("loop_loop"), page);
    return reply;
}

Value ItemMenuDouble::played(const QString& playerID, const List& words)
{
    const QString command = words.at(0).toString();
    const QString second = words.at(1).toString();
    // Recorded as a play, but no playlist changes.
    if (command == QLatin1String("favorites") && second == QLatin1String("add")) {
        plays_.append(Play{playerID, words});
        return Dict{{"count", 1}};
    }
    if (command == QLatin1String("playlist") && (second == QLatin1String("load") || second == QLatin1String("insert") || second == QLatin1String("add"))) {
        plays_.append(Play{playerID, words});
        // The play is already recorded, so the first stream gets id 90001. The address in word 2
        // serves as both the track's name and its url.
        Dict stream = PlayerDouble::track(90000 + int(plays_.size()), words.at(2).toString(), true);
        stream.insert(S("url"), words.at(2).toString());
        fill(playerID, second, List{stream});
        return Dict();
    }
    if (second != QLatin1String("playlist") || !menus_.contains(menuKey(command, QString())))
        return Value();
    // Recorded even if the item turns out to hold no audio and the playlist stays as it was.
    plays_.append(Play{playerID, words});
    const QString mode = words.at(2).toString();
    const QHash<QString, QString> params = CommandWords::paramsOf(words, 3);
    // The menus' "play" is what fill() knows as "load"; other modes are passed on by their own
    // names.
    fill(playerID, mode == QLatin1String("play") ? S("load") : mode, audioOf(command, params.value(S("item_id"))));
    return Dict();
}

// Collects the tracks below an item depth first, in menu order. For "7fa1.0" in the catalogue that
// is Dawn, Coffee, Outtakes, Interview and Commute, as the nested playlist is unfolded where it
// stands.
List ItemMenuDouble::audioOf(const QString& cmd, const QString& id, int depth) const
{
    List out;
    const Dict found = findItem(cmd, id);
    // A menu that holds itself ends somewhere.
    if (found.isNull() || depth > 8)
        return out;
    // Only an item that is audio and has no items of its own is a track; one with both flags is
    // opened like a menu.
    if (found.value(S("isaudio")).toBool() && !found.value(S("hasitems")).toBool()) {
        // The id is derived from the item's, from 80000 to 88999, so repeated plays in one run
        // give the same track id, below those of streams.
        out.append(PlayerDouble::track(80000 + int(qHash(id) % 9000), found.value(S("name")).toString(), true));
        return out;
    }
    for (const Value& child : menus_.value(menuKey(cmd, id), List())) {
        for (const Value& audio : audioOf(cmd, child.toDict().value(S("id")).toString(), depth + 1))
            out.append(audio);
    }
    return out;
}

void ItemMenuDouble::fill(const QString& playerID, const QString& mode, const List& entries)
{
    PlayerDouble::Player* p = players_.player(playerID);
    // An unknown player or an empty list changes nothing and pushes no status.
    if (!p || entries.isEmpty())
        return;
    if (mode == QLatin1String("load")) {
        p->playlist = entries;
        p->index = 0;
        p->time = 0;
        p->mode = S("play");
    } else {
        // With index 2 of 5 tracks an insert starts at 3, right after the current one. In an empty
        // playlist the minimum brings 1 down to 0. Any mode other than load or insert appends.
        int at = mode == QLatin1String("insert") ? std::min(p->index + 1, p->playlist.size()) : p->playlist.size();
        for (const Value& e : entries)
            p->playlist.insert(at++, e);
    }
    p->timestamp += 1;
    const QString id = playerID;
    // Runs from the event loop, so the status goes out only after the command's answer has been
    // returned. The player is looked up again by id, as the pointer may no longer be valid by
    // then.
    QTimer::singleShot(5, this, [this, id] { players_.pushStatus(id); });
}

// --- The catalogue --------------------------------------------------------------------------

void ItemMenuDouble::addCatalogue()
{
    // Podcasts: a playlist with a playlist inside, a single episode, texts to read, a search, images.
    const QString pod = S("podcast");
    // The only title set here; the other commands' top menus are titled with the command.
    titles_.insert(menuKey(pod, QString()), S("Podcasts"));
    // Holds both image forms: paths relative to the server, and a full address on the placeholder
    // host.
    setItems(pod, QString(),
             List{item(S("7fa1.0"), S("Morning Show"), S("playlist"), true, false, S("plugins/Podcast/html/images/morning.png")),
                  item(S("7fa1.1"), S("Night Radio"), S("audio"), false, true, S("plugins/Podcast/html/images/night.png")),
                  item(S("7fa1.2"), S("Search Podcasts"), S("search"), true, false),
                  item(S("7fa1.3"), S("Show Notes"), S("link"), true, false),
                  item(S("7fa1.4"), S("World Service"), S("link"), true, false, imageUrl(S("/plugins/Podcast/html/images/world.png")))});
    setItems(pod, S("7fa1.0"),
             List{item(S("7fa1.0.0"), S("Episode 1: Dawn"), S("audio"), false, true),
                  item(S("7fa1.0.1"), S("Episode 2: Coffee"), S("audio"), false, true),
                  item(S("7fa1.0.2"), S("Bonus Material"), S("playlist"), true, false),
                  item(S("7fa1.0.3"), S("Episode 3: Commute"), S("audio"), false, true)});
    setItems(pod, S("7fa1.0.2"),
             List{item(S("7fa1.0.2.0"), S("Outtakes"), S("audio"), false, true), item(S("7fa1.0.2.1"), S("Interview"), S("audio"), false, true)});
    // Texts are neither audio nor menus, so playing the notes finds no track and leaves the
    // playlist alone.
    setItems(pod, S("7fa1.3"),
             List{item(S("7fa1.3.0"),
                       S("This week the show travels along the coast, talks to the keepers of three lighthouses and listens to the "
                         "foghorns that still sound on winter nights."),
                       S("text"), false, false),
                  item(S("7fa1.3.1"), S("Recorded on location."), S("text"), false, false)});
    setItems(pod, S("7fa1.4"),
             List{item(S("7fa1.4.0"), S("Africa Today"), S("audio"), false, true), item(S("7fa1.4.1"), S("Business Daily"), S("audio"), false, true),
                  item(S("7fa1.4.2"), S("Crowdscience"), S("audio"), false, true)});

    // Radio providers: staff picks by genre, a long alphabetic archive, a long menu in the server's order.
    const QString picks = S("picks");
    setItems(picks, QString(),
             List{item(S("p.0"), S("Blues"), S("link"), true, false), item(S("p.1"), S("Classical"), S("link"), true, false),
                  item(S("p.2"), S("Jazz"), S("link"), true, false)});
    const char* const stations[] = {"Blues", "Classical", "Jazz"};
    for (int g = 0; g < 3; ++g) {
        List list;
        for (int k = 0; k < 3; ++k)
            list.append(item(S("p.%1.%2").arg(g).arg(k), S("%1 Station %2").arg(S(stations[g])).arg(k + 1), S("audio"), false, true));
        // Stored under the genre's id, so "p.2" holds "p.2.0" to "p.2.2", starting with "Jazz
        // Station 1".
        setItems(picks, S("p.%1").arg(g), list);
    }
    List archive;
    const char* const words[] = {"Amber", "Birch", "Cedar", "Delta", "Ember", "Fjord", "Grove", "Harbor", "Iris", "Juniper",
                                 "Kestrel", "Lumen", "Maple", "Nectar", "Onyx", "Pine", "Quartz", "Raven", "Sable", "Tundra",
                                 "Umber", "Vale", "Willow", "Xenon", "Yarrow", "Zephyr"};
    // The integer division spreads 26 words over 120 entries in alphabetical order: 0 to 4 are
    // Amber, 5 starts Birch and 119 is Zephyr. The zero-padded number keeps entries of the same
    // word sorted too.
    for (int i = 0; i < 120; ++i)
        archive.append(item(S("a.%1").arg(i), S("%1 Concert %2").arg(S(words[i * 26 / 120])).arg(i + 1, 3, 10, QChar(u'0')), S("audio"), false, true));
    setItems(S("lma"), QString(), archive);
    List hours;
    // Steps of 7 through the words give Amber, Harbor, Onyx, Vale, Cedar, so the order is not
    // alphabetical. As 7 and 26 share no factor, all 26 words come up before one repeats.
    for (int i = 0; i < 60; ++i)
        hours.append(item(S("w.%1").arg(i), S("%1 Hour %2").arg(S(words[(i * 7) % 26])).arg(i + 1), S("audio"), false, true,
                          S("plugins/Wfmu/html/images/hour%1.png").arg(i)));
    setItems(S("wfmu"), QString(), hours);
    // An empty menu still makes the command known to respond(), without which its searches would
    // get no answer.
    setItems(S("search"), QString(), List());
    setItems(S("local"), QString(), List{item(S("l.0"), S("City FM"), S("audio"), false, true), item(S("l.1"), S("Harbour Radio"), S("audio"), false, true)});
    // Each command listed here has its top menu set above, so opening any of them is answered.
    radios_ = List{provider(picks, S("Staff Picks"), S("plugins/Picks/html/images/icon.png")),
                   provider(S("search"), S("Search Radio"), S("plugins/RadioTime/html/images/radiosearch.png"), true),
                   provider(S("local"), S("Local Radio"), S("plugins/RadioTime/html/images/radiolocal.png")),
                   provider(S("lma"), S("Live Music Archive"), S("plugins/LMA/html/images/icon.png")),
                   provider(S("wfmu"), S("Freeform Radio"), S("plugins/Wfmu/html/images/icon.png"))};

    // Music services.
    setItems(S("spotify"), QString(), List{item(S("s.0"), S("Playlists"), S("link"), true, false), item(S("s.1"), S("Top Tracks"), S("link"), true, false)});
    setItems(S("mixcloud"), QString(), List{item(S("m.0"), S("Featured Mixes"), S("playlist"), true, false, S("plugins/Mixcloud/html/images/featured.png"))});
    // Gives the featured playlist its single track, so playing "m.0" loads just that one.
    setItems(S("mixcloud"), S("m.0"), List{item(S("m.0.0"), S("Sunday Mix"), S("audio"), false, true)});
    // The two Spotify links have no menus of their own, so opening one is answered with a count of
    // 0.
    services_ = List{provider(S("spotify"), S("Spotify"), S("plugins/Spotty/html/images/icon.png")),
                     provider(S("mixcloud"), S("Mixcloud"), S("plugins/Mixcloud/html/images/icon.png"))};
}

/*
 * Builds context menus from a server command or from entries made in the application, with Play,
 * Play next and Add to end on top where an item allows them. Server replies pass through
 * popCometdList, which edits the list of a new request before popList takes it; generated lists go
 * to popList directly, on the next pass of the run loop. itemsFound_ links the steps:
 * addPlaybackIcons records the playback kinds a list already has, and addPlaybackCommands leaves
 * those out. While PartyModeQueries::blockPlay() holds, Play is not added and server entries that
 * play or delete are removed.
 */
#include "ZVContextMenu.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "PartyModeQueries.h"
#include "Scheduler.h"
#include "ZVCometdLoader.h"
#include "ZVServer.h"

#include <QPointer>

namespace {
const QString kActions = QStringLiteral("actions");
const QString kCmd = QStringLiteral("cmd");
const QString kParams = QStringLiteral("params");
const QString kNextWindow = QStringLiteral("nextWindow");
const QString kIconId = QStringLiteral("menuIconID");
const QString kItemLoop = QStringLiteral("item_loop");

// One row per playback entry. The kinds are joined in itemsFound_ with | and tested with &, so
// each needs a bit of its own.
struct Playback {
    int kind;
    const char* actionName;  // the item's action it runs
    const char* token;
    const char* text;
    const char* kindField;   // the item's key that names the action kind
    const char* icon;        // the icon table's id
    const char* nextWindow;
    const char* mode;        // playlistcontrol's "cmd"
};
// Play, Play next, Add to end: the order they stand in at the top.
const Playback kPlayback[] = {
    {ZVContextMenu::PlaysKind, "play", "PLAY", "Play", "playAction", "play", "nowPlaying", "load"},
    {ZVContextMenu::InsertsKind, "add-hold", "PLAY_NEXT", "Play next", "addHoldAction", "insert", "parent", "insert"},
    {ZVContextMenu::AddsKind, "add", "ADD_TO_END", "Add to end", "addAction", "add", "parent", "add"},
};

// An unknown kind yields the Play row, so a caller has to rule out 0 first, as addPlaybackIcons
// does.
const Playback& playbackOfKind(int kind)
{
    for (const Playback& p : kPlayback) {
        if (p.kind == kind)
            return p;
    }
    return kPlayback[0];
}

bool hasWord(const List& words, const char* word)
{
    for (const Value& w : words) {
        if (w == Value(QString::fromLatin1(word)))
            return true;
    }
    return false;
}

// A command's word, or its "cmd" parameter.
bool names(const List& words, const Dict& params, const char* word)
{
    return hasWord(words, word) || params.value(kCmd) == Value(QString::fromLatin1(word));
}

// The playback kind of a command: 0 for none.
int kindOf(const Dict& action)
{
    const List words = arrayForKey(action, kCmd);
    if (words.isNull())
        return 0;
    const Dict params = dictionaryForKey(action, kParams);
    // playlistcontrol names the kind in its "cmd"; playlist by its own word for it.
    struct Command {
        const char* word;
        const char* plays;
    };
    // The first command word found decides, and a verb it does not know gives 0. So ["playlist",
    // "insert"] gives InsertsKind, ["playlistcontrol"] with the parameter cmd "add" gives
    // AddsKind, but ["playlistcontrol"] with cmd "play" gives 0, because its word for playing is
    // "load".
    for (const Command& c : {Command{"playlistcontrol", "load"}, Command{"playlist", "play"}}) {
        if (!hasWord(words, c.word))
            continue;
        if (names(words, params, c.plays))
            return ZVContextMenu::PlaysKind;
        if (names(words, params, "add"))
            return ZVContextMenu::AddsKind;
        if (names(words, params, "insert"))
            return ZVContextMenu::InsertsKind;
        return 0;
    }
    return 0;
}

QString tokenText(const Playback& p)
{
    return AppDelegate::shared().globalDictString(QString::fromLatin1(p.token), QString::fromLatin1(p.text));
}
}

// --- Making the lists --------------------------------------------------------------------------------

std::unique_ptr<ZVContextMenu> ZVContextMenu::withCommand(const Value& command, Action action)
{
    std::unique_ptr<ZVContextMenu> menu(new ZVContextMenu());
    // Unlike the other factories, this path does not set isLegacyMenu_, the flag that makes
    // popCometdList add the item's playback commands.
    menu->initWithCommand(command, kServerOrder, std::move(action), 100);
    return menu;
}

std::unique_ptr<ZVContextMenu> ZVContextMenu::legacyWithCommand(const Value& command, Action action)
{
    std::unique_ptr<ZVContextMenu> menu(new ZVContextMenu());
    menu->initLegacy(command, std::move(action));
    return menu;
}

std::unique_ptr<ZVContextMenu> ZVContextMenu::legacyForItem(const QString& title, const Dict& item, Action action)
{
    // A deep copy, so that "menu" goes into the request only and not into the caller's item. A
    // null item sends "menu" alone.
    Dict params = item.isNull() ? Dict() : item.deepCopy();
    params.insert(QStringLiteral("menu"), 1);
    const Dict command{{kCmd, List{QStringLiteral("contextmenu")}}, {kParams, params}};
    std::unique_ptr<ZVContextMenu> menu(new ZVContextMenu());
    // Set before the request starts, because addPlaybackCommands reads it when the reply arrives.
    menu->menuItem_ = item;
    menu->setTitle(title);
    menu->initLegacy(command, std::move(action));
    return menu;
}

std::unique_ptr<ZVContextMenu> ZVContextMenu::generatedForItem(const QString& title, const Dict& item, Action action)
{
    std::unique_ptr<ZVContextMenu> menu(new ZVContextMenu());
    menu->menuItem_ = item;
    List entries;
    // Reads menuItem_, so that must be set by now; a null item leaves the list empty.
    menu->addPlaybackCommands(entries);
    // The application's own entries carry their icons and where they lead (the item's window wins).
    menu->initGenerated(title, entries, std::move(action), false);
    return menu;
}

std::unique_ptr<ZVContextMenu> ZVContextMenu::generatedWithEntries(const QString& title, const List& entries, Action action)
{
    std::unique_ptr<ZVContextMenu> menu(new ZVContextMenu());
    menu->initGenerated(title, entries.isNull() ? List() : entries, std::move(action), true);
    return menu;
}

void ZVContextMenu::initLegacy(const Value& command, Action action)
{
    initCommon(kServerOrder, std::move(action), 100);
    isLegacyMenu_ = true;
    ZVServer* server = ZVServer::currentServer();
    if (!server)
        return;
    // As given: unlike the server's own menus, no parameters are added.
    startLoader(std::make_unique<ZVCometdLoader>(server), command);
}

void ZVContextMenu::initGenerated(const QString& title, const List& entries, Action action, bool icons)
{
    initCommon(kServerOrder, std::move(action), 100);
    isLegacyMenu_ = true;
    setTitle(title);
    if (icons)
        addPlaybackIcons(entries);
    setNewRequest(true);
    // The menu may be destroyed before the next pass; the QPointer is then null and the entries
    // are dropped.
    QPointer<ZVContextMenu> self(this);
    Scheduler::instance().nextPass(this, [self, entries] {
        if (self)
            self->popList(Dict{{kItemLoop, entries}});
    });
}

// --- The application's entries --------------------------------------------------------------------

Dict ZVContextMenu::entryAction(const Dict& entry)
{
    Dict actions = dictionaryForKey(entry, kActions);
    // The older key "action" counts only when "actions" is absent altogether; an "actions" that
    // holds no dictionary does not fall back to it.
    if (actions.isNull() && !entry.contains(kActions))
        actions = dictionaryForKey(entry, QStringLiteral("action"));
    // The first action found in this order wins: an entry with both "go" and "play" is judged by
    // its "go".
    for (const char* name : {"do", "go", "play"}) {
        const Dict action = dictionaryForKey(actions, QString::fromLatin1(name));
        if (!action.isNull())
            return action;
    }
    return Dict::null();
}

// Writes the icon and next window into each playback entry, over any it had. The entry is not put
// back into the list, so this relies on Dict sharing its content with the list's value.
void ZVContextMenu::addPlaybackIcons(const List& entries)
{
    for (const Value& value : entries) {
        Dict entry = value.toDict();
        if (entry.isNull())
            continue;
        const int kind = kindOf(entryAction(entry));
        if (kind == 0)
            continue;
        // The icon by its id in the icon table (an entry holds no image).
        const Playback& p = playbackOfKind(kind);
        entry.insert(kIconId, QString::fromLatin1(p.icon));
        entry.insert(kNextWindow, QString::fromLatin1(p.nextWindow));
        itemsFound_ |= kind;
    }
}

void ZVContextMenu::addPlaybackCommands(List& entries)
{
    if (menuItem_.isNull())
        return;
    // An item with its own actions supplies the commands; one without gets playlistcontrol
    // commands built from its fields.
    if (menuItem_.contains(kActions)) {
        addPlaybackCommandsFromActions(entries);
        return;
    }
    const bool blocked = PartyModeQueries::blockPlay();
    int at = 0;
    for (const Playback& p : kPlayback) {
        // Skips a kind the server's list already offers, and Play while it is blocked. Play next
        // and Add to end stay available then.
        if ((itemsFound_ & p.kind) || (p.kind == PlaysKind && blocked))
            continue;
        // Copied anew for each row, since each writes a different "cmd"; a shared dictionary would
        // leave the last one in all three.
        Dict params = menuItem_.deepCopy();
        params.insert(kCmd, QString::fromLatin1(p.mode));
        const Dict action{{kCmd, List{QStringLiteral("playlistcontrol")}}, {kParams, params}, {kNextWindow, QString::fromLatin1(p.nextWindow)}};
        // at moves on only when a row is added, which keeps the table's order ahead of the
        // server's entries: if [X] lacks all but Play, it becomes [Play next, Add to end, X].
        entries.insert(at++, Dict{{QStringLiteral("text"), tokenText(p)},
                                  {kActions, Dict{{QStringLiteral("do"), action}}},
                                  {kNextWindow, QString::fromLatin1(p.nextWindow)},
                                  {kIconId, QString::fromLatin1(p.icon)}});
    }
}

void ZVContextMenu::addPlaybackCommandsFromActions(List& entries)
{
    const Dict actions = dictionaryForKey(menuItem_, kActions);
    const bool blocked = PartyModeQueries::blockPlay();
    // If the item names a window, all its playback entries lead there instead of to the table's
    // "nowPlaying" or "parent".
    const QString itemNext = stringForKey(menuItem_, kNextWindow);
    int at = 0;
    for (const Playback& p : kPlayback) {
        const Dict action = dictionaryForKey(actions, QString::fromLatin1(p.actionName));
        if ((p.kind == PlaysKind && blocked) || (itemsFound_ & p.kind) || action.isNull())
            continue;
        // The item can name the key its action is filed under: playAction "go" gives {"go":
        // action}, and without it the action goes under "do", where entryAction looks first.
        QString kind = stringForKey(menuItem_, QString::fromLatin1(p.kindField));
        if (kind.isEmpty())
            kind = QStringLiteral("do");
        entries.insert(at++, Dict{{QStringLiteral("text"), tokenText(p)},
                                  {kActions, Dict{{kind, action}}},
                                  {kIconId, QString::fromLatin1(p.icon)},
                                  {kNextWindow, itemNext.isNull() ? QString::fromLatin1(p.nextWindow) : itemNext}});
    }
}

// --- Replies ----------------------------------------------------------------------------------------------

void ZVContextMenu::popCometdList(const Dict& message)
{
    setFailedBefore(false);
    Dict data = takePageData(message);
    // Other replies go on to popList unedited. Adding the commands does not mark them in
    // itemsFound_, so running this block again could insert them twice.
    if (newRequest() && !isFullscreen()) {
        processBaseFields(data);
        List entries = arrayForKey(data, kItemLoop);
        if (entries.isNull()) {
            // The application's entries show even for a reply without any.
            entries = List();
            data.insert(kItemLoop, entries);
            // A count that the reply brought is kept; only a missing one becomes 0, to match the
            // empty list.
            if (nonNullObjextForKey(data, QStringLiteral("count")).isNull())
                data.insert(QStringLiteral("count"), 0);
        }
        // Must come before addPlaybackCommands, which relies on itemsFound_ to avoid a second
        // Play, Play next or Add to end.
        addPlaybackIcons(entries);
        if (isLegacyMenu_)
            addPlaybackCommands(entries);
        // Entries are edited in place and not stored back, so data must share this list with them.
        // The count is corrected only for the rows removed here.
        if (const int changed = preprocessList(entries); changed != 0)
            fixupDictCount(data, changed);
        analyzeList(entries);
    }
    popList(data);
}

int ZVContextMenu::preprocessList(const List& items)
{
    int removed = ZVMenu::preprocessList(items);
    if (!PartyModeQueries::blockPlay())
        return removed;
    // Only a number is returned, so the removals reach the caller's list through rows sharing its
    // content; a deep copy here would lose them.
    List rows = items;
    // Runs backwards because removeAt shifts later rows down: going forward, removing row 1 would
    // move row 2 into its place and skip it.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const Dict action = entryAction(rows.at(i).toDict());
        const List words = arrayForKey(action, kCmd);
        // Entries without a command, such as plain text rows, stay.
        if (words.isNull())
            continue;
        const Dict params = dictionaryForKey(action, kParams);
        const bool control = hasWord(words, "playlistcontrol");
        const bool playlist = hasWord(words, "playlist");
        const bool plays = (control && names(words, params, "load")) || (playlist && names(words, params, "play"));
        // "delete" counts only outside the playlist commands: ["playlist", "delete"] stays, while
        // a "delete" with neither playlist word is removed. Adding and inserting stay too.
        const bool deletes = !control && !playlist && hasWord(words, "delete");
        if (plays || deletes) {
            rows.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

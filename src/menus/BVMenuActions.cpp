// BVMenu: an item's action found, joined with the menu's base action, given
// the user's input, cycled through its choices, sent (waited for or not),
// and the navigation after it; the screens that take the place of server
// menus; keyed plays; when a tap opens the context menu instead.
#include "BVMenu.h"

#include "AppDelegate.h"
#include "AppScreenDelegate.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "MenuScreenNames.h"
#include "NavigationController.h"
#include "NowPlayingAccess.h"
#include "PartyModeQueries.h"
#include "SBCellBase.h"
#include "ScreenClasses.h"
#include "TabBarController.h"
#include "ZVPlayer.h"
#include "ZVRadios.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QHash>

namespace {
const QString kParams = QStringLiteral("params");
const QString kCmd = QStringLiteral("cmd");
const QString kActions = QStringLiteral("actions");
const QString kNextWindow = QStringLiteral("nextWindow");
const QString kIsContextMenu = QStringLiteral("isContextMenu");
const QString kContextMenuClass = QStringLiteral("BVContextMenu");

// A flag can come as a number or as text. A missing value, a list or a dictionary reads as false.
bool readsAsTrue(const Value& v) { return (v.isNumber() || v.isString()) && v.toInt() != 0; }

// Reads a number, or text that is a whole number once trimmed: " 3 " gives 3, "3a" fails. On other
// kinds of value out is left as it was, so callers start it at 0.
bool hasIntegerReading(const Value& v, int64_t& out)
{
    if (v.isNumber()) {
        out = v.toInt();
        return true;
    }
    if (!v.isString())
        return false;
    bool ok = false;
    out = v.stringPtr()->trimmed().toLongLong(&ok);
    return ok;
}

bool serverCanContextMenu()
{
    ZVServer* server = ZVServer::currentServer();
    return server && server->canContextMenu();
}

// Null when the now-playing controller is missing or does not offer this access, so callers test
// it before turning a page.
NowPlayingScreenAccess* nowPlayingScreen() { return dynamic_cast<NowPlayingScreenAccess*>(AppScreenDelegate::shared().NPviewController()); }
}

// --- Finding an action ------------------------------------------------------------------------------

Dict BVMenu::findAction(const QString& name, const Dict& item, const IndexPath& path)
{
    // The item's own action wins outright. The menu's base action is used when the item has none
    // of that name or an empty one, and the two are not merged.
    Dict action = Dict::null();
    const Dict own = dictionaryForKey(dictionaryForKey(item, kActions), name);
    if (!own.isNull() && !own.isEmpty()) {
        // Flags and params are changed further down, so the work is done on a copy of the item's
        // action.
        action = own.deepCopy();
        if (readsAsTrue(objectForCaseInsensitiveKey(dictionaryForKey(action, kParams), kIsContextMenu)))
            action.insert(kIsContextMenu, true);
    } else if (const ZVMenu* list = menuList()) {
        const Dict base = dictionaryForKey(dictionaryForKey(list->baseFields(), kActions), name);
        // Null when the item lacks the params that the base action asks for. The row then has no
        // such action, even though the menu defines one.
        if (!base.isNull())
            action = joinParamsFromBaseAction(base, item);
    }
    if (action.isNull() || action.isEmpty())
        return Dict::null();
    Dict params = dictionaryForKey(action, kParams);
    params = params.isNull() ? Dict() : params.deepCopy();
    // The context this screen was opened with goes along with each action found here, whether the
    // item's own or the base's.
    if (!menuContext_.isNull())
        params.addEntries(menuContext_);
    // An action without params loses the key altogether; fixupInput then has no placeholders to
    // fill and returns it as it is.
    if (params.isEmpty())
        action.remove(kParams);
    else
        action.insert(kParams, params);
    return fixupInput(action, item, path);
}

// The base's "itemsParams" names the key under which each item keeps its own params. With
// "itemsParams" = "extra", base params {menu: 1} and an item holding extra = {id: 7}, the result
// has params {menu: 1, id: 7}. Null when the base names no key or the item has no dictionary
// there.
Dict BVMenu::joinParamsFromBaseAction(const Dict& base, const Dict& item) const
{
    const QString key = stringForKey(base, QStringLiteral("itemsParams"));
    const bool contextMenu = readsAsTrue(objectForCaseInsensitiveKey(dictionaryForKey(base, QStringLiteral("window")), kIsContextMenu));
    const Dict own = key.isNull() ? Dict::null() : dictionaryForKey(item, key);
    if (own.isNull())
        return Dict::null();
    // The base may hold defaults under the same key. They go in first and the item's entries after
    // them.
    const Dict baseOwn = dictionaryForKey(base, key);
    Dict joined = baseOwn.isNull() ? Dict() : baseOwn.deepCopy();
    joined.addEntries(own);
    Dict action = base.deepCopy();
    Dict params = dictionaryForKey(action, kParams);
    params = params.isNull() ? Dict() : params;
    params.addEntries(joined);
    action.insert(kParams, params);
    // The key has done its work here and must not travel on with the command.
    action.remove(QStringLiteral("itemsParams"));
    // The flag comes from the base's "window" alone; one that the base action carries at its top
    // level is dropped.
    if (contextMenu)
        action.insert(kIsContextMenu, true);
    else
        action.remove(kIsContextMenu);
    return action;
}

// Puts the user's text in place of the placeholders in the params. An invalid path, an item
// without "input" or an action without params gives the action back unchanged, which is how
// callers ask for an action with its placeholders left in.
Dict BVMenu::fixupInput(const Dict& action, const Dict& item, const IndexPath& path) const
{
    const Dict input = dictionaryForKey(item, QStringLiteral("input"));
    const Dict params = dictionaryForKey(action, kParams);
    if (!path.isValid() || input.isNull() || params.isNull())
        return action;
    const Value initial = input.value(QStringLiteral("initialText"));
    const QString text = initial.isNull() ? QString() : textForm(initial);
    // Text shorter than "len" yields no action at all: with len 3, "ab" gives null and findAction
    // reports nothing to run. A missing or zero "len" also lets empty text through.
    const int64_t minimum = intForKey(input, QStringLiteral("len"));
    if (minimum != 0 && text.size() < minimum)
        return Dict::null();
    Dict fixed = action.deepCopy();
    List words = arrayForKey(action, kCmd).deepCopy();
    if (words.isNull())
        words = List();
    Dict kept;
    // "__INPUT__" becomes a further command word and its key is dropped, while "__TAGGEDINPUT__"
    // keeps its key. With the text "abba", cmd ["search"] and params {a: "__INPUT__", b:
    // "__TAGGEDINPUT__", menu: 1} become cmd ["search", "abba"] and params {b: "abba", menu: 1}.
    for (const auto& [key, value] : params.entries()) {
        if (value == Value("__INPUT__"))
            words.append(text);
        else if (value == Value("__TAGGEDINPUT__"))
            kept.insert(key, text);
        else
            kept.insert(key, value);
    }
    fixed.insert(kCmd, words);
    fixed.insert(kParams, kept);
    return fixed;
}

QString BVMenu::findDoGoAction(const Dict& item) const { return SBCellBase::findActionInItem(item, menuList()); }

// --- Running an action ---------------------------------------------------------------------------------

int BVMenu::doAction(const Dict& action, const Dict& item, bool noNext)
{
    // The result is -1 when there is nothing to run or no player to run it on.
    if (action.isNull())
        return -1;
    if (action.contains(QStringLiteral("choices"))) {
        const List choices = arrayForKey(action, QStringLiteral("choices"));
        if (choices.isNull() || choices.isEmpty())
            return -1;
        int64_t selected = 0;
        // With three choices, selectedIndex 1 gives position 1 (the second choice) and 3 wraps
        // round to 0. The added n keeps a negative index in range: -1 gives 2. Without a readable
        // index the first choice is taken.
        const int n = choices.size();
        // "selectedIndex" counts from 1, so this picks the choice after the current one.
        const int at = hasIntegerReading(item.value(QStringLiteral("selectedIndex")), selected) ? int(((selected % n) + n) % n) : 0;
        // The choice is an action itself and goes through the same steps. The item stays the same,
        // so its "selectedIndex" still makes the command wait for its reply unless noNext is set.
        return doAction(choices.at(at).toDict(), item, noNext);
    }
    ZVPlayer* player = ZVPlayer::currentPlayer();
    if (!player)
        return -1;
    // These items either name a window to go to or show a state that the command may change. For
    // them the reply is awaited, so that the navigation or refresh comes after the server has
    // acted. Without the refresh a choice row would keep its old "selectedIndex", and the next tap
    // would send the same choice again.
    const bool waits = item.contains(kNextWindow) || action.contains(kNextWindow) || item.contains(QStringLiteral("checkbox")) ||
                       item.contains(QStringLiteral("input")) || item.contains(QStringLiteral("radio")) ||
                       item.contains(QStringLiteral("selectedIndex"));
    // Sent without a reply handler, so no navigation follows. noNext forces this way even for an
    // item with a "nextWindow".
    if (noNext || !waits)
        return player->requestCMD(action) < 0 ? -1 : 0;
    // The two params below belong to this one request, so they go into a copy and stay out of the
    // caller's action. An action without params is sent without them.
    Dict sent = action.deepCopy();
    Dict params = dictionaryForKey(sent, kParams);
    if (!params.isNull()) {
        params.insert(QStringLiteral("useContextMenu"), 1);
        params.insert(QStringLiteral("userInterfaceIdiom"), QStringLiteral("Zorvo"));
    }
    const int id = player->requestCMD(sent, this, MessageAction{QStringLiteral("cmdCompleted"), [this](const Dict& m) { cmdCompleted(m); }},
                                      [this](const QString& error, QObject*) { cmdError(error); });
    // The reply is matched by this id. It has to be recorded before cmdCompleted runs, as that
    // method ignores ids it does not know.
    if (id > 0)
        makeNextWindowCmd(id, item, sent);
    return 0;
}

// Notes where to go once the reply to requestId arrives. The item's "nextWindow" comes before the
// command's, and with neither the menu refreshes.
void BVMenu::makeNextWindowCmd(int requestId, const Dict& item, const Dict& command)
{
    QString window = stringForKey(item, kNextWindow);
    if (window.isNull())
        window = stringForKey(command, kNextWindow);
    if (window.isNull())
        window = QStringLiteral("refresh");
    // On a server without context menus, an item with input goes back one level less. The table is
    // read once, so "grandparent" becomes "parent" and is not shifted again to "refresh"; names
    // such as "home" stay as they are.
    if (item.contains(QStringLiteral("input")) && !serverCanContextMenu()) {
        static const QHash<QString, QString> shift = {{QStringLiteral("grandparent"), QStringLiteral("parent")},
                                                      {QStringLiteral("parent"), QStringLiteral("refresh")},
                                                      {QStringLiteral("refreshOrigin"), QStringLiteral("refresh")}};
        window = shift.value(window, window);
    }
    activeCmds_.insert(requestId, window);
}

// Runs the navigation recorded for the reply's id. Replies without a readable id are ignored, and
// so are those whose entry is gone, for instance because showNowPlaying cleared them.
void BVMenu::cmdCompleted(const Dict& reply)
{
    int64_t id = 0;
    if (reply.isNull() || !hasIntegerReading(reply.value(QStringLiteral("id")), id))
        return;
    const auto it = activeCmds_.find(int(id));
    if (it == activeCmds_.end())
        return;
    // The name is copied and the entry erased before navigating. The handlers can reach
    // showNowPlaying, which clears activeCmds_ and would leave the iterator dangling. It also
    // means that a second reply with the same id does nothing.
    const QString window = it.value();
    activeCmds_.erase(it);
    performNextWindow(window);
}

void BVMenu::cmdError(const QString& error) { Log::line(fillTemplate(QStringLiteral("Menu command failed: %@"), {error})); }

// --- Navigation -------------------------------------------------------------------------------------------

void BVMenu::performNextWindow(const QString& window)
{
    using Handler = void (BVMenu::*)();
    // "nextWindow%@" by the window name.
    static const QHash<QString, Handler> handlers = {
        {QStringLiteral("nowPlaying"), &BVMenu::nextWindownowPlaying},   {QStringLiteral("playlist"), &BVMenu::nextWindowplaylist},
        {QStringLiteral("home"), &BVMenu::nextWindowhome},               {QStringLiteral("parent"), &BVMenu::nextWindowparent},
        {QStringLiteral("grandparent"), &BVMenu::nextWindowgrandparent}, {QStringLiteral("refresh"), &BVMenu::nextWindowrefresh},
        {QStringLiteral("refreshOrigin"), &BVMenu::nextWindowrefreshOrigin},
    };
    // The fixed names are tried first, so a screen whose menu id equals one of them cannot be
    // reached by that id.
    if (const auto handler = handlers.constFind(window); handler != handlers.constEnd()) {
        (this->**handler)();
        return;
    }
    NavigationController* navigation = navigationController();
    if (!navigation || window.isEmpty())
        return;
    // Any other name is taken as a menu id. The search runs from the top of the stack down, so of
    // several screens with the same id the nearest one is shown.
    const QList<ViewController*> stack = navigation->viewControllers();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        auto* screen = qobject_cast<BVBase*>(stack[i]);
        if (screen && screen->getMenuId() == window) {
            navigation->popToViewController(screen, true);
            return;
        }
    }
    Log::line(fillTemplate(QStringLiteral("Menu: no window %@ to go to"), {window}));
}

void BVMenu::nextWindownowPlaying()
{
    // A modal screen closes itself and leaves the now-playing page as it was; the playlist and
    // home handlers treat it the same way.
    if (isModal()) {
        dismissMe();
        return;
    }
    // The page is turned first, so that the screen is already on it if it is shown next. Whether
    // it is shown depends on the "autoNowPlaying" setting.
    if (NowPlayingScreenAccess* screen = nowPlayingScreen())
        screen->goToPage(QStringLiteral("Now Playing"));
    if (AppDelegate::shared().boolAppStateForKey(QStringLiteral("autoNowPlaying")))
        showNowPlaying(this);
}

void BVMenu::nextWindowplaylist()
{
    if (isModal()) {
        dismissMe();
        return;
    }
    if (NowPlayingScreenAccess* screen = nowPlayingScreen())
        screen->goToPage(QStringLiteral("Playlist"));
    // Unlike nextWindownowPlaying, this shows the screen whatever "autoNowPlaying" says.
    showNowPlaying(this);
}

void BVMenu::nextWindowhome()
{
    if (isModal()) {
        dismissMe();
        return;
    }
    if (NavigationController* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}

void BVMenu::nextWindowparent() { backOut(); }

void BVMenu::nextWindowgrandparent()
{
    NavigationController* navigation = navigationController();
    const QList<ViewController*> stack = navigation ? navigation->viewControllers() : QList<ViewController*>();
    // With three screens or fewer the grandparent is the root or does not exist, so this is the
    // same as going home. It also covers a missing navigation controller, whose stack counts as
    // empty; the code below relies on that when it uses navigation untested.
    if (stack.size() <= 3) {
        nextWindowhome();
        return;
    }
    // Counted from the top with this screen as the first: in [root, A, B, this] the position is 4
    // - 3 = 1, which is A.
    ViewController* third = stack.at(stack.size() - 3);
    // The now-playing screen is reached by its own route, which also drops the navigations still
    // waiting.
    if (third == AppScreenDelegate::shared().NPviewController())
        showNowPlaying(this);
    else
        navigation->popToViewController(third, true);
}

void BVMenu::nextWindowrefresh()
{
    // A menu made of registry nodes has no server command to send again, so it stays as it is.
    if (!nodes_.isEmpty())
        return;
    if (!cmd_.isNull()) {
        refreshView(1);
        return;
    }
    // An inline menu has neither nodes nor a command. Its rows came with an item of the menu it
    // was opened from, so that is the one to refresh.
    nextWindowrefreshOrigin();
}

void BVMenu::nextWindowrefreshOrigin()
{
    NavigationController* navigation = navigationController();
    const QList<ViewController*> stack = navigation ? navigation->viewControllers() : QList<ViewController*>();
    // The position is -1 when this screen is not on the stack and 0 when it is the root. Either
    // way there is no screen below to go back to.
    const qsizetype at = stack.indexOf(this);
    if (stack.size() <= 1 || at <= 0)
        return;
    ViewController* below = stack.at(at - 1);
    // A screen below that is no BVMenu is returned to without being refreshed.
    if (auto* menu = qobject_cast<BVMenu*>(below))
        menu->nextWindowrefresh();
    navigation->popToViewController(below, true);
}

void BVMenu::showNowPlaying(QObject* sender)
{
    // The user is leaving for another screen. A reply that comes in later must not move the
    // navigation, so the waiting entries are dropped first.
    activeCmds_.clear();
    BVBase::showNowPlaying(sender);
}

// --- Opening the next screen ----------------------------------------------------------------------------------

QString BVMenu::getItemTitle(const Dict& item)
{
    // The title that the item gives for the window it opens comes before the row's own text. The
    // result is null when both are missing.
    const QString windowText = stringForKey(dictionaryForKey(item, QStringLiteral("window")), QStringLiteral("text"));
    return !windowText.isNull() ? windowText : stringForKey(item, QStringLiteral("text"));
}

bool BVMenu::isPlaylist(const Dict& action, const Dict& item)
{
    // The action's params count only when the item has no "type" of its own: an item of type
    // "artist" is no playlist even if the params say "album".
    QString type = stringForKey(item, QStringLiteral("type"));
    if (type.isNull())
        type = stringForKey(dictionaryForKey(action, kParams), QStringLiteral("type"));
    return type == QLatin1String("playlist") || type == QLatin1String("album");
}

int BVMenu::goAction(const Dict& action, const Dict& item, const IndexPath& path)
{
    Q_UNUSED(path);
    if (action.isNull())
        return -1;
    // A native screen takes the place of the server's menu where there is one; what follows runs
    // when none was opened.
    if (check4ReplacementAction(action, item))
        return 0;
    const Dict window = dictionaryForKey(item, QStringLiteral("window"));
    const QString screenTitle = getItemTitle(item);
    // The flag is true when findAction or joinParamsFromBaseAction set it, and may be the text "1"
    // when the server sent it.
    const bool contextMenu = stringForKey(action, kIsContextMenu) == QLatin1String("1") || readsAsTrue(action.value(kIsContextMenu));
    ScreenArguments a;
    a.title = screenTitle;
    a.command = action;
    a.windowFields = window;
    ViewController* screen = nullptr;
    // The context menu flag goes before the type, so an album's context menu does not open as a
    // track list.
    if (isPlaylist(action, item) && !contextMenu) {
        // The track list gets the row's actions already resolved, with the base params and the
        // menu context joined in, since those belong to this menu and not to the item. The empty
        // path leaves input placeholders unfilled.
        Dict parent = item.deepCopy();
        Dict actions;
        for (const char* name : {"play", "add", "add-hold", "play-hold", "more"}) {
            const Dict found = findAction(QString::fromLatin1(name), item, IndexPath());
            if (!found.isNull())
                actions.insert(QString::fromLatin1(name), found);
        }
        parent.insert(kActions, actions);
        a.parentItem = parent;
        screen = ScreenClasses::make(QStringLiteral("BVTracksMenu"), QStringLiteral("initWithTitle:andCommand:andWindowFields:andParentItem:"), a);
    } else if (contextMenu) {
        // The title moves to itemTitle for a context menu, and the window title itself stays
        // empty.
        a.itemTitle = screenTitle;
        a.title = QString();
        a.context = menuContext_;
        screen = ScreenClasses::make(kContextMenuClass, QStringLiteral("initWithTitle:andItemTitle:andCommand:andWindowFields:andContext:"), a);
    }
    // Until the track and context menus are there, the server's menu shows as a plain menu.
    if (!screen)
        screen = new BVMenu(screenTitle, action, window, kTextOrder);
    pushScreen(screen);
    return 0;
}

bool BVMenu::replaceWithScreen(const Dict& action, const Dict& item, const QString& className, const QString& initialiser, int sortOrder)
{
    // The params become the criterion of the new screen. Without them it cannot be made, and the
    // false result lets the server's own menu open.
    const Dict params = dictionaryForKey(action, kParams);
    if (params.isNull())
        return false;
    // "menu" is taken out of a copy, as the caller may still open the server's menu with the
    // unchanged action.
    Dict criterion = params.deepCopy();
    criterion.remove(QStringLiteral("menu"));
    ScreenArguments a;
    a.title = getItemTitle(item);
    a.command = arrayForKey(action, kCmd).at(0);
    a.criterion = criterion;
    a.sortOrder = sortOrder;
    a.cleanCriterion = true;
    ViewController* screen = ScreenClasses::make(className, initialiser, a);
    if (!screen)
        return false;
    // The navigation controller takes the screen. Without one nobody would hold it, so it is
    // deleted here.
    if (NavigationController* navigation = navigationController())
        navigation->pushViewController(screen, true);
    else
        delete screen;
    return true;
}

bool BVMenu::check4ReplacementAction(const Dict& action, const Dict& item)
{
    // The replacement screens are used only with a server that has a music library of its own;
    // elsewhere its menus open as they are.
    ZVServer* server = ZVServer::currentServer();
    if (!server || !server->hasMyMusic())
        return false;
    const List words = arrayForKey(action, kCmd);
    if (words.isNull() || words.isEmpty())
        return false;
    const QString command = textForm(words.at(0));
    const Dict params = dictionaryForKey(action, kParams);
    const QString mode = stringForKey(params, QStringLiteral("mode"));
    const int32_t s = sortFromTag(params.value(QStringLiteral("sort")));
    const auto orUnsorted = [s](int32_t instead) { return s == SortFlag::Unsorted ? instead : s; };
    // Album lists follow the "albumsortAlbum" setting when the server asks for ArtistYearAlbum or
    // for no order. With the setting off, no order becomes ArtistYearAlbum if the params hold a
    // "year" and YearAlbum if not. Artist always becomes Album, and other orders pass unchanged.
    const auto albumsSort = [&]() -> int32_t {
        const bool byName = AppDelegate::shared().boolAppStateForKey(QStringLiteral("albumsortAlbum"));
        if (s == SortFlag::ArtistYearAlbum)
            return byName ? SortFlag::Album : SortFlag::ArtistYearAlbum;
        if (s == SortFlag::Artist)
            return SortFlag::Album;
        if (s == SortFlag::Unsorted)
            return byName ? SortFlag::Album : (!nonNullObjextForKey(params, QStringLiteral("year")).isNull() ? SortFlag::ArtistYearAlbum : SortFlag::YearAlbum);
        return s;
    };
    const QString criterionInit = QStringLiteral("initWithTitle:andCriterion:andSortOrder:");
    const auto providerMenu = [&] {
        return replaceWithScreen(action, item, QStringLiteral("BVXML"), QStringLiteral("initWithTitle:andCommand:andCriterion:andSortOrder:andSearchString:"),
                                 SortFlag::Unsorted);
    };
    // A radio provider's menu on a server without context menus opens in the item browser.
    const std::optional<QStringList> providers = ZVRadios::radioCommands();
    if (providers && providers->contains(command) && !server->canContextMenu())
        return providerMenu();
    // "replacementAction_%@:forDataset:" by the command word, else by the mode.
    const auto replace = [&](const QString& name) -> std::optional<bool> {
        if (name == QLatin1String("artwork"))
            return replacementArtwork(action, item);
        if (name == QLatin1String("radios"))
            return providerMenu();
        if (name == QLatin1String("albums"))
            return replaceWithScreen(action, item, QStringLiteral("BVAlbums"), QStringLiteral("initWithTitle:andCriterion:andSortOrder:cleanCriterion:"),
                                     albumsSort());
        if (name == QLatin1String("tracks") || name == QLatin1String("titles"))
            return replaceWithScreen(action, item, QStringLiteral("BVTracks"), criterionInit, orUnsorted(SortFlag::AlbumNumberTitle));
        if (name == QLatin1String("artists"))
            return replaceWithScreen(action, item, QStringLiteral("BVArtists"), criterionInit, orUnsorted(SortFlag::ArtistYearAlbum));
        if (name == QLatin1String("musicfolder"))
            return replaceWithScreen(action, item, QStringLiteral("BVMusicFolder"), criterionInit, SortFlag::FileName);
        return std::nullopt;
    };
    // The mode is tried only when the command word is unknown here, not when its replacement
    // failed. A "browselibrary" command with mode "albums" finds nothing by its word and opens
    // BVAlbums by its mode.
    std::optional<bool> shown = replace(command);
    if (!shown && !mode.isEmpty())
        shown = replace(mode);
    // The real answer: a replacement that could not be made lets the menu itself open.
    return shown.value_or(false);
}

bool BVMenu::replacementArtwork(const Dict& action, const Dict&)
{
    ViewController* viewer = ScreenClasses::make(QStringLiteral("ZVSplashImage"), ScreenClasses::kPlainInit);
    auto* access = dynamic_cast<ImageViewerAccess*>(viewer);
    ZVPlayer* player = ZVPlayer::currentPlayer();
    // The viewer is made before the player is checked, so it is freed here when either is missing.
    // Deleting null does nothing, so a class that could not be made needs no case of its own.
    if (!access || !player) {
        delete viewer;
        return false;
    }
    viewer->view()->setBackgroundColor(QColor(0, 0, 0));
    NavigationController* navigation = navigationController();
    ViewController* host = navigation && navigation->tabBarController() ? static_cast<ViewController*>(navigation->tabBarController()) : this;
    host->presentModalViewController(viewer, true);
    // The user may close the viewer before the reply comes. access is a plain pointer to the same
    // object, so it may be used only while the guarded pointer still holds.
    QPointer<ViewController> shown(viewer);
    player->requestCMD(action, viewer, MessageAction{QStringLiteral("popData"), [shown, access](const Dict& reply) {
                                                         if (shown)
                                                             access->popData(reply);
                                                     }},
                       ErrorAction());
    return true;
}

// --- Keyed plays and the context menu -------------------------------------------------------------------

QString BVMenu::jiveMode4PlayMode(const QString& playMode)
{
    static const QHash<QString, QString> table = {{QStringLiteral("load"), QStringLiteral("play")},
                                                  {QStringLiteral("add"), QStringLiteral("add")},
                                                  {QStringLiteral("insert"), QStringLiteral("add-hold")}};
    // A play mode outside the table gives a null text.
    return table.value(playMode);
}

void BVMenu::itemPlayWithIndexPath(const IndexPath& path, const QString& key)
{
    // Rows of the special first section are not in the menu's list, so they are handled before
    // itemAt is asked.
    if (offsetItem() && path.section() == 0) {
        specialItemActionForIndexPath(path);
        return;
    }
    const Dict item = itemAt(path);
    if (item.isNull())
        return;
    tableView()->deselectRowAtIndexPath(path, true);
    // Such an item shows its picture whichever key was pressed. If it has no "do" action the press
    // goes on as an ordinary play.
    if (item.contains(QStringLiteral("showBigArtwork"))) {
        const Dict artwork = findAction(QStringLiteral("do"), item, path);
        if (!artwork.isNull()) {
            replacementArtwork(artwork, item);
            return;
        }
    }
    // Per key, the item field that tells what kind of action it stands for. The value "go" means
    // that the key opens something instead of playing.
    static const QHash<QString, QString> kinds = {{QStringLiteral("play"), QStringLiteral("playAction")},
                                                  {QStringLiteral("play-hold"), QStringLiteral("playHoldAction")},
                                                  {QStringLiteral("add"), QStringLiteral("addAction")},
                                                  {QStringLiteral("add-hold"), QStringLiteral("addHoldAction")}};
    const Dict action = findAction(key, item, path);
    const QString kind = stringForKey(item, kinds.value(key));
    if (kind == QLatin1String("go")) {
        // With a "nextWindow" the command is sent and its reply leads on; without one the action's
        // own result is opened as a screen.
        if (item.contains(kNextWindow) || action.contains(kNextWindow))
            doAction(action, item, false);
        else
            goAction(action, item, path);
        return;
    }
    // A keyed play does not wait for a reply, so a checkbox or a "nextWindow" on the item causes
    // no navigation here.
    doAction(action, item, true);
    // Only "play" may switch the view, not the add keys or "play-hold", and only if there was an
    // action to send.
    if (!item.contains(kNextWindow) && key == QLatin1String("play") && !action.isNull())
        switchOnPlay(true);
}

// Tells whether a tap should be kept from playing the item. It looks at the raw action
// dictionaries of the item and the menu, without joining params, so it can be asked before an
// action is built.
bool BVMenu::cancelItemplay(const Dict& item) const
{
    const Dict own = dictionaryForKey(item, kActions);
    const ZVMenu* list = menuList();
    const Dict base = list ? dictionaryForKey(list->baseFields(), kActions) : Dict::null();
    if (own.isNull() && base.isNull())
        return false;
    const auto has = [&](const char* name) {
        const QString n = QString::fromLatin1(name);
        return !dictionaryForKey(own, n).isNull() || !dictionaryForKey(base, n).isNull();
    };
    if (stringForKey(item, QStringLiteral("style")) == QLatin1String("itemplay") && has("more"))
        return true;
    bool plays = stringForKey(item, kNextWindow) == QLatin1String("nowPlaying");
    // The first action found in this order stands for what a tap does: "do" and "go" of the item,
    // then of the menu, then "play" of each. Later ones are not looked at, even if they would
    // play.
    if (!plays) {
        Dict first = Dict::null();
        for (const auto& [from, name] : {std::pair{own, "do"}, std::pair{own, "go"}, std::pair{base, "do"}, std::pair{base, "go"},
                                         std::pair{own, "play"}, std::pair{base, "play"}}) {
            first = dictionaryForKey(from, QString::fromLatin1(name));
            if (!first.isNull())
                break;
        }
        if (!first.isNull()) {
            // The word may stand anywhere in the command: ["playlist", "play"] counts as playing
            // just as ["play"] does.
            bool playWord = false;
            for (const Value& w : arrayForKey(first, kCmd))
                playWord = playWord || w == Value("play");
            plays = stringForKey(first, kNextWindow) == QLatin1String("nowPlaying") || playWord ||
                    dictionaryForKey(first, kParams).value(kCmd) == Value("play");
        }
    }
    if (!plays)
        return false;
    // An item that would play is held back while party mode blocks playing, or when a separate
    // "play" action exists through which it can still be played.
    return PartyModeQueries::blockPlay() || has("play");
}

void BVMenu::createContextMenu(const Dict& item, const IndexPath& indexPath, bool enforce)
{
    Q_UNUSED(indexPath);
    if (item.isNull())
        return;
    const bool serverMenus = serverCanContextMenu();
    // "more" is the action that describes the item's menu. The empty path keeps an item's input
    // rules from turning it into null.
    Dict more = findAction(QStringLiteral("more"), item, IndexPath());
    bool serverContextMenu = false;
    if (!more.isNull() && serverMenus) {
        Dict params = dictionaryForKey(more, kParams);
        if (!params.isNull())
            params.insert(QStringLiteral("xmlBrowseInterimCM"), QStringLiteral("1"));
        serverContextMenu = true;
    }
    // "play-hold" stands in for a missing "more". If that is missing too and the server has
    // context menus, no menu opens unless enforce is set.
    if (more.isNull()) {
        more = findAction(QStringLiteral("play-hold"), item, IndexPath());
        if (more.isNull() && serverMenus && !enforce)
            return;
    }
    ScreenArguments a;
    a.itemTitle = getItemTitle(item);
    a.windowFields = dictionaryForKey(item, QStringLiteral("window"));
    QString initialiser;
    // The server builds the menu from the "more" command. With enforce set, the menu is put
    // together from the item's actions even if the server could supply one.
    if (serverContextMenu && !enforce) {
        a.command = more;
        initialiser = QStringLiteral("initWithTitle:andItemTitle:andCommand:andWindowFields:");
    } else {
        // The menu gets a copy of the item whose actions are already resolved against this list,
        // so it can run them without the list's base fields.
        Dict copy = item.deepCopy();
        Dict actions;
        for (const char* name : {"play", "add", "add-hold"}) {
            const Dict found = findAction(QString::fromLatin1(name), item, IndexPath());
            if (!found.isNull())
                actions.insert(QString::fromLatin1(name), found);
        }
        // Without a single action the menu would be empty, so none is opened.
        if (actions.isEmpty() && more.isNull())
            return;
        copy.insert(kActions, actions);
        a.parentItem = copy;
        if (!more.isNull()) {
            a.command = more;
            initialiser = QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andAction:andItem:");
        } else {
            initialiser = QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andItem:");
        }
    }
    ViewController* menu = ScreenClasses::make(kContextMenuClass, initialiser, a);
    if (!menu)
        return;
    // A menu opened from a modal screen has to be modal too, so that its own "nextWindow" handling
    // closes it instead of moving the navigation stack.
    if (isModal()) {
        if (auto* browse = qobject_cast<BVBase*>(menu))
            browse->setIsModal(true);
    }
    showContextMenu(menu, indexPath);
}

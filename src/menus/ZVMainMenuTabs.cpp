/*
 * Turns the main menu's items into the shell's tabs and keeps them in step with menu changes.
 * makeMainMenu is the centre: it takes the sorted items, reuses or builds a navigation controller
 * for each, hands them to the shell and may select one and put Now Playing on it. Changes collect
 * in announceMenuChanged and are applied together in a later pass, which can call makeMainMenu
 * again. The state shared along the way is tabCache_ by item id, iconRefresh_ for tabs that need a
 * new icon, and pendingTab_ for a saved tab whose item has not arrived.
 */
#include "ZVMainMenuTabs.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "CurrentServer.h"
#include "DictionaryZorvo.h"
#include "ItemCovers.h"
#include "Log.h"
#include "MainMenuIcons.h"
#include "MenuScreenNames.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Scheduler.h"
#include "ScreenClasses.h"
#include "TabBarItem.h"
#include "TableView.h"
#include "TableViewController.h"
#include "ZVMenu.h"
#include "ZVMenuRegistry.h"
#include "ZVPlumexButton.h"
#include "ZorvoMenuItems.h"

#include <algorithm>
#include <utility>

namespace {
const QString kMyMusic = QStringLiteral("myMusic");
const QString kHome = QStringLiteral("home");
const QString kNode = QStringLiteral("node");
const QString kMoreId = QStringLiteral("moreViewController");
constexpr qreal kPlumexRight = 95;

QColor barTint() { return Color::rgb255(23, 59, 102); }

// The rank of an item in the main menu: items with a node first, "myMusic"
// before the others, then by integer weight, a weight without one last.
std::tuple<int, int, int, int64_t> sortKey(const Dict& item)
{
    const Value node = nonNullObjextForKey(item, kNode);
    // Items without a node get equal keys, so the stable sort leaves them in their order at the
    // end.
    if (node.isNull())
        return {1, 0, 0, 0};
    const int nodeRank = textForm(node) == kMyMusic ? 0 : 1;
    const Value weight = item.value(QStringLiteral("weight"));
    bool ok = weight.isNumber();
    int64_t value = weight.toInt();
    // Node "home" with weight "30" gives {0, 1, 0, 30}. A string that is no integer clears ok and
    // ranks like a missing weight, {0, 1, 1, 0}.
    if (weight.isString())
        value = weight.stringPtr()->trimmed().toLongLong(&ok);
    return {0, nodeRank, ok ? 0 : 1, ok ? value : 0};
}

QString idOf(const Dict& item) { return stringForKey(item, QStringLiteral("id")); }
}

ZVMainMenuTabs::ZVMainMenuTabs(MainMenuHost& host, QObject* parent) : QObject(parent), host_(host) {}

ZVMainMenuTabs::~ZVMainMenuTabs()
{
    ZVMenu::unregisterMenuNotifiersForTarget(this);
    ItemCovers::shared().unregisterForImages(this);
}

// --- Launch ---------------------------------------------------------------------------------------

void ZVMainMenuTabs::registerBuiltInItems()
{
    ZorvoMenuItems::initZorvoMenuItems(ZorvoMenuItems::kApplicationItems);
    ZorvoMenuItems::initZorvoMenuItems(currentServerZorvoMenuItems());
}

void ZVMainMenuTabs::createMainMenuModel() { ZVMenu::menusMaster(); }

void ZVMainMenuTabs::followMenuChanges() { ZVMenu::registerMenuNotifier(this, ListEvent::MenuChanged); }

// --- Order ----------------------------------------------------------------------------------------

int ZVMainMenuTabs::compareMainMenuItems(const Dict& a, const Dict& b)
{
    const auto ka = sortKey(a);
    const auto kb = sortKey(b);
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

// Sorts by key first and then moves the items named in the stored tab order to the front. With
// items A, B, C, D and the order C, A the result is C, A, B, D; ids without an item are passed
// over.
List ZVMainMenuTabs::sortedMainMenuItems()
{
    const List found = ZVMenu::menuForNodes({kMyMusic, kHome});
    std::vector<Value> items = found.items();
    // A stable sort by key: equal items keep the registry's order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Value& a, const Value& b) { return compareMainMenuItems(a.toDict(), b.toDict()) < 0; });
    QStringList order;
    for (const Value& id : AppDelegate::shared().getAppStateForKey(AppStateKey::tabOrder).toList())
        order.append(textForm(id));
    if (order.isEmpty())
        order = kDefaultOrder;
    size_t front = 0;
    for (const QString& id : order) {
        // The search starts behind the items already placed, so an id repeated in the order does
        // not pull its item out again.
        const auto it = std::find_if(items.begin() + std::ptrdiff_t(front), items.end(), [&id](const Value& v) { return idOf(v.toDict()) == id; });
        if (it == items.end())
            continue;
        // A rotation shifts the items in between by one place and keeps their order, which a swap
        // would not.
        std::rotate(items.begin() + std::ptrdiff_t(front), it, it + 1);
        ++front;
    }
    List sorted;
    sorted.items() = items;
    return sorted;
}

// --- One tab --------------------------------------------------------------------------------------

NavigationController* ZVMainMenuTabs::makeMainMenuEntryFromNode(const Dict& item)
{
    // Null here and below means no tab: makeMainMenu skips the item and tries it again at the next
    // rebuild, as nothing is cached for it.
    if (item.isNull())
        return nullptr;
    const QString title = stringForKey(item, QStringLiteral("text"));
    const QString id = idOf(item);
    // The icon held under the item's id comes first, then the item's own, then the shared one for
    // ids that begin with "opml". It may still be null while a picture loads; the tab item is then
    // replaced later through iconRefresh_.
    Image icon = MainMenuIcons::icon(id);
    if (icon.isNull())
        icon = findMainMenuIcon(item);
    if (icon.isNull() && id.startsWith(QLatin1String("opml")))
        icon = MainMenuIcons::icon(QStringLiteral("music_stores"));
    const Dict window = dictionaryForKey(item, QStringLiteral("window"));

    ViewController* screen = nullptr;
    const bool application = intForKey(item, QStringLiteral("ZorvoItemType")) == MenuItemType::Application;
    if (item.contains(QStringLiteral("isANode"))) {
        List nodes{id};
        for (const Value& other : arrayForKey(item, QStringLiteral("otherNodes")))
            nodes.append(other);
        ScreenArguments a;
        a.title = title;
        a.command = nodes;
        a.windowFields = window;
        screen = ScreenClasses::make(MenuScreenNames::kMenuClass, MenuScreenNames::kNodeInit, a);
    } else if (application) {
        // An application screen is taken from screenCache_ as long as the cache still holds it, so
        // a rebuilt tab shows the same screen.
        screen = screenCache_.value(id).data();
        if (!screen)
            screen = ScreenClasses::makeWithRootTitle(stringForKey(item, QStringLiteral("class")), title, item.value(QStringLiteral("classCMD")));
    } else {
        const Dict actions = dictionaryForKey(item, QStringLiteral("actions"));
        if (actions.isNull())
            return nullptr;
        ScreenArguments a;
        a.title = title;
        a.command = actions.value(QStringLiteral("go"));
        a.windowFields = window;
        a.sortOrder = MenuScreenNames::kTextSort;
        screen = ScreenClasses::make(MenuScreenNames::kMenuClass, MenuScreenNames::kRootCommandInit, a);
    }
    if (!screen)
        return nullptr;
    if (application)
        screenCache_.insert(id, screen);
    auto* navigation = new NavigationController(screen, this);
    // A screen without a parent is owned by its navigation controller and goes with it; one that
    // has a parent keeps that owner.
    if (!screen->parent())
        screen->setParent(navigation);
    navigation->setTabBarItem(new TabBarItem(title, icon, 1));
    navigation->navigationBar()->setTintColor(barTint());
    return navigation;
}

// --- The tabs -------------------------------------------------------------------------------------

void ZVMainMenuTabs::makeMainMenu(const QString& given)
{
    TabShell* tabs = shell();
    if (!tabs)
        return;
    QString tabId = given;
    const QString saved = AppDelegate::shared().getAppStateForKey(AppStateKey::openTab).toString();
    // The saved tab wins over a given id: given "home" with "radios" saved, "radios" is opened. An
    // empty id selects nothing, unless a saved tab is still pending.
    if (!tabId.isEmpty() && !saved.isEmpty())
        tabId = saved;
    if (tabId.isEmpty())
        tabId = pendingTab_;

    const List items = sortedMainMenuItems();
    QList<ViewController*> controllers;
    QStringList ids;
    for (const Value& value : items) {
        const Dict item = value.toDict();
        const QString id = idOf(item);
        // A cached controller is used again, so a rebuild by itself keeps the screens opened in
        // that tab.
        NavigationController* navigation = tabCache_.value(id).data();
        if (!navigation) {
            navigation = makeMainMenuEntryFromNode(item);
            if (!navigation)
                continue;
            tabCache_.insert(id, navigation);
        }
        // remove() is true for an id that was marked, and clears the mark, so the tab item is
        // replaced once per request.
        if (iconRefresh_.remove(id)) {
            Image icon = MainMenuIcons::icon(id);
            if (icon.isNull())
                icon = findMainMenuIcon(item);
            navigation->setTabBarItem(new TabBarItem(stringForKey(item, QStringLiteral("text")), icon, 1));
        }
        controllers.append(navigation);
        ids.append(id);
    }
    tabs->setViewControllers(controllers);
    QList<ViewController*> customizable;
    for (int i = 0; i < controllers.size(); ++i) {
        // With more than kManyTabs tabs, "settings" and "extras" are left out of the customizable
        // ones when they stand at position 4 or later, counted from 0.
        const bool fixedPlace = controllers.size() > kManyTabs && i > 3 && (ids[i] == QLatin1String("settings") || ids[i] == QLatin1String("extras"));
        if (!fixedPlace)
            customizable.append(controllers[i]);
    }
    tabs->setCustomizableViewControllers(customizable);
    setUpMoreList();
    Log::line(fillTemplate(QStringLiteral("Main menu: %@ tabs (%@)"), {QString::number(ids.size()), ids.join(QStringLiteral(", "))}));

    if (tabId.isEmpty())
        return;
    const qsizetype position = ids.indexOf(tabId);
    const bool hasMore = controllers.size() > kMoreIndex + 1 && tabs->moreNavigationController();
    if (position < 0 && tabId == saved) {
        // The server's items, the saved tab among them, come after launch:
        // Now Playing stands in for it until it arrives.
        pendingTab_ = tabId;
        if (!nowPlayingShows())
            showSavedTab(hasMore ? kMoreIndex : tabs->selectedIndex(), controllers);
        // Asked again, because showSavedTab does nothing when there are no controllers.
        nowPlayingStandsIn_ = nowPlayingShows();
        return;
    }
    dropPendingTab();
    // A tab before kMoreIndex is selected directly, one further back through More if there is one.
    // An id without a tab, such as kMoreId, ends at kMoreIndex.
    const int index = position >= 0 && (position < kMoreIndex || !hasMore) ? int(position) : kMoreIndex;
    showSavedTab(index, controllers);
}

void ZVMainMenuTabs::dropPendingTab()
{
    pendingTab_.clear();
    nowPlayingStandsIn_ = false;
}

void ZVMainMenuTabs::showSavedTab(int index, const QList<ViewController*>& controllers)
{
    TabShell* tabs = shell();
    if (controllers.isEmpty() || index < 0)
        return;
    // The same Now Playing screen is shown on the new tab, so it must leave its old stack first.
    takeNowPlayingOffItsStack();
    NavigationController* target = nullptr;
    if (index == kMoreIndex && tabs->moreNavigationController() && controllers.size() > kMoreIndex + 1) {
        target = tabs->moreNavigationController();
        tabs->setSelectedViewController(target);
    } else if (index < controllers.size()) {
        tabs->setSelectedIndex(index);
        target = qobject_cast<NavigationController*>(controllers[index]);
    }
    if (target)
        host_.showNowPlayingOnController(target, false);
}

void ZVMainMenuTabs::takeNowPlayingOffItsStack()
{
    ViewController* nowPlaying = host_.NPviewController();
    NavigationController* holder = nowPlaying ? nowPlaying->navigationController() : nullptr;
    if (!holder)
        return;
    QList<ViewController*> stack = holder->viewControllers();
    stack.removeAll(nowPlaying);
    holder->setViewControllers(stack, false);
}

// Can be called repeatedly: a right button with kPlumexTag shows that the buttons are done. On the
// first run a right button already there moves to the left to make room.
void ZVMainMenuTabs::setUpMoreList()
{
    NavigationController* more = shell() ? shell()->moreNavigationController() : nullptr;
    if (!more)
        return;
    more->navigationBar()->setTintColor(barTint());
    more->setDelegate(this);
    ViewController* root = more->viewControllers().value(0);
    if (!root)
        return;
    if (auto* list = qobject_cast<TableViewController*>(root)) {
        if (TableView* table = list->tableView()) {
            table->setBackgroundColor(Color::rgb255(243, 247, 252));
            table->setSeparatorColor(Color::rgb255(204, 232, 238, 0.8));
        }
    }
    NavigationItem* item = root->navigationItem();
    BarButtonItem* right = item->rightBarButtonItem();
    if (right && right->customView() && right->customView()->tag() == kPlumexTag)
        return;
    if (right)
        item->setLeftBarButtonItem(right, false);
    std::unique_ptr<ZVPlumexButton> button = ZVPlumexButton::createButton();
    button->addTarget(Action(this, QStringLiteral("showNowPlaying"), [this](QObject* sender, const Event*) { host_.showNowPlaying(sender); }),
                      Control::TouchUpInside);
    Rect frame = button->frame();
    // The frame's right edge is put at kPlumexRight: a button 60 wide starts at 35.
    frame.moveLeft(kPlumexRight - frame.width());
    button->setFrame(frame);
    button->setTag(kPlumexTag);
    if (!plumex_)
        plumex_ = button.get();
    item->setRightBarButtonItem(new BarButtonItem(button.release()), false);
}

// --- Menu changes ---------------------------------------------------------------------------------

bool ZVMainMenuTabs::nowPlayingShows() const
{
    ViewController* nowPlaying = host_.NPviewController();
    NavigationController* holder = nowPlaying ? nowPlaying->navigationController() : nullptr;
    // Tests the top of its own stack, not whether that stack's tab is selected.
    return holder && holder->topViewController() == nowPlaying;
}

QString ZVMainMenuTabs::idOfController(const ViewController* controller) const
{
    for (auto it = tabCache_.constBegin(); it != tabCache_.constEnd(); ++it) {
        if (it.value() && it.value().data() == controller)
            return it.key();
    }
    return QString();
}

QString ZVMainMenuTabs::openTabId() const
{
    TabShell* tabs = shell();
    if (!tabs)
        return QString();
    const int selected = tabs->selectedIndex();
    NavigationController* more = tabs->moreNavigationController();
    // The side menu lists every entry itself: the selected one is the open one.
    if (more && selected != TabShell::kNotFound && selected > 3) {
        const QList<ViewController*> stack = more->viewControllers();
        if (stack.size() < 2)
            return kMoreId;
        // More shows a tab by its root screen: the second screen on its stack is compared with the
        // first screen of each cached tab.
        for (auto it = tabCache_.constBegin(); it != tabCache_.constEnd(); ++it) {
            if (it.value() && it.value()->viewControllers().value(0) == stack[1])
                return it.key();
        }
        return kMoreId;
    }
    return idOfController(tabs->selectedViewController());
}

// A null list stands for a complete change, otherwise the named nodes are collected. Several calls
// before the next pass lead to one applyMenuChanges with the nodes of all of them.
void ZVMainMenuTabs::announceMenuChanged(const List& changedNodes)
{
    if (changedNodes.isNull())
        completeChangePending_ = true;
    for (const Value& node : changedNodes)
        changedNodes_.insert(textForm(node));
    if (changesPending_)
        return;
    changesPending_ = true;
    Scheduler::instance().nextPass(this, [this] { applyMenuChanges(); });
}

void ZVMainMenuTabs::applyMenuChanges()
{
    if (!changesPending_)
        return;
    // The collected state is cleared before the work, so a change announced meanwhile schedules a
    // pass of its own.
    changesPending_ = false;
    const bool complete = completeChangePending_;
    const QSet<QString> changed = std::exchange(changedNodes_, {});
    completeChangePending_ = false;
    // Both are read before the stacks are popped below, since popping can take Now Playing off the
    // top.
    const bool showing = nowPlayingShows();
    const QString open = openTabId();
    // Leaving the Now Playing screen that stood in for the saved tab is a choice of its own.
    if (nowPlayingStandsIn_ && !showing)
        dropPendingTab();
    if (complete) {
        for (const QPointer<NavigationController>& navigation : tabCache_) {
            if (navigation)
                navigation->popToRootViewControllerAnimated(false);
        }
        if (NavigationController* more = shell() ? shell()->moreNavigationController() : nullptr)
            more->popToRootViewControllerAnimated(false);
        registerBuiltInItems();
    }
    QSet<QString> present;
    for (const Value& item : ZVMenu::menuForNodes({kMyMusic, kHome}))
        present.insert(idOf(item.toDict()));
    QList<QPointer<NavigationController>> gone;
    // keys() is a copy, so entries can be taken out during the loop. Taking them out first keeps
    // makeMainMenu from using them again.
    for (const QString& id : tabCache_.keys()) {
        if (!present.contains(id))
            gone.append(tabCache_.take(id));
    }
    const bool mainNodes = complete || changed.contains(kMyMusic) || changed.contains(kHome);
    // The open tab is passed on if Now Playing was showing, so that it can be put back there; with
    // an empty id and nothing pending the selection is left alone.
    if (mainNodes)
        makeMainMenu(showing ? open : QString());
    // A tab the shell no longer lists is let go.
    const QList<ViewController*> listed = shell() ? shell()->viewControllers() : QList<ViewController*>();
    // Compared with the list after the rebuild: a tab the shell still shows is not deleted, and
    // deleteLater waits for the event loop.
    for (const QPointer<NavigationController>& navigation : gone) {
        if (navigation && !listed.contains(navigation.data()))
            navigation->deleteLater();
    }
}

// --- Icons ----------------------------------------------------------------------------------------

Image ZVMainMenuTabs::findMainMenuIcon(const Dict& item)
{
    const Value iconId = nonNullObjextForKey(item, QStringLiteral("menuIconID"));
    if (!iconId.isNull()) {
        const Image known = MainMenuIcons::icon(textForm(iconId));
        if (!known.isNull())
            return known;
    }
    if (!item.value(QStringLiteral("menuIcon")).isString())
        return Image();
    const Image loaded = loadArtwork4Item(item);
    // Kept under the item's id, where the next lookup by id finds it without loading.
    if (!loaded.isNull())
        MainMenuIcons::setIcon(loaded, idOf(item));
    return loaded;
}

Image ZVMainMenuTabs::loadArtwork4Item(const Dict& item)
{
    const Value icon = item.value(QStringLiteral("menuIcon"));
    // An item without a node is turned away, as announceImageLoaded needs the node to report the
    // change.
    if (item.isNull() || !icon.isString() || nonNullObjextForKey(item, kNode).isNull())
        return Image();
    if (!imagesRegistered_) {
        imagesRegistered_ = true;
        ItemCovers::shared().registerForImages(this, false);
    }
    const QString address = resolvedOnCurrentServer(*icon.stringPtr());
    const QImage image = ItemCovers::shared().artworkWithIDorURL(address, true, false, false);
    if (!image.isNull())
        return Image::fromImage(image);
    // Items with the same address share one list, so one loaded image serves them all.
    List& waiting = waitingIcons_[address];
    waiting.insert(0, item);
    return Image();
}

// Only marks the id; the new icon is set at the next makeMainMenu.
void ZVMainMenuTabs::invalidateMenu4Key(const QString& id)
{
    if (!id.isEmpty())
        iconRefresh_.insert(id);
}

void ZVMainMenuTabs::announceImageLoaded(const QImage&, int row, const QString& address)
{
    if (row != -1)
        return;
    const List waiting = waitingIcons_.take(address);
    for (const Value& value : waiting) {
        const Dict item = value.toDict();
        const Value node = nonNullObjextForKey(item, kNode);
        if (node.isNull())
            continue;
        // The mark comes before the notice, so that a rebuild it leads to finds the id in
        // iconRefresh_.
        invalidateMenu4Key(idOf(item));
        ZVMenu::notifyMenus(List{textForm(node)});
    }
}

// --- Shell and navigation -------------------------------------------------------------------------

bool ZVMainMenuTabs::tabBarControllerShouldSelectViewController(TabShell*, ViewController* controller)
{
    auto* navigation = qobject_cast<NavigationController*>(controller);
    ViewController* nowPlaying = host_.NPviewController();
    // The flag is set when the tab about to open has Now Playing on top and cleared when it lies
    // deeper in the stack.
    if (navigation && nowPlaying && navigation->viewControllers().contains(nowPlaying))
        nowPlaying->setHidesBottomBarWhenPushed(navigation->topViewController() == nowPlaying);
    return true;
}

void ZVMainMenuTabs::tabBarControllerDidSelectViewController(TabShell* tabs, ViewController* controller)
{
    // A stored tab would win over the id given to the next makeMainMenu, so a new selection
    // removes it.
    AppDelegate::shared().removeAppStateForKey(AppStateKey::openTab);
    // Now Playing stood in on a tab the user did not choose: it goes with the wish,
    // or every later complete change would count it as showing there.
    if (nowPlayingStandsIn_ && host_.NPviewController() && host_.NPviewController()->navigationController() != controller)
        takeNowPlayingOffItsStack();
    dropPendingTab();
    if (tabs && tabs->selectedIndex() == kMoreIndex) {
        if (auto* navigation = qobject_cast<NavigationController*>(controller))
            navigation->popToRootViewControllerAnimated(false);
    }
}

void ZVMainMenuTabs::tabBarControllerDidEndCustomizingViewControllers(TabShell*, const QList<ViewController*>& controllers, bool changed)
{
    if (!changed)
        return;
    List order;
    // The first four tabs are stored; sortedMainMenuItems puts them in front and the others follow
    // by sort key. If no id is found, the empty order brings back kDefaultOrder.
    for (int i = 0; i < controllers.size() && i < 4; ++i) {
        const QString id = idOfController(controllers[i]);
        if (!id.isEmpty())
            order.append(id);
    }
    AppDelegate::shared().addAppState(order, AppStateKey::tabOrder);
    makeMainMenu(QString());
}

void ZVMainMenuTabs::navigationControllerWillShowViewController(NavigationController* navigation, ViewController* shown, bool)
{
    if (!navigation || !shown)
        return;
    // When the root screen comes into view without the tagged button as its right item, the More
    // list is set up again.
    if (shown == navigation->viewControllers().value(0)) {
        BarButtonItem* right = shown->navigationItem()->rightBarButtonItem();
        if (!(right && right->customView() && right->customView()->tag() == kPlumexTag))
            setUpMoreList();
    }
    if (shown == host_.NPviewController())
        navigation->navigationBar()->setTranslucent(false);
}

void ZVMainMenuTabs::storeTabState()
{
    // The tab under a standing-in Now Playing is not the user's: the saved one stays.
    if (!pendingTab_.isEmpty()) {
        AppDelegate::shared().addAppState(pendingTab_, AppStateKey::openTab);
        return;
    }
    TabShell* tabs = shell();
    const QString id = tabs ? idOfController(tabs->selectedViewController()) : QString();
    // A selected controller without an entry in tabCache_ has no id, and the stored tab stays as
    // it was.
    if (!id.isEmpty())
        AppDelegate::shared().addAppState(id, AppStateKey::openTab);
}

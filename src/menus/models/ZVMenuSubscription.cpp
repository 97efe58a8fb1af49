// The class side of ZVMenu: the main-menu object with its subscription to
// the current server's "menustatus", the registry changes its pushed
// messages make, and the menu events.
#include "ZVMenu.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ServerAnnounce.h"
#include "ServerEvents.h"
#include "ZVMenuRegistry.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

namespace {
// The key is read from an item to learn which parent's screen has to be announced as changed.
const QString kNode = QStringLiteral("node");

// Hears the change of current server for the class, once.
class MenuClassSide : public QObject, public ServerAnnounce {
public:
    // Nothing is read from the notification: the main menu made in reply looks up the current
    // server for itself.
    void notifyServerChange(const Notification&) override { ZVMenu::currentServerChanged(); }
};

// The main-menu object is declared last so that it goes first: its destructor
// still unregisters from the notifiers.
struct ClassState {
    ZVNotifierRegistry<MenuAnnounce> notifiers;
    std::unique_ptr<MenuClassSide> side;
    std::unique_ptr<ZVMenu> master;
};

ClassState& classState();

// The main-menu object goes with the application object, while the notice
// boards it unregisters from at its end are still there; left to the end of
// the program it would outlive them.
void dropMasterAtQuit()
{
    // The main menu goes first. The side object then leaves the server's notifiers before it is
    // deleted, so that no later announcement is sent to a dead object.
    ClassState& state = classState();
    state.master.reset();
    if (state.side)
        ZVServer::unregisterNotifiersForTarget(state.side.get());
    state.side.reset();
}

ClassState& classState()
{
    // Made on first use, so that it does not depend on the order in which the statics of other
    // source files are set up.
    static ClassState state;
    return state;
}

Value menuStatusFragment() { return List{QStringLiteral("menustatus")}; }

// The parent ids, each once, in the order first seen.
void collectNode(List& nodes, QSet<QString>& seen, const QString& node)
{
    // A null text is what removeMenuItem() gives when nothing was removed, so it adds no parent.
    // "home", "myMusic", "home" leaves "home", "myMusic".
    if (node.isNull() || seen.contains(node))
        return;
    seen.insert(node);
    nodes.append(node);
}
}

ZVNotifierRegistry<MenuAnnounce>& ZVMenu::masterNotifiers() { return classState().notifiers; }

void ZVMenu::unregisterMenuNotifiersForTarget(const QObject* target) { masterNotifiers().unregisterNotifiersForTarget(target); }

// The nodes are the parents whose screens changed. currentServerChanged() passes a null list
// instead, as it has emptied the whole registry and has no single parents to name.
void ZVMenu::notifyMenus(const List& nodes)
{
    masterNotifiers().announce(ListEvent::MenuChanged, [&nodes](MenuAnnounce& target, uint32_t) { target.announceMenuChanged(nodes); });
}

Dict ZVMenu::allMenus() { return ZVMenuRegistry::shared().allMenus(); }

List ZVMenu::menuForNodes(const QStringList& nodes) { return ZVMenuRegistry::shared().menuForNodes(nodes); }

// Asks without making: unlike menusMaster(), this leaves an absent main menu absent.
bool ZVMenu::hasMenusMaster() { return classState().master != nullptr; }

// Makes the main menu when there is none, on the first call or after a reset. The side object is
// kept apart from it, because a change of server destroys the main menu and something must still
// be listening to make the next one.
ZVMenu* ZVMenu::menusMaster()
{
    ClassState& state = classState();
    if (!state.master) {
        if (!state.side) {
            // The static adds the exit routine once per process, even though resetForTests() drops
            // the side object and lets this branch run again.
            static const bool atQuit = [] {
                qAddPostRoutine(dropMasterAtQuit);
                return true;
            }();
            Q_UNUSED(atQuit)
            state.side = std::make_unique<MenuClassSide>();
            ZVServer::registerServerNotifier(state.side.get(), ServerEvent::CurrentServerChanged);
        }
        // Stored before initMain() runs, so that a call to menusMaster() from within it finds this
        // object instead of making a second one.
        state.master.reset(new ZVMenu());
        state.master->initMain();
    }
    return state.master.get();
}

void ZVMenu::currentServerChanged()
{
    ClassState& state = classState();
    // The order counts. The old main menu goes before the registry is emptied, and the registry is
    // empty before the announcement, so that listeners who read the menus in reply find nothing of
    // the old server. The new main menu comes last, since initMain() may subscribe at once.
    state.master.reset();
    ZVMenuRegistry::shared().clear();
    notifyMenus(List::null());
    menusMaster();
}

void ZVMenu::resetForTests()
{
    // The same steps as at the end of the program, and then the listeners and the registry go too.
    // The next menusMaster() builds everything again.
    ClassState& state = classState();
    state.master.reset();
    if (state.side)
        ZVServer::unregisterNotifiersForTarget(state.side.get());
    state.side.reset();
    state.notifiers.clear();
    ZVMenuRegistry::shared().resetForTests();
}

void ZVMenu::initMain()
{
    initCommon(SortFlag::NodeWeight, Action(), kMainMenuCapacity);
    mainMenu_ = true;
    setNewRequest(true);
    ZVServer::registerServerNotifier(this, ServerEvent::ServerStreamConnected);
    // A stream that is already subscribed is used at once. Without this check a main menu made
    // after the connection would wait for an event that has already passed; in the other case the
    // notifier registered above starts the subscription.
    ZVServer* server = ZVServer::currentServer();
    if (server && server->notificationStream() && server->notificationStream()->sState() == ZVNotificationStream::Subscribed)
        subscribeMainMenu();
}

void ZVMenu::notifyServerStreamConnected(const Notification& notification)
{
    // The event can concern a server other than the current one, and the object can be an ordinary
    // menu; neither may start the main-menu subscription. When the delay is over,
    // subscribeMainMenu() looks up the current server again.
    ZVServer* server = ZVServer::currentServer();
    if (!mainMenu_ || !server || notification.object != server)
        return;
    Scheduler::instance().after(this, QStringLiteral("subscribeMainMenu"), kSubscribeAfterConnect, [this] { subscribeMainMenu(); });
}

void ZVMenu::subscribeMainMenu()
{
    // Pushed messages go to popMainList(), the feedback leads to doMenuStatus(), which asks for
    // the menu itself, and errors go to retrySubscribeMainMenu(). A negative id means that no
    // request was made, as with no server (-1), and the whole step is tried again after
    // kSubscribeRetry.
    ZVServer* server = ZVServer::currentServer();
    ZVPlayer* player = ZVPlayer::currentPlayer();
    const int id = !server ? -1
                           : server->requestCometSubscription(
                                 menuStatusFragment(), kMenuStatusChannel, player, this,
                                 MessageAction{QStringLiteral("popMainList"), [this](const Dict& m) { popMainList(m); }},
                                 [this](const Dict&, ZVPlayer*) { doMenuStatus(); },
                                 [this](const QString& error, QObject*) { retrySubscribeMainMenu(error); });
    if (id < 0) {
        Scheduler::instance().after(this, QStringLiteral("subscribeMainMenu"), kSubscribeRetry, [this] { subscribeMainMenu(); });
        return;
    }
    // Remembered because unSubscribeMainMenu() has to name the player of this request, and by then
    // another player is current.
    currentMenuPlayer_ = player;
    ZVPlayer::registerPlayerNotifier(this, PlayerEvent::CurrentPlayerChanged);
}

void ZVMenu::retrySubscribeMainMenu(const QString& error)
{
    // An error text that begins with "[LIST]" ends the attempts; with any other the subscription
    // is tried again after kErrorRetry.
    if (error.startsWith(QLatin1String("[LIST]")))
        return;
    Scheduler::instance().after(this, QStringLiteral("subscribeMainMenu"), kErrorRetry, [this] { subscribeMainMenu(); });
}

void ZVMenu::doMenuStatus()
{
    // A single query beside the subscription, answered in popMainListAsQuery(). If it could not be
    // sent, it is repeated after kErrorRetry, with the server and player that are current by then.
    ZVServer* server = ZVServer::currentServer();
    const int id = !server ? -1
                           : server->requestCometCMD(List{QStringLiteral("menu"), 0, 100}, ZVPlayer::currentPlayer(), this,
                                                     MessageAction{QStringLiteral("popMainListAsQuery"),
                                                                   [this](const Dict& m) { popMainListAsQuery(m); }},
                                                     FeedbackAction(), ErrorAction());
    if (id < 0)
        Scheduler::instance().after(this, QStringLiteral("doMenuStatus"), kErrorRetry, [this] { doMenuStatus(); });
}

void ZVMenu::popMainListAsQuery(const Dict& message)
{
    // Made before the reply is looked at, so that even a reply without items leaves a registry
    // behind.
    ZVMenuRegistry::shared().ensureRegistry();
    const List items = arrayForKey(dictionaryForKey(message, QStringLiteral("data")), QStringLiteral("item_loop"));
    if (items.isNull()) {
        // The server sends the menu over the subscription instead (its reply to "menu" is empty).
        popError(QString());
        return;
    }
    // Put into the shape of a pushed message, which has its items at index 1, so that both ways
    // share menucmd_add(). Index 0 stays an empty value because that method does not read it.
    menucmd_add(List{Value(), items});
}

void ZVMenu::popMainList(const Dict& message)
{
    ZVMenuRegistry::shared().ensureRegistry();
    const List data = arrayForKey(message, QStringLiteral("data"));
    // The data is read as the name, the items and the change, so at least three entries are
    // needed: "menustatus" with a list of items alone has size 2 and is refused.
    if (data.isNull() || data.size() <= 2 || data.at(0) != Value("menustatus")) {
        Log::line(QStringLiteral("Main menu: a pushed message of the wrong shape"));
        popError(QString());
        return;
    }
    // "menucmd_%@:" by the change the message names.
    using Change = void (ZVMenu::*)(const List&);
    // A pushed message can reach these two methods and no others; a name outside the table is
    // logged and ends in popError(). A new kind of change needs its entry here.
    static const QHash<QString, Change> changes = {{QStringLiteral("add"), &ZVMenu::menucmd_add},
                                                   {QStringLiteral("remove"), &ZVMenu::menucmd_remove}};
    const auto change = changes.constFind(textForm(data.at(2)));
    if (change == changes.constEnd()) {
        Log::line(fillTemplate(QStringLiteral("Main menu: unknown change %@"), {textForm(data.at(2))}));
        popError(QString());
        return;
    }
    (this->**change)(data);
}

void ZVMenu::menucmd_add(const List& data)
{
    if (data.size() < 2 || !data.at(1).isList())
        return;
    List nodes;
    QSet<QString> seen;
    for (const Value& value : data.at(1).toList()) {
        Dict item = value.toDict();
        if (item.isNull())
            continue;
        // The keys are dropped before the type is set, as dropping them afterwards would take
        // "ZorvoItemType" away again. The presence of "isANode" decides, not its value: with the
        // key the type is 2, even if it holds "0", and without it 8.
        ZVMenuRegistry::dropApplicationKeys(item);
        item.insert(QStringLiteral("ZorvoItemType"), item.contains(QStringLiteral("isANode")) ? MenuItemType::ServerNode : MenuItemType::ServerItem);
        // The parent is read after the add, because addMenuItem() may change the item in place. A
        // refused item announces nothing.
        if (ZVMenuRegistry::shared().addMenuItem(item, false))
            collectNode(nodes, seen, stringForKey(item, kNode));
    }
    // One announcement serves the whole message: ten items added under "home" give one call that
    // names "home" once.
    if (!nodes.isEmpty())
        notifyMenus(nodes);
}

void ZVMenu::menucmd_remove(const List& data)
{
    if (data.size() < 2 || !data.at(1).isList())
        return;
    List nodes;
    QSet<QString> seen;
    for (const Value& value : data.at(1).toList()) {
        // The removal is not enforced, so a server cannot take away an application item: that call
        // returns a null text and no parent is collected.
        if (value.isDict())
            collectNode(nodes, seen, ZVMenuRegistry::shared().removeMenuItem(value));
    }
    if (!nodes.isEmpty())
        notifyMenus(nodes);
}

void ZVMenu::announcePlayerChange(ZVPlayer*)
{
    if (!mainMenu_)
        return;
    if (currentMenuPlayer_) {
        // The old player's subscription ends before its items go, and subscribeMainMenu() below
        // starts again for the new player.
        unSubscribeMainMenu();
        List nodes;
        QSet<QString> seen;
        ZVMenuRegistry& registry = ZVMenuRegistry::shared();
        // A copy of the ids: the registry loses items while it is walked.
        const Dict all = registry.allMenus();
        // Each removal is unenforced, so the server's items go while the application's stay. An id
        // that has no entry left when its turn comes is skipped.
        for (const QString& id : registry.registeredIds()) {
            const Value item = all.isNull() ? Value() : all.value(id);
            if (!item.isNull())
                collectNode(nodes, seen, registry.removeMenuItem(item));
        }
        if (!nodes.isEmpty())
            notifyMenus(nodes);
    }
    subscribeMainMenu();
}

void ZVMenu::unSubscribeMainMenu()
{
    // The fragment, channel and player are those given in subscribeMainMenu(). With no current
    // server there is nobody to ask, but the player is forgotten all the same.
    if (ZVServer* server = ZVServer::currentServer())
        server->unsubscribeCometSubscription(menuStatusFragment(), kMenuStatusChannel, currentMenuPlayer_.data(), this);
    currentMenuPlayer_.clear();
}

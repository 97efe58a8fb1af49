/*
 * Holds menu items by id and answers which of them belong under given nodes. addMenuItem filters,
 * reparents and completes an item before storing or merging it; menuForNodes reads the result and
 * leaves out nodes marked as having no children. That mark is kept right whichever comes first,
 * the node or its child. Stored dictionaries are handed out as shared handles, so a later merge
 * also shows in lists that hold them.
 */
#include "ZVMenuRegistry.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "PartyModeQueries.h"
#include "ZVServer.h"
#include "ZorvoMenuItems.h"

#include <QHash>

namespace {
const QString kId = QStringLiteral("id");
const QString kNode = QStringLiteral("node");
const QString kIsANode = QStringLiteral("isANode");
const QString kNodeItems = QStringLiteral("nodeItems");
const QString kWeight = QStringLiteral("weight");
const QString kType = QStringLiteral("ZorvoItemType");
constexpr int kDefaultWeight = 9999;
constexpr int kInitialResultSize = 25;
}

ZVMenuRegistry& ZVMenuRegistry::shared()
{
    static ZVMenuRegistry registry;
    return registry;
}

// The returned handle shares the registry's storage, so an insert through it is an insert into
// registry_.
Dict ZVMenuRegistry::ensureRegistry()
{
    if (registry_.isNull())
        registry_ = Dict();
    return registry_;
}

// Gives the fixed parent for ids that are moved whatever node they arrive with; other ids yield an
// empty string and keep their own.
QString ZVMenuRegistry::reparentedNode(const QString& id)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("settingsAlarm"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("settingsSleep"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("settingsPlayerNameChange"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("audioscrobbler"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("squeezeboxDisplaySettings"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("playerDisplaySettings"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("pluginOtherPlayers"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("pluginSwitchPlayer"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("digitalinput"), QStringLiteral("settingsPlayer")},
        {QStringLiteral("globalSearch"), QStringLiteral("extras")},
    };
    return table.value(id);
}

QString ZVMenuRegistry::itemId(const Dict& item) { return item.isNull() ? QString() : stringForKey(item, kId); }

// Removes the keys from the caller's dictionary, not from a copy.
void ZVMenuRegistry::dropApplicationKeys(Dict item)
{
    if (item.isNull())
        return;
    item.remove(kType);
    item.remove(QStringLiteral("class"));
    item.remove(QStringLiteral("classCMD"));
}

// Returns whether the item was accepted, and changes the given dictionary while doing so. The
// parent is settled before the self-parent test, so that test sees the final node.
bool ZVMenuRegistry::addMenuItem(const Value& value, bool replace)
{
    Dict item = value.toDict();
    if (item.isNull())
        return false;
    const QString id = itemId(item);
    if (id.isNull())
        return false;
    ZVServer* server = ZVServer::currentServer();
    if (server && server->menuItemIgnoreList().contains(id))
        return false;
    if (const QString parent = reparentedNode(id); !parent.isEmpty())
        item.insert(kNode, parent);
    // Under itself it could be reached from nowhere, and would open itself.
    if (stringForKey(item, kNode) == id) {
        Log::line(fillTemplate(QStringLiteral("Menu item %@ is its own parent: left out"), {id}));
        return false;
    }
    const int replacement = server ? server->menuItemReplaceZOrvo(id) : 0;
    // The application's own entries stand in for this item, which is not stored although the
    // result is true. Entries of the application type are exempt, so they are not replaced in
    // turn.
    if (replacement != 0 && intForKey(item, kType) != MenuItemType::Application) {
        ZorvoMenuItems::initZorvoMenuItems(replacement);
        return true;
    }
    if (server)
        server->updateNodeforZorvo(item);
    if (item.contains(kIsANode)) {
        // Children may have been registered before their node, so the mark is worked out from the
        // registry and a mark that came with the item is not relied on.
        if (!menuForNodes({id}).isEmpty())
            item.insert(kNodeItems, QStringLiteral("1"));
        else
            item.remove(kNodeItems);
    }
    if (!item.contains(kWeight))
        item.insert(kWeight, kDefaultWeight);

    Dict registry = ensureRegistry();
    Dict existing = registry.value(id).toDict();
    // A new id, a forced replacement or the same dictionary again is stored as it is; other items
    // go on to the type check and the merge.
    if (existing.isNull() || replace || existing.same(item)) {
        registry.insert(id, item);
        if (existing.isNull()) {
            // The opposite order: the node was there first, and its first child makes it visible.
            Dict parent = registry.value(stringForKey(item, kNode)).toDict();
            if (!parent.isNull() && !parent.contains(kNodeItems))
                parent.insert(kNodeItems, QStringLiteral("1"));
        }
        return true;
    }
    // An item of a lower type cannot alter a higher one: type 1 against a registered 2 is refused,
    // while equal types merge.
    if (intForKey(existing, kType) > intForKey(item, kType))
        return false;
    existing.addEntries(item);
    return true;
}

// Returns the parent node under which the item was registered, which may differ from the one in
// the given value after reparenting. An empty string means nothing was removed; application
// entries need enforce.
QString ZVMenuRegistry::removeMenuItem(const Value& value, bool enforce)
{
    const Dict item = value.toDict();
    if (item.isNull() || registry_.isNull())
        return QString();
    const QString id = itemId(item);
    const Dict registered = registry_.value(id).toDict();
    if (registered.isNull())
        return QString();
    if (intForKey(registered, kType) == MenuItemType::Application && !enforce)
        return QString();
    registry_.remove(id);
    return stringForKey(registered, kNode);
}

// The result follows the registry's order, so node menus sort it afterwards.
List ZVMenuRegistry::menuForNodes(const QStringList& nodes) const
{
    List result;
    result.reserve(kInitialResultSize);
    if (registry_.isNull())
        return result;
    const Dict hidden = PartyModeQueries::ignoreItems();
    for (const auto& [id, value] : registry_.entries()) {
        const Dict item = value.toDict();
        if (item.isNull() || (!hidden.isNull() && hidden.contains(id)))
            continue;
        // A node without children would open an empty menu.
        if (item.contains(kIsANode) && !item.contains(kNodeItems))
            continue;
        const Value node = nonNullObjextForKey(item, kNode);
        if (!node.isNull() && nodes.contains(textForm(node)))
            result.append(item);
    }
    return result;
}

QStringList ZVMenuRegistry::registeredIds() const { return registry_.isNull() ? QStringList() : registry_.keys(); }

void ZVMenuRegistry::clear()
{
    // Empties the dictionary but keeps it, whereas resetForTests goes back to the state before the
    // first item.
    if (!registry_.isNull())
        registry_.clear();
}

void ZVMenuRegistry::resetForTests() { registry_ = Dict::null(); }

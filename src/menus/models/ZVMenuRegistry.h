// ZVMenuRegistry: the one table of every menu item the system knows, by id:
// the current server's main menu (pushed by the menu subscription) and the
// application's built-in items. Items name their parent under "node"; the
// items of a set of nodes make one menu screen. The registry changes items
// in place and never tells anybody itself: its callers announce the change.
// It is the class side of the menu model (ZVMenu); main thread only.
#pragma once

#include "Value.h"

#include <QString>
#include <QStringList>

namespace MenuItemType {
enum : int {
    ServerNode = 2,
    ServerItem = 8,
    Application = 128,
};
}

class ZVMenuRegistry {
public:
    static ZVMenuRegistry& shared();

    // The registry itself; none until it is first made (by an add, a remove or a main-menu reply).
    Dict allMenus() const { return registry_; }
    // Makes the registry when there is none.
    Dict ensureRegistry();

    // addMenuItem:replace: true when the item was stored, merged or handed
    // over to built-in items; false when refused (no id, ignored by the
    // server, or filed under itself). The item changes in place.
    bool addMenuItem(const Value& item, bool replace);
    // removeMenuItem:enforce: the removed item's "node", or a null text when
    // nothing was removed; application items go only when enforced.
    QString removeMenuItem(const Value& item, bool enforce = false);
    // The visible items under the nodes, in the registry's own order.
    List menuForNodes(const QStringList& nodes) const;
    // The ids of every registered item, a copy to walk while items go.
    QStringList registeredIds() const;

    // A change of current server empties it.
    void clear();
    // Tests: back to no registry at all.
    void resetForTests();

    // The parent the registry files an id under, whatever its "node"; none for most ids.
    static QString reparentedNode(const QString& id);
    // The text form of the item's "id", or a null text.
    static QString itemId(const Dict& item);
    // Server replies lose the keys only the application may set ("ZorvoItemType",
    // "class", "classCMD"), so that no server item names a screen class.
    static void dropApplicationKeys(Dict item);

private:
    ZVMenuRegistry() = default;
    Dict registry_ = Dict::null();
};

// ZVContextMenu: the list of a context menu: what can be done with one item.
// A server context menu lists the server's entries as they come; a legacy
// or generated menu puts the application's own playback entries ("Play",
// "Play next", "Add to end") on top of the server's entries, or lists them
// alone. Playback entries get their icon and where to go after them; an
// entry kind the server already offers is not offered twice; while party
// mode blocks playing, entries that load, play or delete are left out.
#pragma once

#include "ZVMenu.h"

class ZVContextMenu : public ZVMenu {
    Q_OBJECT
    friend class ZVBaseList;

public:
    // The playback kinds an entry offers: load, add to the end, insert (play next).
    enum Kind : int { PlaysKind = 1, AddsKind = 2, InsertsKind = 4 };
    static constexpr int32_t kServerOrder = 0x200000;

    // The server's context menu from its command: no entries of the application.
    static std::unique_ptr<ZVContextMenu> withCommand(const Value& command, Action action);
    // The server's menu of a command, with the application's entries for the item on top.
    static std::unique_ptr<ZVContextMenu> legacyWithCommand(const Value& command, Action action);
    // The "contextmenu" command of an item, with the application's entries on top.
    static std::unique_ptr<ZVContextMenu> legacyForItem(const QString& title, const Dict& item, Action action);
    // The application's entries for an item alone, handed to the list one pass later.
    static std::unique_ptr<ZVContextMenu> generatedForItem(const QString& title, const Dict& item, Action action);
    // Given entries, handed to the list one pass later.
    static std::unique_ptr<ZVContextMenu> generatedWithEntries(const QString& title, const List& entries, Action action);

    bool isLegacyMenu() const { return isLegacyMenu_; }
    Dict menuItem() const { return menuItem_; }
    void setMenuItem(const Dict& item) { menuItem_ = item; }
    int itemsFound() const { return itemsFound_; }

    // The application's entries at the top of the array (none without a menu item).
    void addPlaybackCommands(List& entries);
    void addPlaybackCommandsFromActions(List& entries);
    // Icons and the next window of the entries that play, add or insert; their kinds are found.
    void addPlaybackIcons(const List& entries);

    void popCometdList(const Dict& message) override;
    // The menu's own clean-up, then, under the play block, the entries that load, play or delete go.
    int preprocessList(const List& items) override;

protected:
    ZVContextMenu() = default;

private:
    void initLegacy(const Value& command, Action action);
    void initGenerated(const QString& title, const List& entries, Action action, bool icons);
    // The action an entry runs ("do", else "go", else "play") and its command words.
    static Dict entryAction(const Dict& entry);

    bool isLegacyMenu_ = false;
    Dict menuItem_ = Dict::null();
    int itemsFound_ = 0;
};

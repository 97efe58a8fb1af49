// ZVMenu: the list model of one menu window. It holds the items of a server
// menu command loaded page by page, of an inline submenu that came inside
// another reply ("item_loop"), or of the registry's items under a set of
// node ids, and derives what the menu screen draws from them: the window and
// base fields of the reply, a title, flags (images, radio items, a slider, a
// full-screen text, an error) and the sections.
//
// The class side keeps the menu registry (ZVMenuRegistry) and the one
// subscription to the current server's main menu, run by the main-menu
// object, and announces menu changes (event 16) to its registered targets.
#pragma once

#include "MenuListFields.h"
#include "ZVAnnounce.h"
#include "ZVNotifierRegistry.h"
#include "ZVPlayer.h"
#include "ZVTrackList.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class ZVPlayer;

class ZVMenu : public ZVTrackList, public MenuListFields, public MenuAnnounce, public PlayerAnnounce {
    Q_OBJECT
    friend class ZVBaseList;

public:
    // Compare options of every menu: case-insensitive, numeric, diacritic-insensitive.
    static constexpr uint32_t kCompareOptions = 193;
    static constexpr int kMainMenuCapacity = 50;
    static constexpr double kSubscribeRetry = 1.0;
    static constexpr double kSubscribeAfterConnect = 2.0;
    static constexpr double kErrorRetry = 5.0;
    static inline const QString kMenuStatusChannel = QStringLiteral("/slim/menustatus");

    ~ZVMenu() override;

    // --- Making menus (none when the item list cannot be made) -----------------------------

    // initWithCommand: a command menu; loading starts at once.
    static std::unique_ptr<ZVMenu> withCommand(const Value& command, int32_t sort, Action action, int capacity);
    // initWithData: an inline menu over a reply-shaped dictionary ("item_loop",
    // "base", "window", "count"); handed to the list one pass later.
    static std::unique_ptr<ZVMenu> withData(const Dict& data, int32_t sort, Action action, int capacity);
    // initWithNodes: the registry's items of a node id or of a list of them.
    static std::unique_ptr<ZVMenu> withNodes(const Value& nodes, Action action);

    // --- The class side -------------------------------------------------------------------------

    // The main-menu object, made on first use (it subscribes once the current server's stream is).
    static ZVMenu* menusMaster();
    static bool hasMenusMaster();
    // The registry dictionary (none until first made) and the visible items of nodes.
    static Dict allMenus();
    static List menuForNodes(const QStringList& nodes);
    // registerMasterNotifier:forEvents: for menu events (16: announceMenuChanged).
    template <class T>
    static void registerMenuNotifier(T* target, uint32_t events)
    {
        static_assert(std::is_base_of_v<MenuAnnounce, T>, "menu targets answer announceMenuChanged");
        masterNotifiers().registerNotifier(target, events);
    }
    static void unregisterMenuNotifiersForTarget(const QObject* target);
    // Announces a change: the changed node ids, or a null list for a complete change.
    static void notifyMenus(const List& nodes);
    // The current server changed: a new main-menu object, an empty registry, a complete change.
    static void currentServerChanged();
    static void resetForTests();

    // --- What the screen and the cells read --------------------------------------------------------

    Dict baseFields() const override { return base_; }
    Dict windowFields() const override { return winFields_; }
    bool hasImages() const override { return hasImages_; }
    bool noIndex() const override { return noIndex_; }
    bool isError() const override { return isError_; }
    int maxLines() const override { return maxLines_; }
    bool isModal() const { return isModal_; }
    bool isFullscreen() const { return isFullscreen_; }
    bool isSlider() const { return isSlider_; }
    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    Dict cmd() const { return cmd_; }
    QStringList nodes() const { return nodes_; }
    bool isNodeMenu() const { return nodeMenu_; }
    bool isMainMenu() const { return mainMenu_; }
    List customItems() const { return customItems_; }
    // Items the owner wants appended to the first page (none clears them).
    void setCustomItems(const List& items) { customItems_ = items; }
    ZVPlayer* currentMenuPlayer() const { return currentMenuPlayer_.data(); }

    // --- Replies -----------------------------------------------------------------------------------

    void popCometdList(const Dict& message) override;
    void popList(const Dict& data) override;
    void popError(const QString& error) override;
    void processWindowFields(const Dict& data);
    void processBaseFields(const Dict& data);
    // A page's "data" (empty, and reported, when missing) with its title and window fields taken.
    Dict takePageData(const Dict& message);
    // Rows removed minus rows added.
    virtual int preprocessList(const List& items);
    static void fixupDictCount(Dict data, int removedMinusAdded);
    int addCustomItems(const List& items);
    virtual void analyzeList(const List& items);
    void indexMake() override;
    // Node menus follow the registry.
    void announceMenuChanged(const List& changedNodes) override;

    // --- The main-menu object -------------------------------------------------------------------------

    void subscribeMainMenu();
    void unSubscribeMainMenu();
    void retrySubscribeMainMenu(const QString& error);
    void doMenuStatus();
    void popMainList(const Dict& message);
    void popMainListAsQuery(const Dict& message);
    void menucmd_add(const List& data);
    void menucmd_remove(const List& data);
    void notifyServerStreamConnected(const Notification& notification) override;
    void announcePlayerChange(ZVPlayer* player) override;

protected:
    ZVMenu();
    // What the analysis finds: cleared, an item's icon, an item's text lines.
    void clearAnalysis();
    void setHasImages() { hasImages_ = true; }
    void countLines(const Dict& item);
    void initCommon(int32_t sort, Action action, int capacity);
    void initWithCommand(const Value& command, int32_t sort, Action action, int capacity);
    // The loader takes the command, hands its pages to popCometdList and its
    // errors to popError, becomes the list's own and starts.
    void startLoader(std::unique_ptr<ZVCometdLoader> loader, const Value& command);
    QString loopIdentifier() const override { return QStringLiteral("item_loop"); }
    // Menu texts are the server's own: no leading word is skipped when sorting or cutting letters.
    QStringList ignoredarticles() const override { return QStringList(); }

private:
    static ZVNotifierRegistry<MenuAnnounce>& masterNotifiers();
    bool initWithData(const Dict& data, int32_t sort, Action action, int capacity);
    void initWithNodes(const Value& nodes, Action action);
    void initMain();
    void reloadNodes(int32_t state);
    void putInFront(const Dict& data, const Dict& row);
    // Sections by the items' "textkey" parameter, up to the total.
    void textKeySections();

    Dict base_ = Dict::null();
    Dict winFields_ = Dict::null();
    Dict cmd_ = Dict::null();
    QString title_;
    bool isModal_ = false;
    bool isMenuStyle_ = false;
    bool isSettingsStyle_ = false;
    bool isFullscreen_ = false;
    bool hasImages_ = false;
    bool isSlider_ = false;
    bool isError_ = false;
    bool noIndex_ = false;
    int maxLines_ = 0;
    QStringList nodes_;
    bool nodeMenu_ = false;
    bool mainMenu_ = false;
    QPointer<ZVPlayer> currentMenuPlayer_;
    List customItems_ = List::null();
};

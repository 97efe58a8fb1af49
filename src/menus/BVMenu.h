// BVMenu: the screen of a server menu or of nodes of the menu registry (the
// main menu's nodes, the item menus that a command returns, inline
// sub-menus, the player-settings menu). A browse screen whose list is a
// ZVMenu; it picks an item cell per row by class name, follows loaded
// covers, and turns a tap into the item's action and the navigation after it.
#pragma once

#include "BVBase.h"
#include "ItemCellHost.h"
#include "Value.h"
#include "ZVMenu.h"

#include <QHash>
#include <QStringList>

class SBCellBase;

// What the menu screen asks of the image viewer (ZVSplashImage).
class ImageViewerAccess {
public:
    virtual ~ImageViewerAccess() = default;
    // The reply of the command whose image it shows.
    virtual void popData(const Dict& reply) = 0;
    virtual void loadUrl(const QString& address) = 0;
    virtual void finalizeArtworkUpdate(const Image& image) = 0;
};

class BVMenu : public BVBase, public ItemCellHost {
    Q_OBJECT
public:
    static constexpr qreal kOneLineRow = 46;
    static constexpr qreal kTallRow = 75;
    static constexpr int kNoIndex = 2147483647;
    static constexpr int kServerOrder = 0x200000;
    static constexpr int kNodeOrder = 0x80000;
    static constexpr int kTextOrder = 0x20000;

    // initWithTitle:andCommand:andWindowFields:andSortOrder: loads at once.
    BVMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder, QObject* parent = nullptr);
    // initWithTitle:andData:andSortOrder: none when the item's "item_loop" is no list.
    static BVMenu* withData(const QString& title, const Dict& item, int sortOrder);
    // initWithRootTitle:andCommand:andWindowFields:andSortOrder: without a
    // command it lists the nodes "myMusic" and "home"; the list is made on first appearance.
    static BVMenu* rootMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder = kServerOrder);
    // initWithNodeTitle:andNodes:andWindowFields: one node id or a list of them.
    static BVMenu* nodeMenu(const QString& title, const Value& nodes, const Dict& windowFields);
    // Registers the screen under its class name, with each of its initialisers.
    static void registerScreens();
    ~BVMenu() override;

    // --- What the screen is -------------------------------------------------------------

    Dict cmd() const { return cmd_; }
    QStringList nodes() const { return nodes_; }
    Dict windowFields() const { return windowFields_; }
    Dict menuContext() const { return menuContext_; }
    void setMenuContext(const Dict& context) { menuContext_ = context; }
    ZVMenu* menuList() const { return qobject_cast<ZVMenu*>(myList()); }
    void addCustomItems(const List& items);
    QString getMenuId() override;
    QString getElementForIndexPath(const IndexPath& indexPath) override;
    bool titleInTitle() const override { return isRoot_; }
    int minRowsForIndex() const override;
    qreal bvRowHeight() const override;
    QString cellIdentifier() const override { return QStringLiteral("MenuCell"); }
    bool didShowSplashHelp(bool set) override;
    bool pushout() override;
    // The item of a row (rows counted past the special first section), or none.
    Dict itemAt(const IndexPath& indexPath) const;
    int pendingCommands() const { return int(activeCmds_.size()); }
    QString windowFor(int requestId) const { return activeCmds_.value(requestId); }

    // --- ItemCellHost -----------------------------------------------------------------------

    TableView* hostTableView() override { return tableView(); }
    QColor bvTextColor() const override { return BVBase::bvTextColor(); }
    QColor bvLightTextColor() const override { return BVBase::bvLightTextColor(); }
    QColor bvBackgroundColor() const override { return BVBase::bvBackgroundColor(); }
    QColor bvSelectionColor() const override;
    Image bvMenuImage(const Image& image) const override { return BVBase::bvMenuImage(image); }
    View* bvAccessoryView() override { return BVBase::bvAccessoryView(); }
    int count() const override { return BVBase::count(); }
    bool useTouchToPlay() const override { return false; }
    bool isMenu() const override { return !nodes_.isEmpty(); }
    bool isContextMenu() const override { return false; }
    QString style() const override;
    void setImageLoader(bool tracks) override;
    void selectRow(const IndexPath& path) override { tableViewDidSelectRowAtIndexPath(tableView(), path); }
    Dict findAction(const QString& name, const Dict& item, const IndexPath& path) override;
    int doAction(const Dict& action, const Dict& item, bool noNext) override;
    void itemPlayWithIndexPath(const IndexPath& path, const QString& key) override;
    void deselectCell(TableViewCell* cell) override { BVBase::deselectCell(cell); }
    bool dataInvalid() const override { return BVBase::dataInvalid(); }
    void artworkPlay(View* control) override;
    TextFieldDelegate* textFieldHost() override { return this; }

    // --- The table ------------------------------------------------------------------------

    int numberOfSectionsInTableView(TableView* table) override;
    QString tableViewTitleForHeaderInSection(TableView* table, int section) override;
    bool hasSectionForKey(const QString& key) const;
    virtual QString findCellIdentifierForIndexPath(const IndexPath& indexPath);
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    qreal tableViewHeightForRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;
    void directPlayWithIndexPath(const IndexPath& indexPath) override;

    // --- List and cover events -------------------------------------------------------------

    void viewWillAppear(bool animated) override;
    void announceListNew(ZVBaseList* list) override;
    void announceImageLoaded(const QImage& image, int row, const QString& idOrAddress) override;
    void announceTrackImageLoaded(const QImage& image, const QString& trackId, const QString& albumId) override;

    // --- Item actions and navigation ---------------------------------------------------------

    Dict joinParamsFromBaseAction(const Dict& baseAction, const Dict& item) const;
    Dict fixupInput(const Dict& action, const Dict& item, const IndexPath& path) const;
    // The action kind: the item's "action", "do", "go", or a null text.
    QString findDoGoAction(const Dict& item) const;
    int goAction(const Dict& action, const Dict& item, const IndexPath& path);
    virtual bool cancelItemplay(const Dict& item) const;
    void makeNextWindowCmd(int requestId, const Dict& item, const Dict& command);
    void cmdCompleted(const Dict& reply);
    void cmdError(const QString& error);
    void performNextWindow(const QString& window);
    bool check4ReplacementAction(const Dict& action, const Dict& item);
    bool replacementArtwork(const Dict& action, const Dict& item);
    static QString getItemTitle(const Dict& item);
    static bool isPlaylist(const Dict& action, const Dict& item);
    static QString jiveMode4PlayMode(const QString& playMode);
    void showNowPlaying(QObject* sender) override;
    // createContextMenu:forIndexPath:enforce:
    void createContextMenu(const Dict& item, const IndexPath& indexPath, bool enforce);

    // The handlers of "nextWindow%@".
    void nextWindownowPlaying();
    void nextWindowplaylist();
    void nextWindowhome();
    void nextWindowparent();
    void nextWindowgrandparent();
    void nextWindowrefresh();
    void nextWindowrefreshOrigin();

protected:
    enum class Source { Command, Data, Root, Nodes };
    BVMenu(Source source, const QString& title, const Value& command, const Dict& windowFields, int sortOrder, QObject* parent = nullptr);
    // The screen a selection opens, made modal when this one is, and pushed.
    void pushScreen(ViewController* screen, bool passModal = true);
    // Navigations still waiting for a reply are dropped.
    void clearActiveCommands() { activeCmds_.clear(); }

private:
    void makeList();
    Dict rowWindowFields(const Dict& item) const;
    bool cellMatchesAddress(const SBCellBase* cell, const QString& address) const;
    QList<SBCellBase*> visibleItemCells() const;
    bool replaceWithScreen(const Dict& action, const Dict& item, const QString& className, const QString& initialiser, int sortOrder);

    Source source_;
    Dict cmd_ = Dict::null();
    bool isRoot_ = false;
    bool imageLoader_ = false;
    bool shownBefore_ = false;
    Dict windowFields_ = Dict::null();
    Dict menuContext_ = Dict::null();
    QHash<int, QString> activeCmds_;
    QStringList nodes_;
    mutable QString style_;
    Dict data_ = Dict::null();  // the inline menu's item
};

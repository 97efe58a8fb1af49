// BVContextMenu: the screen of a context menu, what can be done with one
// item: a grouped table of white rows on blue under the item's title, its
// entries run as any menu's (a tap runs the entry; only under party mode's
// play block does it open a further context menu). Made from a server
// command, from an item through the server's "contextmenu" command, from an
// item with the application's playback entries (with or without a server
// menu under them), from given entries, or from inline data.
#pragma once

#include "BVMenu.h"

#include <QPointer>

class Label;
class ZVContextMenu;

class BVContextMenu : public BVMenu {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVContextMenu");
    static constexpr int32_t kServerOrder = 0x200000;

    // initWithTitle:andItemTitle:andCommand:andWindowFields:andContext: (context: added to every action's parameters).
    static BVContextMenu* withCommand(const QString& title, const QString& itemTitle, const Value& command, const Dict& windowFields,
                                      const Dict& context = Dict::null());
    // initMenuWithTitle:andItemType:andItem: the server's "contextmenu" of a criterion.
    static BVContextMenu* forItemType(const QString& title, const QString& itemType, const Dict& item);
    // initLegacyMenuWithTitle:andItemTitle:andItem: "contextmenu" with the application's entries on top.
    static BVContextMenu* legacyForItem(const QString& title, const QString& itemTitle, const Dict& item);
    // initLegacyMenuWithTitle:andItemTitle:andAction:andItem: the action's menu with the application's entries on top.
    static BVContextMenu* legacyWithAction(const QString& title, const QString& itemTitle, const Dict& action, const Dict& item);
    // initGeneratedMenuWithTitle:andItemTitle:andItem: the application's entries alone.
    static BVContextMenu* generatedForItem(const QString& title, const QString& itemTitle, const Dict& item);
    // initGeneratedMenuWithTitle:andItemTitle:andMenu: given entries.
    static BVContextMenu* generatedWithEntries(const QString& title, const QString& itemTitle, const List& entries);
    // initWithTitle:andData:andSortOrder: an inline menu; none when "item_loop" is no list.
    static BVContextMenu* withData(const QString& title, const Dict& item, int sortOrder);
    // Every initialiser in the table of screens.
    static void registerScreens();

    ZVContextMenu* contextList() const;
    Label* tableTitle() const { return tableTitle_.data(); }

    // --- The look ------------------------------------------------------------------------
    QColor bvTextColor() const override;
    QColor bvLightTextColor() const override;
    QColor bvBackgroundColor() const override;
    Image bvMenuImage(const Image& image) const override { return image; }
    View* bvAccessoryView() override { return nullptr; }
    bool isContextMenu() const override { return true; }
    static QColor tableBackground();

    QString findCellIdentifierForIndexPath(const IndexPath& indexPath) override;
    QString tableViewTitleForHeaderInSection(TableView*, int) override { return QString(); }
    bool cancelItemplay(const Dict& item) const override;
    bool didShowSplashHelp(bool) override { return true; }
    void loadView() override;
    void announceListNew(ZVBaseList* list) override;
    // An entry that deletes a saved playlist tells the playlists screens first.
    void tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath) override;

protected:
    BVContextMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder);

private:
    void takeList(std::unique_ptr<ZVBaseList> list, const QString& listTitle = QString());
    ZVBaseList::Action listAction();
    void showItemTitle(const QString& text);

    QPointer<Label> tableTitle_;
    QPointer<View> tableTitleView_;
};

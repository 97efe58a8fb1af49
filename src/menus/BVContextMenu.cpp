/*
 * Builds the screen of choices for one item and gives it its own look. A factory constructs the
 * screen, makes a list with listAction() as its callback and hands the list to takeList();
 * registerScreens() ties initialiser strings to these factories, so a screen can also be made from
 * a ScreenArguments value. When the list reports, announceListNew() moves the list's title into
 * the table header that loadView() prepared. Sections, cells and the running of a tapped entry
 * come from BVMenu.
 */
#include "BVContextMenu.h"

#include "BVPlaylists.h"
#include "BVTableView.h"
#include "BarButtonItem.h"
#include "Color.h"
#include "DictionaryZorvo.h"
#include "Label.h"
#include "MenuScreenNames.h"
#include "NotificationCenter.h"
#include "NavigationItem.h"
#include "PartyModeQueries.h"
#include "ScreenClasses.h"
#include "ZVContextMenu.h"

namespace {
const QString kItemLoop = QStringLiteral("item_loop");
// The label starts at x = 10, so a title 300 wide in a header of 320 leaves a margin of 10 on both
// sides.
constexpr qreal kHeaderWidth = 320;
constexpr qreal kTitleWidth = 300;

// The item of the "andItem:" initialisers: a menu item (from a menu screen) or a criterion (from a browse screen).
Dict itemOf(const ScreenArguments& a) { return a.parentItem.isNull() ? a.criterion : a.parentItem; }
}

// Source::Root keeps the BVMenu constructor from making a list, because it does so for
// Source::Command alone. The factory must therefore call takeList() before the screen appears;
// otherwise BVMenu::viewWillAppear() finds no list and makes a plain menu list.
BVContextMenu::BVContextMenu(const QString& title, const Value& command, const Dict& windowFields, int sortOrder)
    : BVMenu(Source::Root, title, command, windowFields, sortOrder)
{
    navigationItem()->setTitle(title);
    // The back button starts with the screen's title; announceListNew() replaces it when the list
    // brings a different one.
    navigationItem()->setBackBarButtonItem(new BarButtonItem(title, BarButtonItem::Style::Plain));
}

ZVBaseList::Action BVContextMenu::listAction()
{
    return ZVBaseList::Action(this, [this](ZVBaseList* list) { announceListNew(list); });
}

void BVContextMenu::takeList(std::unique_ptr<ZVBaseList> list, const QString& listTitle)
{
    // The pointer for the title has to be taken and used before the move below, which empties the
    // unique_ptr. The test is for a null title, not an empty one: a factory that passes no title
    // leaves the list's own untouched.
    if (auto* menu = qobject_cast<ZVMenu*>(list.get()); menu && !listTitle.isNull())
        menu->setTitle(listTitle);
    setList(std::move(list));
}

// Null when the screen's list is of another class or has not been set.
ZVContextMenu* BVContextMenu::contextList() const { return qobject_cast<ZVContextMenu*>(myList()); }

BVContextMenu* BVContextMenu::withCommand(const QString& title, const QString& itemTitle, const Value& command, const Dict& windowFields,
                                          const Dict& context)
{
    auto* screen = new BVContextMenu(title, command, windowFields, kServerOrder);
    screen->setMenuContext(context);
    screen->takeList(ZVContextMenu::withCommand(command, screen->listAction()), itemTitle);
    return screen;
}

BVContextMenu* BVContextMenu::forItemType(const QString& title, const QString& itemType, const Dict& item)
{
    // The parameters are a deep copy, so adding "menu" leaves the caller's item as it was. For
    // example, the item {album_id: 5} with the type "album" gives the command "contextmenu" with
    // the parameters {album_id: 5, menu: "album"}; a null item gives "menu" alone.
    Dict params = item.isNull() ? Dict() : item.deepCopy();
    params.insert(QStringLiteral("menu"), itemType);
    const Dict command{{QStringLiteral("cmd"), List{QStringLiteral("contextmenu")}}, {QStringLiteral("params"), params}};
    auto* screen = new BVContextMenu(title, command, Dict::null(), kServerOrder);
    screen->takeList(ZVContextMenu::withCommand(command, screen->listAction()));
    return screen;
}

BVContextMenu* BVContextMenu::legacyForItem(const QString& title, const QString& itemTitle, const Dict& item)
{
    auto* screen = new BVContextMenu(title, Value(), Dict::null(), kServerOrder);
    // The item's title goes in when the list is made, so takeList() gets none and does not set it
    // again.
    screen->takeList(ZVContextMenu::legacyForItem(itemTitle, item, screen->listAction()));
    return screen;
}

BVContextMenu* BVContextMenu::legacyWithAction(const QString& title, const QString& itemTitle, const Dict& action, const Dict& item)
{
    auto* screen = new BVContextMenu(title, action, Dict::null(), kServerOrder);
    std::unique_ptr<ZVContextMenu> list = ZVContextMenu::legacyWithCommand(action, screen->listAction());
    // The item is set while the list is still held as a ZVContextMenu; takeList() receives it as a
    // ZVBaseList and takes ownership.
    list->setMenuItem(item);
    screen->takeList(std::move(list), itemTitle);
    return screen;
}

BVContextMenu* BVContextMenu::generatedForItem(const QString& title, const QString& itemTitle, const Dict& item)
{
    auto* screen = new BVContextMenu(title, Value(), Dict::null(), kServerOrder);
    screen->takeList(ZVContextMenu::generatedForItem(itemTitle, item, screen->listAction()));
    return screen;
}

BVContextMenu* BVContextMenu::generatedWithEntries(const QString& title, const QString& itemTitle, const List& entries)
{
    auto* screen = new BVContextMenu(title, Value(), Dict::null(), kServerOrder);
    screen->takeList(ZVContextMenu::generatedWithEntries(itemTitle, entries, screen->listAction()));
    return screen;
}

BVContextMenu* BVContextMenu::withData(const QString& title, const Dict& item, int sortOrder)
{
    // Tested before anything is allocated, so a refusal leaves no half-made screen behind; the
    // caller has to accept null.
    const List loop = arrayForKey(item, kItemLoop);
    if (loop.isNull())
        return nullptr;
    // The title goes to the list: the screen's own stays empty.
    auto* screen = new BVContextMenu(QString(), Value(), dictionaryForKey(item, QStringLiteral("window")), sortOrder);
    // An empty "item_loop" passes the null test above, so the count is raised to at least one: 0
    // entries give 1, 7 entries give 7.
    screen->takeList(ZVMenu::withData(item, sortOrder, screen->listAction(), std::max(1, loop.size())), title);
    return screen;
}

void BVContextMenu::registerScreens()
{
    using A = const ScreenArguments&;
    // Adds the caller's extra entries once the factory has set the list, since addCustomItems()
    // does nothing without one. A null screen is passed through unchanged.
    const auto withCustom = [](BVContextMenu* screen, A a) -> ViewController* {
        if (screen && !a.entries.isNull())
            screen->addCustomItems(a.entries);
        return screen;
    };
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initWithTitle:andItemTitle:andCommand:andWindowFields:andContext:"),
                                  [withCustom](A a) { return withCustom(withCommand(a.title, a.itemTitle, a.command, a.windowFields, a.context), a); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initWithTitle:andItemTitle:andCommand:andWindowFields:"),
                                  [withCustom](A a) { return withCustom(withCommand(a.title, a.itemTitle, a.command, a.windowFields), a); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initMenuWithTitle:andItemType:andItem:"),
                                  [withCustom](A a) { return withCustom(forItemType(a.title, a.itemType, itemOf(a)), a); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andItem:"),
                                  [withCustom](A a) { return withCustom(legacyForItem(a.title, a.itemTitle, itemOf(a)), a); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initLegacyMenuWithTitle:andItemTitle:andAction:andItem:"),
                                  [withCustom](A a) { return withCustom(legacyWithAction(a.title, a.itemTitle, a.command.toDict(), itemOf(a)), a); });
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andItem:"),
                                  [](A a) -> ViewController* { return generatedForItem(a.title, a.itemTitle, itemOf(a)); });
    // Here the entries are the rows of the menu itself, so withCustom is left out; it would add
    // the same entries a second time.
    ScreenClasses::registerScreen(kClassName, QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andMenu:"),
                                  [](A a) -> ViewController* { return generatedWithEntries(a.title, a.itemTitle, a.entries); });
    // The command argument carries the inline data here, and the result is null when that data has
    // no "item_loop" array.
    ScreenClasses::registerScreen(kClassName, MenuScreenNames::kDataInit,
                                  [](A a) -> ViewController* { return withData(a.title, a.command.toDict(), a.sortOrder); });
}

// --- The look ------------------------------------------------------------------------------------------

QColor BVContextMenu::bvTextColor() const { return Color::darkText(); }
QColor BVContextMenu::bvLightTextColor() const { return Color::white(0.333); }
QColor BVContextMenu::bvBackgroundColor() const { return Color::white(1.0); }
QColor BVContextMenu::tableBackground() { return Color::rgb255(36, 93, 160); }

// Rows that BVMenu would give an image cell become plain ones, while sliders, inputs, switches and
// the rest keep theirs. BVMenu calls this method for the row's height as well as its cell, so the
// two stay in step.
QString BVContextMenu::findCellIdentifierForIndexPath(const IndexPath& indexPath)
{
    const QString identifier = BVMenu::findCellIdentifierForIndexPath(indexPath);
    return identifier == QLatin1String("SBCellImage") ? QStringLiteral("SBCellBase") : identifier;
}

bool BVContextMenu::cancelItemplay(const Dict& item) const
{
    // A tap runs the entry; only under the play block may it open a further menu.
    return PartyModeQueries::blockPlay() && BVMenu::cancelItemplay(item);
}

void BVContextMenu::loadView()
{
    auto* table = new BVTableView(Rect(), TableView::Style::Grouped);
    table->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    table->setDelegate(this);
    table->setDataSource(this);
    table->setSectionIndexMinimumDisplayRowCount(minRowsForIndex());
    table->setBackgroundColor(tableBackground());
    table->setOpaque(true);
    table->setSeparatorColor(Color::rgb255(204, 232, 238, 0.8));
    table->setRowHeight(bvRowHeight());
    setTableView(table);
    adaptContentInsets();
    // The header starts as an empty strip; showItemTitle() gives it its real height once the text
    // is known.
    auto* header = new View(Rect(0, 0, kHeaderWidth, 20));
    header->setBackgroundColor(tableBackground());
    auto* label = new Label(Rect(10, 10, kTitleWidth, 0));
    label->setFont(Font::boldSystemFontOfSize(18));
    label->setTextColor(Color::white(1.0));
    label->setShadowColor(Color::white(0.333));
    label->setShadowOffset(Size(1, 1));
    label->setBackgroundColor(tableBackground());
    label->setOpaque(true);
    // Zero means no limit on the number of lines, so a long title wraps instead of being cut.
    label->setNumberOfLines(0);
    label->setLineBreakMode(Label::LineBreakMode::WordWrap);
    header->addSubview(label);
    tableTitle_ = label;
    tableTitleView_ = header;
    table->setTableHeaderView(header);
}

void BVContextMenu::showItemTitle(const QString& text)
{
    // The label exists from loadView() on, and the QPointer turns null if the view hierarchy
    // destroys it.
    Label* label = tableTitle_.data();
    if (!label || !isViewLoaded())
        return;
    label->setText(text);
    // The text is measured at the fixed width with ample height. A result of 22 makes the label 31
    // high, ending at 41, inside a header 42 high.
    const qreal h = label->sizeThatFits(Size(kTitleWidth, 2000)).height();
    label->setFrame(Rect(10, 10, kTitleWidth, h + 9));
    // A new header is set instead of stretching the old one, so the table takes up the new height.
    // The label moves across before the old header is replaced and so does not depend on that view
    // any longer.
    auto* header = new View(Rect(0, 0, kHeaderWidth, h + 20));
    header->setBackgroundColor(tableBackground());
    header->addSubview(label);
    tableTitleView_ = header;
    tableView()->setTableHeaderView(header);
}

void BVContextMenu::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    // The key marks an entry that deletes a playlist, and its value is sent on as "playlist_id".
    // Other entries post nothing; both kinds then go through the normal selection.
    const Value deletes = itemAt(indexPath).value(BVPlaylists::kDeletesKey);
    if (!deletes.isNull())
        NotificationCenter::defaultCenter().post(BVPlaylists::kDeleteAsked, this, Dict{{QStringLiteral("playlist_id"), deletes}});
    BVMenu::tableViewDidSelectRowAtIndexPath(table, indexPath);
}

void BVContextMenu::announceListNew(ZVBaseList* list)
{
    clearActiveCommands();
    const auto* menu = qobject_cast<ZVMenu*>(list);
    // A list title equal to the screen's is not repeated in the header. With the screen "Options"
    // and the list "Track 3", the bar keeps "Options" while the header and the back button get
    // "Track 3".
    if (menu && !menu->title().isEmpty() && menu->title() != title()) {
        navigationItem()->setBackBarButtonItem(new BarButtonItem(menu->title(), BarButtonItem::Style::Plain));
        showItemTitle(menu->title());
    }
    setPlayModeButton(nullptr);
    // The menu screen's merging of window fields, retitling and cancel button are not a context menu's.
    BVBase::announceListNew(list);
}

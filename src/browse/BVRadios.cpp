/*
 * Shows a ZVRadios list with one extra item of its own and turns a chosen row into the next
 * screen. An item's type decides whether its row is a plain label or a text field, and its command
 * decides both the icon and what a tap opens. Typed text is kept nowhere but in the field of the
 * visible cell, so selecting a row reads it from there. Icons that have to be fetched come back
 * through announceImageLoaded, which finds their rows by the list row stored in the cell's tag.
 */
#include "BVRadios.h"

#include "AppDelegate.h"
#include "BrowseRowViews.h"
#include "BVXML.h"
#include "Color.h"
#include "CurrentServer.h"
#include "DeviceZorvo.h"
#include "DictionaryZorvo.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NavigationController.h"
#include "PartyModeQueries.h"
#include "ScreenClasses.h"
#include "TextField.h"
#include "ZVAlbums.h"
#include "ZVRadios.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

namespace {
const QString kCmd = QStringLiteral("cmd");
const QString kName = QStringLiteral("name");
const QString kIcon = QStringLiteral("icon");
const QString kUrlCommand = QStringLiteral("url");
constexpr int kMenuSort = 131072;

QString tuneInText() { return AppDelegate::shared().globalDictString(QStringLiteral("RADIO_TUNEIN"), QStringLiteral("Tune In URL")); }

const Image& defaultIcon()
{
    // Loaded at the first call and then shared by the rows that have no icon address.
    static const Image icon = Image::named(QStringLiteral("radioicon.png"));
    return icon;
}

// A version the server reported, before the other one by its numbers.
bool versionBefore(const QString& version, const QString& other) { return !version.isEmpty() && DeviceZorvo::compareVersions(version, other) < 0; }
}

BVRadios::BVRadios(const QString& title) : BVBase(TableView::Style::Plain)
{
    setTitle(title.isEmpty() ? AppDelegate::shared().globalDictString(QStringLiteral("RADIO"), QStringLiteral("Internet Radio")) : title);
    // Called for its side effect: the static table is built here, before a row asks for an icon.
    providerIcons();
    makeList();
}

BVRadios::~BVRadios() = default;

void BVRadios::registerScreens()
{
    // The factory takes only the title from the arguments and hands back a new screen.
    ScreenClasses::registerScreen(kClassName, ScreenClasses::kRootTitleAndCommand, [](const ScreenArguments& a) -> ViewController* { return new BVRadios(a.title); });
}

const QHash<QString, QString>& BVRadios::providerIcons()
{
    // Keys must equal an item's "cmd" exactly, case included. Several commands may share an image,
    // as "lfm" and "lastfm" do. A command that is not in the table gives an empty name, which
    // showProviderIcon reads as "look elsewhere".
    static const QHash<QString, QString> icons{
        {"webcaster_absolute", "absoluteradio.png"}, {"webcaster_accuradio", "accuradio.png"}, {"alien", "alien.png"},
        {"webcaster_bbc", "bbc.png"},                {"bbciplayer", "iPlayer.png"},          {"bbciplayerextra", "iPlayer.png"},
        {"classical", "classical.png"},              {"deezer", "deezer66.png"},             {"lma", "LMA50.png"},
        {"lfm", "lastfm.png"},                       {"lastfm", "lastfm.png"},               {"live365", "live365.png"},
        {"mediafly", "mediafly.png"},                {"mp3tunes", "mp3tunes.png"},           {"myradio", "myradio.png"},
        {"napster", "napster.png"},                  {"npr", "nprradio.png"},                {"pandora", "pandora.png"},
        {"picks", "picks.png"},                      {"radioio", "radioio.png"},             {"radiode", "radiode66.png"},
        {"local", "radiolocal66.png"},               {"moreradio", "radioproviders66.png"},  {"music", "radiomusic66.png"},
        {"search", "radiosearch66.png"},             {"sports", "radiosports66.png"},        {"talk", "radiotalk66.png"},
        {"world", "radioworld66.png"},               {"radiotime", "radiotime.png"},         {"rhapsodydirect", "rhapsody.png"},
        {"rteplayer", "rte.png"},                    {"shoutcast", "shoutcast.png"},         {"slacker", "slacker.png"},
        {"sirius", "sirius.png"},                    {"siriusTopMenu", "siriusPlugin.png"},  {"webcaster_somafm", "somafm.png"},
        {"spotify", "spotify.png"},                  {"url", "enterURL.png"},                {"xmradio", "xmradio.png"},
        {"xmradioplay", "xmradio.png"},
    };
    return icons;
}

List BVRadios::additionalItems()
{
    // Shaped like an item from the server, so the row code needs no special case: the type brings
    // up the text field, and the command "url" finds enterURL.png in providerIcons and leads a tap
    // to openAddress.
    return List{Dict{{"id", "0"}, {"isaudio", "1"}, {"hasitems", "1"}, {"name", tuneInText()}, {"type", kSearchType}, {"cmd", kUrlCommand}}};
}

// Null without a list, and also when the list is of another class.
ZVRadios* BVRadios::radiosList() const { return qobject_cast<ZVRadios*>(myList()); }

void BVRadios::makeList()
{
    setList(ZVRadios::withAdditionalItems(Dict::null(), SortFlag::Unsorted, ZVBaseList::Action(this, [this](ZVBaseList* l) { announceListNew(l); }), 50,
                                          additionalItems()));
}

void BVRadios::viewWillAppear(bool animated)
{
    // The list is put back first if it has gone, so the base's part runs with one in place.
    if (!myList())
        makeList();
    BVBase::viewWillAppear(animated);
}

// --- Rows ----------------------------------------------------------------------------------------

int BVRadios::tableViewNumberOfRowsInSection(TableView*, int section)
{
    const int entries = numentries();
    // A count of zero or below gives no rows, so a negative count does not reach the table.
    return section == 0 && entries > 0 ? entries : 0;
}

QString BVRadios::getElementForIndexPath(const IndexPath& indexPath)
{
    return stringForKey(myList() ? myList()->entryForIndexPath(listPath(indexPath)) : Dict::null(), kCmd);
}

// Builds the label as well as the search field and its mark into the cell. Cells share one
// identifier, so a reused one may change from provider to search row; configureCell shows the
// views that fit and hides the others.
TableViewCell* BVRadios::tableviewCellWithReuseIdentifier(const QString& identifier)
{
    const qreal h = bvRowHeight();
    TableViewCell* cell = BrowseRowViews::newCell(identifier, bvBackgroundColor());
    BrowseRowViews::addTitle(cell, Rect(70, (h - 42) / 2, 285, 42), 0, bvTextColor());
    // At row height 53 the field's top is 26.5 - 13 + 4 = 17.5, which puts its centre 4 points
    // below the row's middle. Capitals are not forced, since case can matter in an address.
    BrowseRowViews::addSearchField(cell, Rect(70, h / 2 - 13 + 4, 175, 26), this)->setAutocapitalizationType(TextField::Autocapitalization::None);
    BrowseRowViews::addSearchMark(cell, Point(250, h / 2 - 15 + 4));
    auto* icon = new ImageView(Rect(5, (h - 50) / 2, 50, 50));
    icon->setTag(kIconTag);
    icon->setContentMode(View::ContentMode::ScaleAspectFit);
    cell->contentView()->addSubview(icon);
    return cell;
}

void BVRadios::configureCell(TableViewCell* cell, const IndexPath& indexPath)
{
    cell->setAccessoryType(TableViewCell::AccessoryType::DisclosureIndicator);
    // The position in the whole list, as entryForRow takes it and as the cell's tag keeps it for
    // arriving images.
    const int row = myList() ? myList()->rowForIndexPath(listPath(indexPath)) : -1;
    const Dict item = row < 0 ? Dict::null() : myList()->entryForRow(row);
    auto* label = qobject_cast<Label*>(cell->viewWithTag(kLabelTag));
    auto* field = qobject_cast<TextField*>(cell->viewWithTag(kFieldTag));
    auto* mark = qobject_cast<ImageView*>(cell->viewWithTag(kSearchMarkTag));
    View* icon = cell->viewWithTag(kIconTag);
    const qreal tw = tableWidth();
    const qreal h = bvRowHeight();
    // The list has no entry for this row. A reused cell still carries its former content, so the
    // text is emptied, the other views are hidden and the tag goes back to -1.
    if (item.isNull()) {
        if (label)
            label->setText(QString());
        for (View* v : {static_cast<View*>(field), static_cast<View*>(mark), icon}) {
            if (v)
                v->setHidden(true);
        }
        cell->setTag(-1);
        return;
    }
    // A name that is not a string counts as empty.
    const Value nameValue = item.value(kName);
    const QString name = nameValue.isString() ? *nameValue.stringPtr() : QString();
    const bool search = stringForKey(item, QStringLiteral("type")) == kSearchType;
    if (label) {
        // A search row leaves the label empty, because its name appears as the field's placeholder
        // instead.
        label->setText(search ? QString() : name);
        label->setHidden(search);
    }
    if (field) {
        field->setPlaceholder(name);
        field->setHidden(!search);
        // A hidden field is also taken out of accessibility, so it is not offered on plain
        // provider rows.
        field->setIsAccessibilityElement(search);
        // At table width 320 the field is 320 - 145 = 175 wide, the width it was built with, and
        // it grows point for point with the table.
        if (search)
            field->setFrame(Rect(70, h / 2 - 13 + 4, tw - 145, 26));
    }
    if (mark) {
        mark->setHidden(!search);
        if (search)
            BrowseRowViews::moveTo(mark, Point(tw - 80, (h - mark->frame().height()) / 2 + 4));
    }
    if (icon)
        icon->setHidden(false);
    showProviderIcon(cell, item, row);
}

// Picks the icon in a fixed order: our own image for the command, our RadioTime image for icon
// paths of that plugin, the image at the item's address, and last the default icon.
void BVRadios::showProviderIcon(TableViewCell* cell, const Dict& item, int row)
{
    auto* icon = qobject_cast<ImageView*>(cell->viewWithTag(kIconTag));
    const QString cmd = stringForKey(item, kCmd);
    const Value path = item.value(kIcon);
    const QHash<QString, QString>& icons = providerIcons();
    // Cleared first, so the early return for an icon of our own leaves -1 and not the row of the
    // cell's former use.
    cell->setTag(-1);
    // A provider with an icon of our own never loads one.
    QString own = icons.value(cmd);
    if (own.isEmpty() && path.isString() && path.stringPtr()->startsWith(QLatin1String("plugins/RadioTime")))
        own = icons.value(QStringLiteral("radiotime"));
    if (!own.isEmpty()) {
        if (icon)
            icon->setImage(Image::named(own));
        return;
    }
    // The item's path is resolved against the current server. A missing or empty path stays empty
    // and leads to the default icon.
    const QString address = path.isString() && !path.stringPtr()->isEmpty() ? resolvedOnCurrentServer(*path.stringPtr()) : QString();
    if (icon) {
        if (address.isEmpty()) {
            icon->setImage(defaultIcon());
        } else {
            // Registered before the request, so an image that finishes loading afterwards is
            // reported to announceImageLoaded.
            registerForImages(ListEvent::ImageLoaded);
            icon->setImage(Image::fromImage(ZVAlbums::getArtworkWithIDorURL(address, true, true, true)));
        }
    }
    cell->setTag(row);
}

void BVRadios::announceImageLoaded(const QImage& image, int row, const QString& idOrAddress)
{
    // Provider icons are taken from announcements with row -1 only; those that carry a row number
    // are passed over.
    if (row != -1 || !isViewLoaded() || !myList())
        return;
    // Rows out of sight need nothing here, as configureCell asks for their icon when they come
    // into view.
    for (TableViewCell* cell : tableView()->visibleCells()) {
        const QString icon = stringForKey(myList()->entryForRow(cell->tag()), kIcon);
        // The announcement may carry the resolved address while the item holds the server's path,
        // so the endings are compared: "plugins/X/icon.png" matches an address that ends in it.
        // Empty paths must be skipped first, because any string ends with an empty one. The loop
        // goes on after a match, since rows can share an icon.
        if (icon.isEmpty() || !idOrAddress.endsWith(icon))
            continue;
        if (auto* view = qobject_cast<ImageView*>(cell->viewWithTag(kIconTag)))
            view->setImage(Image::fromImage(image));
    }
}

// --- Selecting a provider -------------------------------------------------------------------------

void BVRadios::tableViewDidSelectRowAtIndexPath(TableView* table, const IndexPath& indexPath)
{
    const Dict item = myList() ? myList()->entryForIndexPath(listPath(indexPath)) : Dict::null();
    if (item.isNull())
        return;
    const QString name = stringForKey(item, kName);
    // None when the row's field is not on screen; an empty field gives an empty text.
    std::optional<QString> typed;
    QString text;
    QString title = name;
    if (stringForKey(item, QStringLiteral("type")) == kSearchType) {
        TableViewCell* cell = table->cellForRowAtIndexPath(indexPath);
        if (const auto* field = cell ? qobject_cast<TextField*>(cell->viewWithTag(kFieldTag)) : nullptr)
            typed = field->text();
        text = typed.value_or(QString());
        // Typing "jazz" in a row named "Stations" gives the title "jazz - Stations".
        title = fillTemplate(QStringLiteral("%@ - %@"), {text, name});
    }
    const QString cmd = stringForKey(item, kCmd);
    if (cmd.isEmpty())
        return;
    ZVServer* server = ZVServer::currentServer();
    ViewController* screen = nullptr;
    ScreenArguments menu;
    menu.title = title;
    menu.sortOrder = kMenuSort;
    // The order of the tests matters. The sirius menu, spotify on older servers and the typed
    // address come before canContextMenu(), since that general branch would otherwise take them on
    // servers with context menus.
    if (cmd == QLatin1String("siriusTopMenu")) {
        menu.command = Dict{{"cmd", List{cmd}}, {"params", Dict{{"menu", cmd}}}};
        // A server that reports no version does not count as older than 7.6 and goes on to the
        // tests below.
        screen = ScreenClasses::make(QStringLiteral("BVMenu"), QStringLiteral("initWithTitle:andCommand:andWindowFields:andSortOrder:"), menu);
    } else if (cmd == QLatin1String("spotify") && server && versionBefore(server->version(), QStringLiteral("7.6"))) {
        screen = new BVXML(title, cmd, Dict::null(), SortFlag::Unsorted, text);
    } else if (cmd == kUrlCommand) {
        if (typed)
            openAddress(*typed, indexPath);
        return;
    } else if (server && server->canContextMenu()) {
        // For the command "shoutcast" and the text "jazz" this asks shoutcast items with menu
        // "shoutcast" and search "jazz". Without text the search parameter is left out altogether.
        Dict params{{"menu", cmd}};
        if (!text.isEmpty())
            params.insert(QStringLiteral("search"), text);
        menu.command = Dict{{"cmd", List{cmd, QStringLiteral("items")}}, {"params", params}};
        screen = ScreenClasses::make(QStringLiteral("BVMenu"), QStringLiteral("initWithTitle:andCommand:andWindowFields:andSortOrder:"), menu);
    } else {
        screen = new BVXML(title, cmd, Dict::null(), SortFlag::Unsorted, text);
    }
    if (!screen)
        return;
    // The navigation controller takes the new screen; without one nothing else holds it, so it is
    // deleted here.
    if (NavigationController* nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

// --- A typed address ----------------------------------------------------------------------------------

QString BVRadios::streamAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    return text.contains(u':') ? text : fillTemplate(QStringLiteral("http://%@"), {text});
}

List BVRadios::urlCommandForURL(const QString& address)
{
    const AppDelegate& app = AppDelegate::shared();
    // Wraps a command in the nested form of a context menu item: the command and the window to
    // show next sit under "actions", then "do".
    const auto entry = [&](const char* token, const char* text, const char* icon, const char* nextWindow, const List& cmd) {
        return Dict{{"text", app.globalDictString(QString::fromLatin1(token), QString::fromLatin1(text))},
                    {"menuIconID", icon},
                    {"actions", Dict{{"do", Dict{{"cmd", cmd}, {"nextWindow", nextWindow}}}}}};
    };
    List entries;
    // Party mode takes away only the entry that would replace the playlist, so three entries
    // remain instead of four.
    if (!PartyModeQueries::blockPlay())
        entries.append(entry("PLAY", "Play", "play", "nowPlaying", List{"playlist", "load", address, "fadeInSecs:1"}));
    entries.append(entry("PLAY_NEXT", "Play next", "insert", "parent", List{"playlist", "insert", address}));
    entries.append(entry("ADD_TO_END", "Add to end", "add", "parent", List{"playlist", "add", address}));
    // Asks for a title, starting from "Untitled", and adds the address to the favourites under it.
    // It sits one menu deeper than the other entries, hence "grandparent" where they return to
    // "parent".
    const Dict save{{"text", app.globalDictString(QStringLiteral("TITLE"), QStringLiteral("Title"))},
                    {"input", Dict{{"initialText", app.globalDictString(QStringLiteral("UNTITLED"), QStringLiteral("Untitled"))}}},
                    {"nextWindow", "grandparent"},
                    {"actions", Dict{{"do", Dict{{"cmd", List{"favorites", "add"}}, {"params", Dict{{"title", "__TAGGEDINPUT__"}, {"url", address}}}}}}}};
    entries.append(Dict{{"text", app.globalDictString(QStringLiteral("JIVE_SAVE_TO_FAVORITES"), QStringLiteral("Save to Favorites"))},
                        {"window", Dict{{"isContextMenu", "1"}}},
                        {"item_loop", List{save}}});
    return entries;
}

void BVRadios::openAddress(const QString& typed, const IndexPath& indexPath)
{
    const QString address = streamAddress(typed);
    // The row is reached through the table, so it is deselected only while the view is loaded.
    if (isViewLoaded())
        tableView()->deselectRowAtIndexPath(indexPath, true);
    ScreenArguments arguments;
    arguments.itemTitle = tuneInText();
    arguments.entries = urlCommandForURL(address);
    showContextMenu(ScreenClasses::make(QStringLiteral("BVContextMenu"), QStringLiteral("initGeneratedMenuWithTitle:andItemTitle:andMenu:"), arguments),
                    indexPath);
}

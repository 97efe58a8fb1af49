/*
 * Fills a menu's list from a loaded command, an inline dictionary or the registry's items under
 * some nodes. The initialisers run initCommon first, then set up their source. Reply rows pass
 * through preprocessList, which cleans them in place, and fixupDictCount, which corrects the
 * count; analyzeList then derives the display flags and may change the sort, and popList hands the
 * page to the track list. Dict and List act as shared handles here, so an edit through a copy
 * reaches the original, and several helpers rely on that. indexMake later cuts sections using the
 * sort the analysis left behind.
 */
#include "ZVMenu.h"

#include "DeviceInfo.h"
#include "DictionaryZorvo.h"
#include "Log.h"
#include "Scheduler.h"
#include "ZVCollation.h"
#include "ZVCometdLoader.h"
#include "ZVMenuRegistry.h"
#include "ZVNotificationStream.h"
#include "ZVPlayer.h"
#include "ZVSections.h"
#include "ZVServer.h"
#include "ZVSortFlags.h"

#include <QCoreApplication>

namespace {
const QString kItemLoop = QStringLiteral("item_loop");
const QString kCount = QStringLiteral("count");
const QString kText = QStringLiteral("text");
const QString kTextarea = QStringLiteral("textarea");
const QString kWindow = QStringLiteral("window");
const QString kParams = QStringLiteral("params");
const QString kTextKey = QStringLiteral("textkey");
constexpr int32_t kStateNodeMenu = 19;  // complete (1 and 2) and menu changed (16)
// Up to this many entries a menu gets a single section; above kLargeMenu the numbered blocks
// double from 25 to 50 rows.
constexpr int kSmallMenu = 50;
constexpr int kLargeMenu = 1000;

// Replaces the two characters backslash and n, as they stand in reply texts, with a real newline.
QString withLineBreaks(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return out;
}

// Writes back through the shared handle, so the row in the list changes although item is passed by
// value. Values that are not strings stay as they are.
void breakLines(Dict item, const QString& key)
{
    const Value v = item.value(key);
    if (v.isString() && v.stringPtr()->contains(QStringLiteral("\\n")))
        item.insert(key, withLineBreaks(*v.stringPtr()));
}

// Newlines plus one, so an empty text still counts as one line.
int lineCount(const QString& text) { return int(text.count(u'\n')) + 1; }
}

ZVMenu::ZVMenu() = default;

ZVMenu::~ZVMenu()
{
    // A reply that comes after the menu went reaches nobody.
    if (ZVServer* server = ZVServer::currentServer(); server && server->notificationStream())
        server->notificationStream()->removeNotifiersForTarget(this);
    masterNotifiers().unregisterNotifiersForTarget(this);
}

// --- Making menus ------------------------------------------------------------------------------

void ZVMenu::initCommon(int32_t sort, Action action, int capacity)
{
    // No total is known yet. indexMake treats the negative value as a small menu and gives its
    // section zero rows.
    setNumentries(-1);
    setTarget(std::move(action));
    setSort(sort);
    setCompareOptions(kCompareOptions);
    mutableIndexes().clear();
    mutableTrackIndexArray().clear();
    List items = theList();
    items.clear();
    // The capacity is a reservation, not a limit on rows; a negative one becomes 0 and a huge one
    // 10000.
    items.reserve(std::clamp(capacity, 0, 10000));
}

std::unique_ptr<ZVMenu> ZVMenu::withCommand(const Value& command, int32_t sort, Action action, int capacity)
{
    // The constructor is protected, so std::make_unique could not call it.
    std::unique_ptr<ZVMenu> menu(new ZVMenu());
    menu->initWithCommand(command, sort, std::move(action), capacity);
    return menu;
}

void ZVMenu::initWithCommand(const Value& command, int32_t sort, Action action, int capacity)
{
    initCommon(sort, std::move(action), capacity);
    const Dict given = command.toDict();
    if (!given.isNull()) {
        // The copy keeps the additions to "params" out of the caller's command. A command that is
        // no dictionary leaves cmd_ null, and the loader then gets an empty value.
        cmd_ = given.deepCopy();
        const Dict params = dictionaryForKey(cmd_, kParams);
        if (!params.isNull()) {
            Dict copied = params.deepCopy();
            copied.insert(QStringLiteral("useContextMenu"), 1);
            copied.insert(QStringLiteral("userInterfaceIdiom"), QStringLiteral("Zorvo"));
            cmd_.insert(kParams, copied);
        }
    }
    startLoader(std::make_unique<ZVCometdLoader>(ZVServer::currentServer(), ZVPlayer::currentPlayer()), cmd_.isNull() ? Value() : Value(cmd_));
}

// The callbacks and the new-request mark are in place before loading starts, so the first page
// finds them. The raw pointer is taken because setRequestor receives the ownership before
// startLoading is called.
void ZVMenu::startLoader(std::unique_ptr<ZVCometdLoader> loader, const Value& command)
{
    loader->setJiveCommand(command);
    loader->setCountKey(kCount, kItemLoop);
    loader->setTarget(
        this, [this](const Dict& message, ZVPlayer*) { popCometdList(message); }, [this](const QString& error, QObject*) { popError(error); });
    ZVCometdLoader* raw = loader.get();
    setRequestor(std::move(loader));
    setNewRequest(true);
    raw->startLoading();
}

std::unique_ptr<ZVMenu> ZVMenu::withData(const Dict& data, int32_t sort, Action action, int capacity)
{
    std::unique_ptr<ZVMenu> menu(new ZVMenu());
    if (!menu->initWithData(data, sort, std::move(action), capacity))
        return nullptr;
    return menu;
}

// Works on a deep copy, so the reply this submenu came in stays unchanged. Returns false for null
// data, which withData turns into nullptr.
bool ZVMenu::initWithData(const Dict& given, int32_t sort, Action action, int capacity)
{
    if (given.isNull())
        return false;
    initCommon(sort, std::move(action), capacity);
    const Dict data = given.deepCopy();
    // Comes before the rows are fetched: it may put a text row in front or create "item_loop", and
    // that row then takes part in the clean-up and the analysis.
    processBaseFields(data);
    const Dict window = dictionaryForKey(data, kWindow);
    isFullscreen_ = !window.isNull() && (window.contains(QStringLiteral("textArea")) || window.contains(kTextarea));
    const List items = arrayForKey(data, kItemLoop);
    if (!items.isNull()) {
        fixupDictCount(data, preprocessList(items));
        analyzeList(items);
    }
    setNewRequest(true);
    // The rows arrive one pass later, after the maker has returned. If the menu is deleted in
    // between, the QPointer is null and the callback does nothing.
    QPointer<ZVMenu> self(this);
    Scheduler::instance().nextPass(this, [self, data] {
        if (self)
            self->popList(data);
    });
    return true;
}

std::unique_ptr<ZVMenu> ZVMenu::withNodes(const Value& nodes, Action action)
{
    std::unique_ptr<ZVMenu> menu(new ZVMenu());
    menu->initWithNodes(nodes, std::move(action));
    return menu;
}

void ZVMenu::initWithNodes(const Value& nodes, Action action)
{
    initCommon(SortFlag::NodeWeight, std::move(action), 25);
    nodeMenu_ = true;
    // Called for its side effect: the main-menu object, which feeds the registry, is made if there
    // is none yet.
    menusMaster();
    registerMenuNotifier(this, ListEvent::MenuChanged);
    if (nodes.isList()) {
        // Ids are kept as text, the form in which menuForNodes and announceMenuChanged compare
        // them. Null nodes leave nodes_ empty, which matches no item.
        for (const Value& node : nodes.toList())
            nodes_.append(textForm(node));
    } else if (!nodes.isNull()) {
        nodes_.append(textForm(nodes));
    }
    reloadNodes(kStateNodeMenu);
    QPointer<ZVMenu> self(this);
    Scheduler::instance().nextPass(this, [self] {
        if (self)
            self->sortList();
    });
}

// Swaps the contents of the existing row array for the registry's current items. The rows are the
// registry's own dictionaries, so line breaks converted by preprocessList are converted there too.
// The total is read last, because the clean-up can change the number of rows.
void ZVMenu::reloadNodes(int32_t state)
{
    const List registered = ZVMenuRegistry::shared().menuForNodes(nodes_);
    List items = theList();
    items.items() = registered.items();
    setState(state);
    preprocessList(items);
    analyzeList(items);
    setNumentries(items.size());
}

void ZVMenu::announceMenuChanged(const List& changedNodes)
{
    if (!nodeMenu_ || changedNodes.isNull())
        return;
    // One match is enough, since a reload fetches the items of all the menu's nodes. With nodes
    // "a" and "b" and changes "b" and "a", the list reloads once.
    for (const Value& node : changedNodes) {
        if (nodes_.contains(textForm(node))) {
            reloadNodes(Complete);
            sortList();
            return;
        }
    }
}

// --- One page ---------------------------------------------------------------------------------------

Dict ZVMenu::takePageData(const Dict& message)
{
    Dict data = message.value(QStringLiteral("data")).toDict();
    if (data.isNull()) {
        // The null text means nothing is logged, but the list still fails. The empty dictionary
        // lets the caller carry on, and popList turns it into an error row unless the menu is
        // full-screen.
        popError(QString());
        data = Dict();
    }
    const Value title = data.value(QStringLiteral("title"));
    if (title.isString())
        title_ = *title.stringPtr();
    processWindowFields(data);
    return data;
}

void ZVMenu::popCometdList(const Dict& message)
{
    const Dict data = takePageData(message);
    // Read after takePageData, which may have created "item_loop" or put a text row in it.
    const List items = arrayForKey(data, kItemLoop);
    if (!items.isNull())
        fixupDictCount(data, preprocessList(items));
    // Base fields and analysis belong to the first page. A full-screen text skips them, because
    // analyzeList would clear the isFullscreen_ flag that processWindowFields has just set.
    if (newRequest() && !isFullscreen_) {
        processBaseFields(data);
        if (!items.isNull())
            analyzeList(items);
    }
    popList(data);
}

void ZVMenu::putInFront(const Dict& data, const Dict& row)
{
    List items = arrayForKey(data, kItemLoop);
    if (items.isNull()) {
        items = List();
        // The new array is stored before the row goes in; both handles share it, so data sees the
        // row. The temporary Dict is a way to write through a const reference.
        Dict(data).insert(kItemLoop, items);
    }
    items.insert(0, row);
}

void ZVMenu::processWindowFields(const Dict& data)
{
    const Dict window = dictionaryForKey(data, kWindow);
    if (window.isNull())
        return;
    winFields_ = window;
    // The key's case varies between replies ("textArea", "textarea"), hence the case-insensitive
    // lookup.
    const QString area = stringForCaseInsensitiveKey(window, kTextarea);
    if (area.isNull())
        return;
    isFullscreen_ = true;
    // Line breaks in this text are left to preprocessList, which runs afterwards in popCometdList.
    putInFront(data, Dict{{kTextarea, area}});
}

void ZVMenu::processBaseFields(const Dict& data)
{
    const Value base = nonNullObjextForKey(data, QStringLiteral("base"));
    if (base.isNull())
        return;
    base_ = base.toDict();
    const Dict window = dictionaryForKey(base_, kWindow);
    if (window.isNull())
        return;
    isModal_ = !nonNullObjextForKey(window, QStringLiteral("setupWindow")).isNull();
    const Value text = window.value(kText);
    // Runs after takePageData in popCometdList, so this text wins over the page's own title.
    if (!text.isNull())
        title_ = textForm(text);
    QString area = stringForCaseInsensitiveKey(window, kTextarea);
    if (area.isNull())
        return;
    // Converted here because popCometdList has already cleaned its rows by the time this row is
    // put in front.
    area = withLineBreaks(area);
    // A setup window names the actual device model in place of the generic device phrase.
    if (isModal_) {
        const QString model = QCoreApplication::translate("ZVMenu", "This %@");
        area.replace(QCoreApplication::translate("ZVMenu", "This Squeezebox"), fillTemplate(model, {DeviceInfo::model()}));
    }
    putInFront(data, Dict{{kTextarea, area}});
}

// Edits the given array itself and returns the net loss: two rows dropped and one custom item
// added give 1, none dropped and two added give -2.
int ZVMenu::preprocessList(const List& items)
{
    List rows = items;
    int removed = 0;
    // Backwards, so that removing a row does not shift the ones still to be visited.
    for (int i = rows.size() - 1; i >= 0; --i) {
        Dict item = rows.at(i).toDict();
        if (item.isNull()) {
            rows.removeAt(i);
            ++removed;
            continue;
        }
        // Only items the application made may name a screen class.
        if (!nodeMenu_)
            ZVMenuRegistry::dropApplicationKeys(item);
        breakLines(item, kText);
        breakLines(item, kTextarea);
    }
    if (removed)
        Log::line(fillTemplate(QStringLiteral("Menu: %@ entries that are no items dropped"), {QString::number(removed)}));
    return removed - addCustomItems(rows);
}

// Appends the owner's items to the first page, leaving out those whose text a row of the page
// already has. Later pages return 0, so the items are not repeated.
int ZVMenu::addCustomItems(const List& items)
{
    if (!newRequest() || customItems_.isNull() || customItems_.isEmpty())
        return 0;
    List rows = items;
    QStringList texts;
    for (const Value& row : rows)
        texts.append(stringForKey(row.toDict(), kText));
    int added = 0;
    for (const Value& custom : customItems_) {
        const Dict item = custom.toDict();
        if (item.isNull() || texts.contains(stringForKey(item, kText)))
            continue;
        rows.append(item);
        ++added;
    }
    return added;
}

void ZVMenu::fixupDictCount(Dict data, int removedMinusAdded)
{
    if (removedMinusAdded == 0)
        return;
    // A negative difference raises the count: 200 with 2 becomes 198, with -2 it becomes 202. The
    // result does not go below zero.
    data.insert(kCount, std::max<int64_t>(0, intForKey(data, kCount) - removedMinusAdded));
}

// A reply without rows, unless full-screen, becomes a one-row page showing its "error" or else its
// "networkerror" text. That way the failure reaches the screen by the same path as ordinary rows.
void ZVMenu::popList(const Dict& given)
{
    Dict data = given;
    if (arrayForKey(data, kItemLoop).isNull() && !isFullscreen_) {
        QString message = stringForKey(data, QStringLiteral("error"));
        if (message.isNull())
            message = stringForKey(data, QStringLiteral("networkerror"));
        data = Dict{{kItemLoop, List{Dict{{kText, withLineBreaks(message)}}}}, {kCount, 1}};
        isError_ = true;
        isFullscreen_ = true;
    }
    ZVTrackList::popList(data);
}

void ZVMenu::popError(const QString& error)
{
    if (!error.isEmpty()) {
        setLastError(error);
        Log::line(fillTemplate(QStringLiteral("Menu failed: %@"), {error}));
    }
    // Runs for an empty text as well, so a failure without a message still ends the request.
    fail();
}

// --- Analysis ----------------------------------------------------------------------------------------

void ZVMenu::clearAnalysis() { isMenuStyle_ = hasImages_ = isSettingsStyle_ = isFullscreen_ = isSlider_ = noIndex_ = false; }

void ZVMenu::countLines(const Dict& item)
{
    const Value text = item.value(kText);
    if (text.isString())
        maxLines_ = std::max(maxLines_, lineCount(*text.stringPtr()));
}

void ZVMenu::analyzeList(const List& items)
{
    // maxLines_ is not reset here and countLines can only raise it.
    clearAnalysis();
    const QString key = indexKey();
    QString previous;
    for (const Value& value : items) {
        const Dict item = value.toDict();
        if (item.isNull())
            continue;
        // Read anew for each item, because the loop itself may change the sort.
        const int32_t flags = sort();
        if (flags != SortFlag::TextKey && flags != SortFlag::Weight && flags != SortFlag::Unsorted && !key.isEmpty()) {
            const Value keyValue = nonNullObjextForKey(item, key);
            if (!keyValue.isNull()) {
                const QString letter = textForm(keyValue).left(1);
                // Checks that first letters do not go backwards. For "Abba", "Cure", "Beck" the
                // third letter B sorts before C, so the menu becomes unsorted and later rows skip
                // the check. The empty start value lets the first letter pass.
                if (Collation::compare(previous, letter, compareOptions()) > 0)
                    setSort(SortFlag::Unsorted);
                else
                    previous = letter;
            }
        }
        // One item with a text key is enough to switch the whole menu to text-key sections.
        if (sort() != SortFlag::TextKey &&
            (item.contains(kTextKey) || dictionaryForKey(item, kParams).contains(kTextKey))) {
            setSort(SortFlag::TextKey);
            if (hasImages_)
                return;
        }
        if (item.contains(QStringLiteral("slider"))) {
            isSlider_ = true;
            return;
        }
        if (item.contains(QStringLiteral("radio")))
            noIndex_ = true;
        // Once an image is found, or in a node menu, neither icons nor text lines of further rows
        // matter.
        if (hasImages_ || nodeMenu_)
            continue;
        if (item.contains(QStringLiteral("icon")) || item.contains(QStringLiteral("icon-id"))) {
            hasImages_ = true;
            if (sort() == SortFlag::TextKey)
                return;
        }
        countLines(item);
    }
}

// --- Sections -----------------------------------------------------------------------------------------

void ZVMenu::indexMake()
{
    QList<ZVIndexElement>& sections = mutableIndexes();
    QStringList& titles = mutableTrackIndexArray();
    // The total may exceed the rows held while pages are still loading.
    const int total = numentries();
    const int held = count();
    sections.clear();
    if (total <= kSmallMenu) {
        titles = hasNumberedIndex(sort()) ? QStringList{QStringLiteral("0")} : Sections::alphabeticTitles();
        sections.append(ZVIndexElement(0, std::max(0, total), QStringLiteral("")));
        return;
    }
    if (hasNumberedIndex(sort())) {
        titles.clear();
        // Blocks cover the rows held. With 120 rows they start at 0, 25, 50, 75 and 100, and the
        // last one has 20 rows.
        const int block = total > kLargeMenu ? 50 : 25;
        for (int start = 0; start < held; start += block) {
            titles.append(QStringLiteral("."));
            sections.append(ZVIndexElement(start, std::min(block, held - start), QString::number(start)));
        }
        return;
    }
    titles = Sections::alphabeticTitles();
    if (sort() == SortFlag::TextKey) {
        textKeySections();
        return;
    }
    // First letters: the list models' rule, every row examined.
    sections = Sections::alphabetic(theList(), indexKey(), ignoredarticles(), compareOptions());
}

// Appends to sections that indexMake has just cleared, one per title in title order, with empty
// ones as placeholders so positions match the titles. Keys "A", "A", "C" give an empty section
// before A, rows 0-1 for A, an empty one for B and row 2 for C.
void ZVMenu::textKeySections()
{
    QList<ZVIndexElement>& sections = mutableIndexes();
    const QStringList& titles = Sections::alphabeticTitles();
    const List rows = theList();
    const int total = numentries();
    const int held = rows.size();
    int current = 1;  // "A"
    int run = 0;
    int row = 0;
    for (; row < held && row < total; ++row) {
        const QString value = stringForKey(dictionaryForKey(rows.at(row).toDict(), kParams), kTextKey);
        // A row without a usable key stays in the run that is open, so no row falls out of the
        // sections.
        if (!value.isEmpty() && titles.contains(value.left(1).toUpper())) {
            while (Collation::compare(value, titles[current], compareOptions()) >= 0) {
                sections.append(run > 0 ? ZVIndexElement(row - run, run) : ZVIndexElement::empty());
                run = 0;
                if (++current >= titles.size()) {
                    // The last title takes everything up to the total, including rows not loaded
                    // yet: reached at row 90 of 120, it gets 30 rows.
                    sections.append(ZVIndexElement(row, total - row));
                    return;
                }
            }
        }
        ++run;
    }
    // Closes the run still open when the rows end; titles after it get no section.
    sections.append(run > 0 ? ZVIndexElement(row - run, run) : ZVIndexElement::empty());
}

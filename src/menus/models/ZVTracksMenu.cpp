/*
 * Prepares each page of a server's track list before the base menu takes it in. popCometdList()
 * has preprocessList() drop the rows that are not wanted, corrects the page's count, lets
 * analyzeList() number the playable rows and passes the page to popList(). The order matters,
 * because preprocessList() settles the parameter key that analyzeList() tests. That key and the
 * running number last from page to page and start afresh with a new request.
 */
#include "ZVTracksMenu.h"

#include "DictionaryZorvo.h"

namespace {
const QString kItemLoop = QStringLiteral("item_loop");
}

std::unique_ptr<ZVTracksMenu> ZVTracksMenu::withCommand(const Value& command, Action action)
{
    std::unique_ptr<ZVTracksMenu> menu(new ZVTracksMenu());
    menu->initWithCommand(command, kServerOrder, std::move(action), 100);
    return menu;
}

void ZVTracksMenu::popCometdList(const Dict& message)
{
    setFailedBefore(false);
    const Dict data = takePageData(message);
    if (newRequest() && !isFullscreen())
        processBaseFields(data);
    // Every page: the numbering goes on across them.
    const List items = arrayForKey(data, kItemLoop);
    if (!items.isNull()) {
        if (const int changed = preprocessList(items); changed != 0)
            fixupDictCount(data, changed);
        analyzeList(items);
    }
    popList(data);
}

int ZVTracksMenu::preprocessList(const List& items)
{
    if (newRequest()) {
        // The base fields may name the key that holds a track's parameters; "params" serves when
        // they do not. Later pages keep the key of the first.
        const Dict play = dictionaryForKey(dictionaryForKey(baseFields(), QStringLiteral("actions")), QStringLiteral("play"));
        const QString key = stringForKey(play, QStringLiteral("itemsParams"));
        paramsString_ = key.isEmpty() ? QStringLiteral("params") : key;
    }
    List rows = items;
    int removed = 0;
    // Backwards, so that a removal shifts only rows already seen: taking out row 3 moves row 4 to
    // 3, and the next one looked at is 2.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const Dict item = rows.at(i).toDict();
        if (item.isNull())
            continue;  // the menu's own step drops it
        const bool playAll = stringForKey(item, QStringLiteral("type")) == QLatin1String("playall");
        const bool unplayable = dictionaryForKey(item, paramsString_).isNull() && stringForKey(item, QStringLiteral("style")) == QLatin1String("itemplay");
        if (playAll || unplayable) {
            rows.removeAt(i);
            ++removed;
        }
    }
    // Non-items, the application's keys and line breaks: the menu's own step (no custom items here).
    return removed + ZVMenu::preprocessList(rows);
}

void ZVTracksMenu::analyzeList(const List& items)
{
    // A track list keeps the server's order and has no sliders nor radio rows: only images, lines and numbers.
    if (newRequest()) {
        clearAnalysis();
        playableTracks_ = 0;
    }
    for (const Value& value : items) {
        Dict item = value.toDict();
        if (item.isNull())
            continue;
        // Once one row has an image, later rows are neither searched nor counted for lines; the
        // row that had it still is.
        if (!hasImages()) {
            if (item.contains(QStringLiteral("icon")) || item.contains(QStringLiteral("icon-id")) ||
                dictionaryForKey(item, QStringLiteral("window")).contains(QStringLiteral("icon")))
                setHasImages();
            countLines(item);
        }
        // Raised before it is written, so the first is "1". If one page ends at "40", the next
        // begins at "41"; rows without parameters use up no number.
        if (!dictionaryForKey(item, paramsString_).isNull())
            item.insert(QStringLiteral("playlistIndex"), QString::number(++playableTracks_));
    }
}

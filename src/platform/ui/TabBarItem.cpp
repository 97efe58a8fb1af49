/*
 * Makes tab bar items either from a caller's title and image or from a system item, which supplies
 * a fixed English title and an empty image. Both constructors pass title, image and tag up to
 * BarItem, so only the badge and the More flag are kept here.
 */
#include "TabBarItem.h"

namespace {
QString systemTitle(TabBarItem::SystemItem item)
{
    using SystemItem = TabBarItem::SystemItem;
    switch (item) {
    case SystemItem::More:
        return QStringLiteral("More");
    case SystemItem::Favorites:
        return QStringLiteral("Favorites");
    case SystemItem::Featured:
        return QStringLiteral("Featured");
    case SystemItem::TopRated:
        return QStringLiteral("Top Rated");
    case SystemItem::Recents:
        return QStringLiteral("Recents");
    case SystemItem::Contacts:
        return QStringLiteral("Contacts");
    case SystemItem::History:
        return QStringLiteral("History");
    case SystemItem::Bookmarks:
        return QStringLiteral("Bookmarks");
    case SystemItem::Search:
        return QStringLiteral("Search");
    case SystemItem::Downloads:
        return QStringLiteral("Downloads");
    case SystemItem::MostRecent:
        return QStringLiteral("Most Recent");
    case SystemItem::MostViewed:
        return QStringLiteral("Most Viewed");
    }
    // Reached only by a value outside the enumerators; such an item gets a null title.
    return QString();
}
}

TabBarItem::TabBarItem(const QString& title, const Image& image, int tag, QObject* parent) : BarItem(title, image, tag, parent) {}

TabBarItem::TabBarItem(SystemItem item, int tag, QObject* parent)
    : BarItem(systemTitle(item), Image(), tag, parent), more_(item == SystemItem::More)
{
}

// Emits changed() on every call, even when the badge is the same as before.
void TabBarItem::setBadgeValue(const QString& badge)
{
    badge_ = badge;
    Q_EMIT changed();
}

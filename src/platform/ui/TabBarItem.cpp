#include "TabBarItem.h"

TabBarItem::TabBarItem(const QString& title, const Image& image, int tag, QObject* parent)
    : QObject(parent), title_(title), image_(image), tag_(tag)
{
}

TabBarItem::TabBarItem(SystemItem item, int tag, QObject* parent) : QObject(parent), tag_(tag)
{
    switch (item) {
    case SystemItem::More:
        title_ = QStringLiteral("More");
        more_ = true;
        break;
    case SystemItem::Favorites:
        title_ = QStringLiteral("Favorites");
        break;
    case SystemItem::Featured:
        title_ = QStringLiteral("Featured");
        break;
    case SystemItem::TopRated:
        title_ = QStringLiteral("Top Rated");
        break;
    case SystemItem::Recents:
        title_ = QStringLiteral("Recents");
        break;
    case SystemItem::Contacts:
        title_ = QStringLiteral("Contacts");
        break;
    case SystemItem::History:
        title_ = QStringLiteral("History");
        break;
    case SystemItem::Bookmarks:
        title_ = QStringLiteral("Bookmarks");
        break;
    case SystemItem::Search:
        title_ = QStringLiteral("Search");
        break;
    case SystemItem::Downloads:
        title_ = QStringLiteral("Downloads");
        break;
    case SystemItem::MostRecent:
        title_ = QStringLiteral("Most Recent");
        break;
    case SystemItem::MostViewed:
        title_ = QStringLiteral("Most Viewed");
        break;
    }
}

void TabBarItem::setTitle(const QString& title)
{
    title_ = title;
    Q_EMIT changed();
}

void TabBarItem::setImage(const Image& image)
{
    image_ = image;
    Q_EMIT changed();
}

void TabBarItem::setBadgeValue(const QString& badge)
{
    badge_ = badge;
    Q_EMIT changed();
}

void TabBarItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    Q_EMIT changed();
}

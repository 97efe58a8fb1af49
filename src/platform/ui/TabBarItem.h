// TabBarItem: what a tab shows in the tab bar: a bar item (title, image, tag) with a badge.
#pragma once

#include "BarItem.h"

class TabBarItem : public BarItem {
    Q_OBJECT
public:
    enum class SystemItem { More, Favorites, Featured, TopRated, Recents, Contacts, History, Bookmarks, Search, Downloads, MostRecent, MostViewed };

    TabBarItem(const QString& title, const Image& image, int tag, QObject* parent = nullptr);
    TabBarItem(SystemItem item, int tag, QObject* parent = nullptr);

    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& badge);
    bool isMoreItem() const { return more_; }

private:
    QString badge_;
    bool more_ = false;
};

// TabBarItem: what a tab shows in the tab bar: title, image, tag and badge.
#pragma once

#include "Image.h"

#include <QObject>
#include <QString>

class TabBarItem : public QObject {
    Q_OBJECT
public:
    enum class SystemItem { More, Favorites, Featured, TopRated, Recents, Contacts, History, Bookmarks, Search, Downloads, MostRecent, MostViewed };

    TabBarItem(const QString& title, const Image& image, int tag, QObject* parent = nullptr);
    TabBarItem(SystemItem item, int tag, QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    Image image() const { return image_; }
    void setImage(const Image& image);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& badge);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isMoreItem() const { return more_; }

Q_SIGNALS:
    void changed();

private:
    QString title_;
    Image image_;
    int tag_ = 0;
    QString badge_;
    bool enabled_ = true;
    bool more_ = false;
};

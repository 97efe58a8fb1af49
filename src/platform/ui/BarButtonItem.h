// BarButtonItem: a button of a navigation bar or toolbar: a title, an image,
// a system item (Done, Cancel, Edit, Trash, flexible space, ...) or a custom
// view, with the action it sends when tapped.
#pragma once

#include "Action.h"
#include "BarItem.h"
#include "KeptView.h"

class View;

class BarButtonItem : public BarItem {
    Q_OBJECT
public:
    enum class Style { Plain, Bordered, Done };
    enum class SystemItem {
        Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action,
        Organize, Bookmarks, Search, Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward,
    };

    BarButtonItem(SystemItem item, const Action& action = Action(), QObject* parent = nullptr);
    BarButtonItem(const QString& title, Style style, const Action& action = Action(), QObject* parent = nullptr);
    BarButtonItem(const Image& image, Style style, const Action& action = Action(), QObject* parent = nullptr);
    // The item keeps a custom view that has no owner.
    explicit BarButtonItem(View* customView, QObject* parent = nullptr);

    Style style() const { return style_; }
    void setStyle(Style style);
    bool isSystemItem() const { return system_; }
    SystemItem systemItem() const { return systemItem_; }
    bool isSpace() const { return system_ && (systemItem_ == SystemItem::FlexibleSpace || systemItem_ == SystemItem::FixedSpace); }
    qreal width() const { return width_; }
    void setWidth(qreal width);
    View* customView() const { return customView_.get(); }
    void setCustomView(View* view);
    Action action() const { return action_; }
    void setAction(const Action& action) { action_ = action; }
    QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& label);

    // Sends the action with this item as sender (a tap on its button).
    void trigger();
    // The title a system item shows ("Done", "Cancel", "Edit", ...), or none for an icon.
    static QString systemTitle(SystemItem item);

private:
    Style style_ = Style::Plain;
    bool system_ = false;
    SystemItem systemItem_ = SystemItem::Done;
    qreal width_ = 0;
    KeptView customView_;
    Action action_;
    QString accessibilityLabel_;
};

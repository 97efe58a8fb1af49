// TabCustomizeView: the editor that decides which tabs sit in the bar: the
// icons of every customisable screen under a "Configure" bar with Done;
// dragging an icon onto a place of the tab bar puts that screen there.
#pragma once

#include "View.h"

#include <QPointer>

class NavigationBar;
class NavigationItem;
class TabBarController;

class TabCustomizeView : public View {
    Q_OBJECT
public:
    TabCustomizeView(TabBarController* owner, const Rect& frame);

    // Rebuilds the icons from the owner's screens.
    void reload();
    // Where the icon of the screen at a place of the owner lies, in this view; empty when it has none.
    Rect iconFrameForIndex(int index) const;
    NavigationBar* navigationBar() const { return bar_; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    struct Icon {
        int index;
        Rect frame;
    };
    QPointer<TabBarController> owner_;
    NavigationBar* bar_ = nullptr;
    NavigationItem* item_ = nullptr;
    QList<Icon> icons_;
    bool dragging_ = false;
};

/*
 * Shows the customisable screens as a grid of icons, four to a row, and turns touches on them into
 * drags that the owning controller carries out. reload() takes a snapshot of places and frames,
 * which hit testing and drawing then share, so it has to run again whenever the owner's screens or
 * their order change. A touch that starts on an icon sets dragging_, and only then are later moves
 * and the end passed on. The owner is held weakly, so each use checks it first.
 */
#include "TabCustomizeView.h"

#include "BarButtonItem.h"
#include "Color.h"
#include "Font.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "TabBarController.h"
#include "TabBarItem.h"

#include <QPainter>

namespace {
constexpr qreal kIconWidth = 76;
constexpr qreal kIconHeight = 70;
}

TabCustomizeView::TabCustomizeView(TabBarController* owner, const Rect& frame) : View(frame), owner_(owner)
{
    setBackgroundColor(Color::rgb255(40, 40, 40));
    bar_ = new NavigationBar(Rect(0, 0, frame.width(), NavigationBar::kHeight));
    bar_->setBarStyle(NavigationBar::Style::Black);
    item_ = new NavigationItem(QStringLiteral("Configure"), this);
    item_->setRightBarButtonItem(new BarButtonItem(BarButtonItem::SystemItem::Done,
                                                   Action(this, QStringLiteral("done"), [this](QObject*, const Event*) {
                                                       if (owner_)
                                                           owner_->endCustomizingTabBar();
                                                   })));
    bar_->setItems({item_});
    addSubview(bar_);
    reload();
}

void TabCustomizeView::reload()
{
    icons_.clear();
    if (!owner_)
        return;
    const QList<ViewController*> all = owner_->viewControllers();
    const QList<ViewController*> movable = owner_->customizableViewControllers();
    // Centres the four columns: a width of 320 leaves 320 - 304 = 16, so the grid starts at 8.
    const qreal left = (frame().width() - 4 * kIconWidth) / 2;
    int n = 0;
    for (int i = 0; i < all.size(); ++i) {
        if (!movable.contains(all[i]))
            continue;
        // n counts only the icons placed, while i stays the place in the owner's full list. If the
        // screen at 0 is fixed, the one at 1 takes row 0, column 0 but keeps index 1, which is
        // what beginDrag() expects.
        const int row = n / 4;
        const int col = n % 4;
        icons_.append({i, Rect(left + col * kIconWidth, NavigationBar::kHeight + 40 + row * kIconHeight, kIconWidth, kIconHeight)});
        ++n;
    }
    update();
}

Rect TabCustomizeView::iconFrameForIndex(int index) const
{
    for (const Icon& icon : icons_) {
        if (icon.index == index)
            return icon.frame;
    }
    // An empty frame also results for a screen that exists but may not be customised.
    return Rect();
}

void TabCustomizeView::touchesBegan(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    dragging_ = false;
    if (!t || !owner_)
        return;
    const Point p = t->locationInView(this);
    for (const Icon& icon : icons_) {
        if (icon.frame.contains(p)) {
            dragging_ = true;
            // A null view asks for window coordinates, which the owner's drag methods take, since
            // a drag can leave this view for the tab bar.
            owner_->beginDrag(icon.index, t->locationInView(nullptr));
            return;
        }
    }
}

void TabCustomizeView::touchesMoved(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    if (dragging_ && t && owner_)
        owner_->moveDrag(t->locationInView(nullptr));
}

void TabCustomizeView::touchesEnded(const TouchSet& touches, const Event&)
{
    Touch* t = touches.anyObject();
    if (dragging_ && t && owner_)
        owner_->endDrag(t->locationInView(nullptr));
    dragging_ = false;
}

void TabCustomizeView::touchesCancelled(const TouchSet&, const Event&)
{
    // A cancelled touch still ends the drag, so the owner is not left in the middle of one; (-1,
    // -1) stands in for a drop point.
    if (dragging_ && owner_)
        owner_->endDrag(Point(-1, -1));
    dragging_ = false;
}

void TabCustomizeView::drawRect(QPainter& p, const Rect&)
{
    if (!owner_)
        return;
    p.setPen(QColor(200, 200, 200));
    p.setFont(Font::systemFontOfSize(14).qfont());
    p.drawText(Rect(10, NavigationBar::kHeight + 6, frame().width() - 20, 28), Qt::AlignCenter,
               QStringLiteral("Drag the icons to organize tabs."));
    const QList<ViewController*> all = owner_->viewControllers();
    for (const Icon& icon : icons_) {
        // The places date from the last reload(); value() gives null for one past the end of the
        // current list, and that icon is skipped.
        ViewController* vc = all.value(icon.index);
        if (!vc)
            continue;
        TabBarItem* item = vc->tabBarItem();
        const Rect r = icon.frame;
        const Rect img(r.center().x() - 15, r.top() + 8, 30, 30);
        if (!item->image().isNull())
            item->image().drawShapeInRect(p, img, QColor(235, 235, 235));
        p.setPen(QColor(230, 230, 230));
        p.setFont(Font::boldSystemFontOfSize(11).qfont());
        p.drawText(Rect(r.left(), img.bottom() + 4, r.width(), 16), Qt::AlignHCenter | Qt::AlignTop, item->title());
    }
}

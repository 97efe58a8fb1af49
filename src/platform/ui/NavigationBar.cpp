/*
 * Builds a navigation bar from a list of items that it references weakly. A change of the items,
 * the style or the tint ends in rebuild(), which recreates the bar's own buttons from the last
 * item and the one below it, then lays them out and repaints. Edits to an item arrive through its
 * changed signal. Custom views are only borrowed from their items as subviews, so they are taken
 * out again when the items change or the bar is destroyed.
 */
#include "NavigationBar.h"

#include "BarButtonItem.h"
#include "BackButtonView.h"
#include "BarButtonView.h"
#include "BarLook.h"
#include "Label.h"
#include "NavigationItem.h"
#include "Weak.h"

#include <QPainter>

// An empty frame falls back to 320 by kHeight, that is 320 by 44.
NavigationBar::NavigationBar(const Rect& frame) : View(frame.isEmpty() ? Rect(0, 0, 320, kHeight) : frame)
{
    titleLabel_ = new Label();
    titleLabel_->setFont(Font::boldSystemFontOfSize(20));
    titleLabel_->setTextColor(QColor(255, 255, 255));
    titleLabel_->setShadowColor(QColor(0, 0, 0, 128));
    titleLabel_->setTextAlignment(Label::TextAlignment::Center);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumFontSize(14);
    addSubview(titleLabel_);
    setAutoresizingMask(FlexibleWidth);
}

NavigationBar::~NavigationBar() { detachItemViews(); }

void NavigationBar::setBarStyle(Style style)
{
    style_ = style;
    rebuild();
}

void NavigationBar::setTintColor(const QColor& color)
{
    tint_ = color;
    rebuild();
}

void NavigationBar::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    update();
}

QList<NavigationItem*> NavigationBar::items() const { return liveObjects(items_); }

void NavigationBar::setItems(const QList<NavigationItem*>& items, bool)
{
    // Old items are disconnected first: an item that stays on the bar would otherwise call
    // rebuild() twice per change, and one that has left would still trigger it.
    for (const auto& old : items_) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    items_.clear();
    for (NavigationItem* i : items) {
        if (!i)
            continue;
        items_.append(i);
    }
    // Only the two items on show matter for what the bar draws.
    if (NavigationItem* top = topItem())
        connect(top, &NavigationItem::changed, this, &NavigationBar::rebuild);
    // The back item's titles name the back button, so an edit on the screen below must refresh
    // this bar too.
    if (NavigationItem* back = backItem())
        connect(back, &NavigationItem::changed, this, &NavigationBar::rebuild);
    rebuild();
}

void NavigationBar::pushNavigationItem(NavigationItem* item, bool animated)
{
    QList<NavigationItem*> list = items();
    list.append(item);
    setItems(list, animated);
}

NavigationItem* NavigationBar::popNavigationItemAnimated(bool animated)
{
    QList<NavigationItem*> list = items();
    if (list.isEmpty())
        return nullptr;
    NavigationItem* top = list.takeLast();
    setItems(list, animated);
    return top;
}

NavigationItem* NavigationBar::topItem() const
{
    const QList<NavigationItem*> list = items();
    return list.isEmpty() ? nullptr : list.last();
}

NavigationItem* NavigationBar::backItem() const
{
    const QList<NavigationItem*> list = items();
    // With items A, B and C the size is 3 and index 1, B, is the back item; a single item has
    // none.
    return list.size() < 2 ? nullptr : list.at(list.size() - 2);
}

QString NavigationBar::backButtonTitle() const
{
    NavigationItem* back = backItem();
    if (!back)
        return QString();
    // A back item without a title counts as none: under a screen titled "Inbox" whose back item is
    // untitled, the button reads "Inbox".
    if (BarButtonItem* b = back->backBarButtonItem(); b && !b->title().isEmpty())
        return b->title();
    if (!back->title().isEmpty())
        return back->title();
    return QStringLiteral("Back");
}

View* NavigationBar::backButton() const { return back_.data(); }

void NavigationBar::setBackHandler(QObject* context, std::function<void()> handler)
{
    // The context only guards the handler's lifetime: once it is destroyed, a tap on the back
    // button does nothing.
    backContext_ = context;
    backHandler_ = std::move(handler);
}

void NavigationBar::detachItemViews()
{
    // Custom views belong to their items: they leave the bar, they are not deleted with it.
    for (QPointer<View>* p : {&left_, &right_, &titleView_}) {
        View* v = p->data();
        p->clear();
        // A custom view may have moved to another parent since it was added; the superview check
        // keeps this bar from pulling it out of there.
        if (v && !qobject_cast<BarButtonView*>(v) && v->superview() == this)
            v->removeFromSuperview();
    }
}

View* NavigationBar::makeItemView(BarButtonItem* item)
{
    if (!item)
        return nullptr;
    // A custom view is put into the bar as it is; only without one is a BarButtonView made, which
    // rebuild() later deletes.
    if (View* custom = item->customView()) {
        addSubview(custom);
        return custom;
    }
    auto* v = new BarButtonView(item, BarButtonView::Place::NavigationBar, tint_);
    addSubview(v);
    return v;
}

void NavigationBar::rebuild()
{
    // Our own buttons go once the current event is over (the back button's
    // own tap may be what rebuilds the bar); custom views stay where reused.
    QList<QPointer<View>> old = {left_, right_, titleView_, QPointer<View>(back_.data())};
    // The members are cleared but the old views stay in the list above, so that the loop at the
    // end can compare them with the new ones and skip a custom view that is used again.
    left_.clear();
    right_.clear();
    titleView_.clear();
    back_.clear();

    NavigationItem* top = topItem();
    titleLabel_->setText(top ? top->title() : QString());
    if (top && top->titleView()) {
        titleView_ = top->titleView();
        addSubview(titleView_);
        titleLabel_->setHidden(true);
    } else {
        titleLabel_->setHidden(false);
    }
    if (top) {
        left_ = makeItemView(top->leftBarButtonItem());
        right_ = makeItemView(top->rightBarButtonItem());
        // A left item's view takes the place of the back button, which also needs an item below
        // and a top item that does not hide it.
        if (!left_ && backItem() && !top->hidesBackButton()) {
            back_ = new BackButtonView(backButtonTitle(), tint_);
            QPointer<NavigationBar> self = this;
            back_->addTarget(Action(this, QStringLiteral("back"), [self](QObject*, const Event*) {
                                 if (self && self->backHandler_ && self->backContext_)
                                     self->backHandler_();
                             }),
                             Control::TouchUpInside);
            addSubview(back_);
        }
    }
    for (const auto& v : old) {
        if (!v || v == left_ || v == right_ || v == titleView_)
            continue;
        if (qobject_cast<BarButtonView*>(v.data()) || qobject_cast<BackButtonView*>(v.data())) {
            // deleteLater() acts only once control is back in the event loop, so the old button is
            // hidden now or it would still be drawn beside its replacement.
            v->setHidden(true);
            v->deleteLater();
        } else if (v->superview() == this) {
            // A custom view no longer in use is only taken out, and only if nothing else has
            // reparented it meanwhile.
            v->removeFromSuperview();
        }
    }
    layoutSubviews();
    update();
}

void NavigationBar::layoutSubviews()
{
    const Rect b = bounds();
    const qreal h = BarButtonView::kHeight;
    const qreal y = (b.height() - h) / 2;
    qreal leftEdge = 5;
    qreal rightEdge = b.width() - 5;
    // Puts a view against one side and moves that edge inward by its width plus 5: a left view 60
    // wide goes to x 5 and leaves leftEdge at 70.
    auto place = [&](View* v, bool leftSide) {
        const Size s = BarButtonView::sizeInBar(v);
        const qreal vy = (b.height() - s.height()) / 2;
        if (leftSide) {
            v->setFrame(Rect(leftEdge, vy, s.width(), s.height()));
            leftEdge += s.width() + 5;
        } else {
            v->setFrame(Rect(rightEdge - s.width(), vy, s.width(), s.height()));
            rightEdge -= s.width() + 5;
        }
    };
    if (back_) {
        back_->setFrame(Rect(leftEdge, y, back_->preferredWidth(), h));
        leftEdge += back_->frame().width() + 5;
    } else if (left_) {
        place(left_, true);
    }
    if (right_)
        place(right_, false);
    // The title is centred in the bar when it fits between the items, else between them.
    const qreal room = std::max<qreal>(0, rightEdge - leftEdge);
    // In a bar 320 wide with leftEdge 70 and rightEdge 315, room is 245. A title view 200 wide
    // would be centred at x 60, over the left item, so the clamp moves it to 70.
    if (titleView_) {
        const Size s = titleView_->frame().size();
        const qreal w = std::min(s.width(), room);
        qreal x = (b.width() - w) / 2;
        // The inner max keeps the upper bound from falling below the lower one when the side views
        // leave no room; std::clamp requires that order.
        x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - w));
        titleView_->setFrame(Rect(x, (b.height() - s.height()) / 2, w, s.height()));
    }
    // Capped at the free room, so that a long title stays clear of the buttons. The label is
    // placed even while a title view hides it.
    const qreal natural = std::min(titleLabel_->font().widthOfText(titleLabel_->text()) + 4, room);
    qreal x = (b.width() - natural) / 2;
    x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - natural));
    titleLabel_->setFrame(Rect(x, 0, natural, b.height()));
}

void NavigationBar::drawRect(QPainter& p, const Rect&)
{
    // Both black styles pass the same flag; BlackTranslucent differs only through isTranslucent().
    BarLook::fillBar(p, bounds(), tint_, style_ != Style::Default, isTranslucent(), BarLook::ContentEdge::Bottom);
}

/*
 * Implements a view as a QWidget that works in points and converts to pixels when it places or
 * paints itself. Frame, alpha and background each keep a value that was set and a value that is
 * shown; an animation track moves the shown one, which placement and painting read. Layout is
 * marked, counted across all views, and run from a posted event or at once by layoutIfNeeded().
 * Mouse events go to the shared touch tracker, and the phases it sends back climb the superviews
 * until a controller or an override takes them.
 */
#include "View.h"

#include "Animation.h"
#include "Screen.h"
#include "TouchTracker.h"
#include "ViewController.h"
#include "Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Keys that tell apart the animation tracks of one view.
enum Property { PropFrame = 1, PropAlpha, PropBackground };

// The number of views in the process with needsLayout_ set. Code that changes that flag must
// change this count too, or layoutIfNeeded() would skip work that is due.
int& pendingLayouts()
{
    static int n = 0;
    return n;
}

// Non-finite values and negative sizes become 0, so (NaN, 5, -10, 20) is stored as (0, 5, 0, 20).
Rect sanitized(const Rect& r)
{
    auto ok = [](qreal v) { return std::isfinite(v) ? v : 0.0; };
    return Rect(ok(r.x()), ok(r.y()), std::max<qreal>(0, ok(r.width())), std::max<qreal>(0, ok(r.height())));
}

// What assistive technology reads from a view: its label, hint, value and traits.
class ViewAccessible : public QAccessibleWidget {
public:
    // The role is chosen once, from the traits at this moment, while texts and state are read
    // afresh at each query.
    explicit ViewAccessible(View* view) : QAccessibleWidget(view, roleFor(view)) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* v = static_cast<const View*>(widget());
        switch (t) {
        case QAccessible::Name:
            return v->accessibilityLabel();
        case QAccessible::Description:
            return v->accessibilityHint();
        case QAccessible::Value:
            return v->accessibilityValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        // Traits only add to the widget's own state; they do not clear a flag that Qt has set.
        QAccessible::State s = QAccessibleWidget::state();
        const auto* v = static_cast<const View*>(widget());
        if (v->accessibilityTraits() & View::TraitSelected)
            s.selected = true;
        if (v->accessibilityTraits() & View::TraitNotEnabled)
            s.disabled = true;
        return s;
    }

private:
    // The first match wins, so a view with both the button and the image trait is reported as a
    // button.
    static QAccessible::Role roleFor(const View* v)
    {
        const quint32 t = v->accessibilityTraits();
        if (t & View::TraitButton)
            return QAccessible::Button;
        if (t & View::TraitAdjustable)
            return QAccessible::Slider;
        if (t & View::TraitImage)
            return QAccessible::Graphic;
        if (t & View::TraitStaticText)
            return QAccessible::StaticText;
        if (t & View::TraitLink)
            return QAccessible::Link;
        return QAccessible::Client;
    }
};

// Null for other objects lets Qt go on to its other factories.
QAccessibleInterface* viewAccessibleFactory(const QString&, QObject* object)
{
    if (auto* v = qobject_cast<View*>(object))
        return new ViewAccessible(v);
    return nullptr;
}

// Every View constructor comes through here, so the flag keeps the factory from being registered
// again.
void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(viewAccessibleFactory);
}
}

View::View(const Rect& frame) : QWidget(nullptr)
{
    installAccessibility();
    // paintEvent() draws the background itself, so Qt need not fill one in first.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    frame_ = shownFrame_ = sanitized(frame);
    // Only the size is applied; the position has no meaning until addSubview() gives the view a
    // superview and calls applyGeometry().
    QWidget::resize(Screen::toPixels(Rect(Point(), frame_.size())).size());
}

View::~View()
{
    // A view destroyed with layout pending gives back its count, or the total could not return to
    // 0.
    if (needsLayout_)
        --pendingLayouts();
    if (Window* w = window(); w && w->firstResponder() == this)
        w->clearFirstResponder();
}

// ---- geometry -------------------------------------------------------------

void View::setFrame(const Rect& frame) { setFrameInternal(frame); }

// setFrame(), setBounds() and setCenter() all end here. frame_ takes the target at once, while
// shownFrame_ either jumps there or is led there by an animation track.
void View::setFrameInternal(const Rect& f)
{
    const Rect frame = sanitized(f);
    const Rect old = frame_;
    frame_ = frame;
    // Starting from the shown frame and not from the stored one lets a new animation take over
    // midway without a jump.
    const Rect from = shownFrame_;
    const bool animated = from != frame && Animation::addTrack(this, PropFrame, [this, from, frame](double t) {
        shownFrame_ = Geometry::lerp(from, frame, t);
        applyGeometry();
    });
    if (!animated) {
        // A track still running from an earlier change would go on overwriting shownFrame_, so it
        // is cancelled first.
        Animation::cancelTrack(this, PropFrame);
        shownFrame_ = frame;
        applyGeometry();
    }
    // Subviews follow the target size, so they are resized once per change and not at each
    // animation step. A mere move needs no layout.
    if (old.size() != frame.size()) {
        if (autoresizesSubviews_)
            resizeSubviews(old.size());
        setNeedsLayout();
        if (contentMode_ == ContentMode::Redraw)
            update();
    }
}

// Takes the size from bounds and keeps the centre in place: a frame of (10, 10, 20, 20) given a
// size of 40 by 40 becomes (0, 0, 40, 40).
void View::setBounds(const Rect& bounds)
{
    const Point c = frame_.center();
    Rect f(Point(), bounds.size());
    f.moveCenter(c);
    setFrameInternal(f);
}

void View::setCenter(const Point& center)
{
    Rect f = frame_;
    f.moveCenter(center);
    setFrameInternal(f);
}

bool View::isFrameAnimating() const { return Animation::hasTrack(const_cast<View*>(this), PropFrame); }

// Places the widget by the shown frame, shifted by the superview's bounds origin and overhang. The
// view's own overhang then enlarges the widget outwards: with a frame at x 10 and a left overhang
// of 5, in a superview with neither offset, the widget starts at x 5.
void View::applyGeometry()
{
    Rect r = shownFrame_;
    if (const View* s = superview()) {
        r.translate(-s->boundsOrigin());
        r.translate(s->overhang_.left(), s->overhang_.top());
    } else if (isWindow()) {
        // A top-level view takes only its size from the frame; its place on the screen is left
        // alone.
        QWidget::resize(Screen::toPixels(Rect(Point(), r.marginsAdded(overhang_).size())).size());
        return;
    }
    r = r.marginsAdded(overhang_);
    const QRect px = Screen::toPixels(r);
    // Animation steps that round to the same pixels leave the widget untouched.
    if (px != geometry())
        QWidget::setGeometry(px);
}

// For changes to this view's bounds origin or overhang, which shift the subviews' widgets although
// their frames stay the same.
void View::applySubviewGeometry()
{
    for (View* v : subviews())
        v->applyGeometry();
}

void View::setOverhang(const QMarginsF& overhang)
{
    if (overhang_ == overhang)
        return;
    // The frame stays as it is, but the widget grows around it and the subviews' offsets inside
    // the widget change, so both are placed again.
    overhang_ = overhang;
    applyGeometry();
    applySubviewGeometry();
    update();
}

// Needs frame_ to hold the new size already, as the change is measured against it.
void View::resizeSubviews(const Size& oldSize)
{
    const qreal dw = frame_.width() - oldSize.width();
    const qreal dh = frame_.height() - oldSize.height();
    if (dw == 0 && dh == 0)
        return;
    for (View* v : subviews()) {
        const int m = v->autoresizing_;
        if (m == AutoresizingNone)
            continue;
        Rect f = v->frame_;
        // The change is shared among the flexible parts along each axis.
        auto share = [](qreal delta, bool a, bool b, bool c, qreal& first, qreal& size) {
            const int parts = int(a) + int(b) + int(c);
            if (parts == 0)
                return;
            // Growing by 30 with all three parts flexible adds 10 to the left margin and 10 to the
            // width; the remaining 10 falls to the right margin without being stored.
            const qreal each = delta / parts;
            if (a)
                first += each;
            if (b)
                size += each;
        };
        qreal x = f.x(), w = f.width(), y = f.y(), h = f.height();
        share(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, x, w);
        share(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, y, h);
        // Going through setFrame() carries a change of size on to the subview's own subviews.
        v->setFrame(Rect(x, y, std::max<qreal>(0, w), std::max<qreal>(0, h)));
    }
}

// Searches depth first, starting with this view, so a parent is found before its children. Among
// siblings the rearmost branch is searched first.
View* View::viewWithTag(int tag) const
{
    if (tag_ == tag)
        return const_cast<View*>(this);
    for (View* v : subviews()) {
        if (View* hit = v->viewWithTag(tag))
            return hit;
    }
    return nullptr;
}

// ---- hierarchy ------------------------------------------------------------

ViewController* View::viewController() const { return controller_.data(); }

// Null for a top-level view, and also when the parent is a plain widget and not a View.
View* View::superview() const { return qobject_cast<View*>(parentWidget()); }

// Qt reorders children() on raise() and lower(), so the list runs from back to front. It is a
// copy, so callers may restack views while looping over it.
QList<View*> View::subviews() const
{
    QList<View*> out;
    for (QObject* o : children()) {
        if (auto* v = qobject_cast<View*>(o))
            out.append(v);
    }
    return out;
}

void View::addSubview(View* view)
{
    // Adding an ancestor would close a loop in the hierarchy, so it is refused along with null and
    // the view itself.
    if (!view || view == this || isDescendantOfView(view))
        return;
    // A view that is already here only comes to the front, with no hooks called and no new layout.
    if (view->parentWidget() == this) {
        view->raise();
        return;
    }
    // The "will" hooks run while the old parent is still in place, the "did" hooks once the new
    // one is set.
    View* old = view->superview();
    if (old)
        old->willRemoveSubview(view);
    view->willMoveToSuperview(this);
    view->setParent(this);
    view->applyGeometry();
    // setParent() hides the widget, so it must be shown again unless hidden_ asks otherwise.
    if (!view->hidden_)
        view->QWidget::show();
    view->raise();
    view->setNeedsLayout();  // a view lays itself out when it joins a hierarchy
    view->didMoveToSuperview();
    // A faded view that was a leaf fades its new subviews too.
    if (shownAlpha_ < 0.999 && !opacityEffect_)
        applyAlpha();
    didAddSubview(view);
}

// addSubview() first puts the view on top, then it is stacked under the one at index. Inserting C
// at 0 into [A, B] gives [A, B, C] and then [C, A, B]. A negative index counts as 0, and one past
// the end leaves the view on top.
void View::insertSubview(View* view, int index)
{
    if (!view)
        return;
    addSubview(view);
    const QList<View*> subs = subviews();
    if (index < 0)
        index = 0;
    if (index >= subs.size() - 1)
        return;
    View* target = subs.at(index);
    if (target != view)
        view->stackUnder(target);
}

void View::insertSubviewBelowSubview(View* view, View* sibling)
{
    if (!view)
        return;
    addSubview(view);
    if (sibling && sibling->parentWidget() == this && sibling != view)
        view->stackUnder(sibling);
}

void View::insertSubviewAboveSubview(View* view, View* sibling)
{
    if (!view)
        return;
    addSubview(view);
    if (!sibling || sibling->parentWidget() != this || sibling == view)
        return;
    // With [A, B, C] and C going above A, the first other view after A is B, so C is stacked under
    // B and the order becomes [A, C, B].
    const QList<View*> subs = subviews();
    const int i = int(subs.indexOf(sibling));
    // Above the sibling is below whatever came after it.
    for (int k = i + 1; k < subs.size(); ++k) {
        if (subs[k] != view) {
            view->stackUnder(subs[k]);
            return;
        }
    }
    // No other view lies above the sibling, so the top is the right place.
    view->raise();
}

void View::removeFromSuperview()
{
    View* s = superview();
    if (!s)
        return;
    // This must happen while the view is still attached, as window() no longer finds the window
    // once the parent is gone.
    if (Window* w = window(); w && w->firstResponder() && (w->firstResponder() == this || w->firstResponder()->isDescendantOfView(this)))
        w->firstResponder()->resignFirstResponder();
    s->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // Hiding the widget directly leaves hidden_ as the caller set it, so a later addSubview() can
    // show the view again.
    QWidget::hide();
    // Without a parent the view is no longer deleted along with its old superview; whoever removed
    // it has to see to its lifetime.
    setParent(nullptr);
    didMoveToSuperview();
}

void View::bringSubviewToFront(View* view)
{
    if (view && view->parentWidget() == this)
        view->raise();
}

void View::sendSubviewToBack(View* view)
{
    if (view && view->parentWidget() == this)
        view->lower();
}

void View::exchangeSubviewAtIndex(int index1, int index2)
{
    QList<View*> subs = subviews();
    if (index1 < 0 || index2 < 0 || index1 >= subs.size() || index2 >= subs.size() || index1 == index2)
        return;
    // Raising all subviews in the wanted order rebuilds the whole stack, with the last one ending
    // on top.
    subs.swapItemsAt(index1, index2);
    for (View* v : subs)
        v->raise();
}

// A view counts as its own descendant, and null gives false.
bool View::isDescendantOfView(const View* view) const
{
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w == view)
            return true;
    }
    return false;
}

// The search includes this view, so a window finds itself; the result is null outside a window.
Window* View::window() const
{
    for (QWidget* w = const_cast<View*>(this); w; w = w->parentWidget()) {
        if (auto* win = qobject_cast<Window*>(w))
            return win;
    }
    return nullptr;
}

// Empty hooks, called by addSubview() and removeFromSuperview() around the change of parent.
void View::didAddSubview(View*) {}
void View::willRemoveSubview(View*) {}
void View::willMoveToSuperview(View*) {}
void View::didMoveToSuperview() {}

// ---- look -----------------------------------------------------------------

void View::setHidden(bool hidden)
{
    hidden_ = hidden;
    // A view outside any superview is shown only by its window.
    if (parentWidget())
        QWidget::setVisible(!hidden);
    else if (hidden)
        QWidget::setVisible(false);
}

void View::setAlpha(qreal alpha)
{
    // 1.5 becomes 1 and -2 becomes 0, while NaN or infinity gives full opacity.
    alpha = std::isfinite(alpha) ? std::clamp<qreal>(alpha, 0, 1) : 1.0;
    alpha_ = alpha;
    const qreal from = shownAlpha_;
    // This follows the target alpha, so a view fading to 0 stops taking clicks as soon as the fade
    // begins.
    updateMouseTransparency();
    const bool animated = from != alpha && Animation::addTrack(this, PropAlpha, [this, from, alpha](double t) {
        shownAlpha_ = from + (alpha - from) * t;
        applyAlpha();
    });
    if (!animated) {
        Animation::cancelTrack(this, PropAlpha);
        shownAlpha_ = alpha;
        applyAlpha();
    }
}

void View::applyAlpha()
{
    // A view with subviews fades as a whole through an effect; a leaf view
    // fades by its painter, which costs nothing extra.
    const bool needsEffect = shownAlpha_ < 0.999 && !subviews().isEmpty();
    if (needsEffect) {
        if (!opacityEffect_) {
            opacityEffect_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(opacityEffect_);  // the widget owns it
        }
        opacityEffect_->setOpacity(shownAlpha_);
    } else if (opacityEffect_) {
        setGraphicsEffect(nullptr);  // deletes it
        opacityEffect_ = nullptr;
    }
    update();
}

void View::setBackgroundColor(const QColor& color)
{
    background_ = color;
    // An invalid colour means no background and is blended as transparent black, so fades to and
    // from it work.
    const QColor from = shownBackground_.isValid() ? shownBackground_ : QColor(0, 0, 0, 0);
    const QColor to = color.isValid() ? color : QColor(0, 0, 0, 0);
    const bool animated = from != to && Animation::addTrack(this, PropBackground, [this, from, to](double t) {
        shownBackground_ = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
        update();
    });
    if (!animated) {
        // Kept as given, so an invalid colour stays invalid and paintEvent() draws no background.
        shownBackground_ = color;
        update();
    }
}

void View::setOpaque(bool opaque) { opaque_ = opaque; }

void View::setBorderWidth(qreal width)
{
    // A negative width counts as 0, which paintEvent() takes as no border.
    borderWidth_ = std::max<qreal>(0, width);
    update();
}

void View::setBorderColor(const QColor& color)
{
    borderColor_ = color;
    update();
}

void View::setCornerRadius(qreal radius)
{
    cornerRadius_ = std::max<qreal>(0, radius);
    update();
}

void View::setContentMode(ContentMode mode)
{
    contentMode_ = mode;
    update();
}

// ---- drawing and layout ---------------------------------------------------

void View::setNeedsDisplay() { update(); }

void View::setNeedsDisplayInRect(const Rect& rect)
{
    // Moves the rectangle from bounds to widget coordinates. The extra pixel on each side covers
    // edges that fall between pixels.
    const Rect r = rect.translated(-boundsOrigin()).translated(overhang_.left(), overhang_.top());
    update(Screen::toPixels(r).adjusted(-1, -1, 1, 1));
}

void View::setNeedsLayout()
{
    // Repeated requests collapse into one: while the flag is set, nothing is counted or posted
    // again.
    if (needsLayout_)
        return;
    needsLayout_ = true;
    ++pendingLayouts();
    // Layout then runs from the event loop. If layoutIfNeeded() gets there first, event() finds
    // the flag clear and does no second layout.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void View::layoutIfNeeded()
{
    // With nothing pending in the whole process, the walk through the tree can be skipped.
    if (pendingLayouts() == 0)
        return;
    if (needsLayout_) {
        // Cleared before layoutSubviews(), so a request made during layout counts as new and is
        // not lost.
        needsLayout_ = false;
        --pendingLayouts();
        layoutSubviews();
    }
    // Subviews come after their parent, since its layout may resize them and so mark them for
    // layout.
    for (View* v : subviews())
        v->layoutIfNeeded();
}

int View::pendingLayoutCount() { return pendingLayouts(); }

// Answers with the current size whatever is offered, so by default sizeToFit() leaves the size
// alone.
Size View::sizeThatFits(const Size&) const { return frame_.size(); }

void View::sizeToFit()
{
    const Size s = sizeThatFits(frame_.size());
    setFrame(Rect(frame_.topLeft(), s));
}

void View::drawRect(QPainter&, const Rect&) {}

bool View::event(QEvent* e)
{
    // The event is swallowed even when no layout is pending, so QWidget does not get to handle it.
    if (e->type() == QEvent::LayoutRequest) {
        if (needsLayout_) {
            needsLayout_ = false;
            --pendingLayouts();
            layoutSubviews();
        }
        return true;
    }
    return QWidget::event(e);
}

void View::paintEvent(QPaintEvent* e)
{
    // An opacity effect already applies shownAlpha_ to the whole widget. Using the painter's
    // opacity as well would fade twice, showing 0.5 as 0.25.
    const bool leafFade = shownAlpha_ < 0.999 && !opacityEffect_;
    if (shownAlpha_ <= 0.001)
        return;
    QPainter p(this);
    if (leafFade)
        p.setOpacity(shownAlpha_);
    // After these steps drawing is in points of the bounds: the overhang moves in to the frame's
    // corner, and the bounds origin lands on that corner.
    const qreal s = Screen::scale();
    p.scale(s, s);
    p.translate(overhang_.left(), overhang_.top());
    p.translate(-boundsOrigin());
    const Rect b = bounds();
    const bool hasBackground = shownBackground_.isValid() && shownBackground_.alpha() > 0;
    if (hasBackground || borderWidth_ > 0) {
        p.setRenderHint(QPainter::Antialiasing, cornerRadius_ > 0);
        const qreal inset = borderWidth_ / 2;
        const Rect r = b.adjusted(inset, inset, -inset, -inset);
        if (cornerRadius_ > 0) {
            QPainterPath path;
            path.addRoundedRect(r, cornerRadius_, cornerRadius_);
            if (hasBackground)
                p.fillPath(path, shownBackground_);
            if (borderWidth_ > 0)
                p.strokePath(path, QPen(borderColor_, borderWidth_));
        } else {
            if (hasBackground)
                p.fillRect(b, shownBackground_);
            if (borderWidth_ > 0) {
                p.setPen(QPen(borderColor_, borderWidth_));
                p.setBrush(Qt::NoBrush);
                p.drawRect(r);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    const QRectF dirty = QRectF(e->rect()).translated(0, 0);
    // Undoes the painter's transform for the dirty area: at scale 2, without overhang and with
    // bounds starting at x 30, pixel 100 becomes 100 / 2 + 30 = 80.
    Rect dirtyPoints(dirty.x() / s - overhang_.left() + b.x(), dirty.y() / s - overhang_.top() + b.y(), dirty.width() / s, dirty.height() / s);
    drawRect(p, dirtyPoints);
}

// ---- interaction ----------------------------------------------------------

void View::setUserInteractionEnabled(bool enabled)
{
    userInteraction_ = enabled;
    updateMouseTransparency();
}

void View::updateMouseTransparency()
{
    // The same conditions as in hitTest(), since Qt picks the widget for real mouse events by this
    // attribute. It covers the subviews as well, and clicks go to what lies behind.
    setAttribute(Qt::WA_TransparentForMouseEvents, !userInteraction_ || alpha_ < 0.01);
}

bool View::pointInside(const Point& point, const Event*) const { return bounds().contains(point); }

// Finds the deepest view at the point, trying subviews from front to back. A view that rejects the
// point also rejects it for its subviews, even where they reach outside its bounds.
View* View::hitTest(const Point& point, const Event* event)
{
    if (hidden_ || !userInteraction_ || alpha_ < 0.01)
        return nullptr;
    if (!pointInside(point, event))
        return nullptr;
    const QList<View*> subs = subviews();
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        View* v = *it;
        const Point inner = convertPointToView(point, v);
        if (View* hit = v->hitTest(inner, event))
            return hit;
    }
    return this;
}

// The reverse of globalPixelsFromPoint(). At scale 2, local pixel 50 with an overhang of 5 and a
// bounds origin of 10 gives 25 - 5 + 10 = 30.
Point View::pointFromGlobalPixels(const QPointF& global) const
{
    const QPointF local = mapFromGlobal(global);
    return Screen::toPoints(local) - Point(overhang_.left(), overhang_.top()) + boundsOrigin();
}

QPointF View::globalPixelsFromPoint(const Point& point) const
{
    const Point local = point - boundsOrigin() + Point(overhang_.left(), overhang_.top());
    return mapToGlobal(QPointF(local * Screen::scale()));
}

Point View::convertPointToView(const Point& point, const View* view) const
{
    if (view == this)
        return point;
    // Null stands for the window. Outside a window there is nothing to convert to, and the point
    // comes back unchanged.
    const View* target = view ? view : window();
    if (!target)
        return point;
    // Within one tree the shown frames are used, so a point is where it is drawn.
    return target->pointFromGlobalPixels(globalPixelsFromPoint(point));
}

Point View::convertPointFromView(const Point& point, const View* view) const
{
    const View* source = view ? view : window();
    if (!source)
        return point;
    return source->convertPointToView(point, this);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    // Two opposite corners are enough, because child widgets are shifted against each other but
    // not rotated.
    const Point a = convertPointToView(rect.topLeft(), view);
    const Point b = convertPointToView(rect.bottomRight(), view);
    return Rect(a, b).normalized();
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    const Point a = convertPointFromView(rect.topLeft(), view);
    const Point b = convertPointFromView(rect.bottomRight(), view);
    return Rect(a, b).normalized();
}

View* View::nextResponderView() const { return superview(); }

// The view that a controller manages hands the touch to it and stops; other views pass it to their
// superview until none is left. The other three phases take the same path.
void View::touchesBegan(const TouchSet& touches, const Event& event)
{
    if (controller_ && controller_->view() == this) {
        controller_->touchesBegan(touches, event);
        return;
    }
    if (View* next = nextResponderView())
        next->touchesBegan(touches, event);
}

void View::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (controller_ && controller_->view() == this) {
        controller_->touchesMoved(touches, event);
        return;
    }
    if (View* next = nextResponderView())
        next->touchesMoved(touches, event);
}

void View::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (controller_ && controller_->view() == this) {
        controller_->touchesEnded(touches, event);
        return;
    }
    if (View* next = nextResponderView())
        next->touchesEnded(touches, event);
}

void View::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (controller_ && controller_->view() == this) {
        controller_->touchesCancelled(touches, event);
        return;
    }
    if (View* next = nextResponderView())
        next->touchesCancelled(touches, event);
}

void View::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        // Ignoring the event lets Qt offer it to the parent widget.
        e->ignore();
        return;
    }
    // Were the press to travel on to a parent view, that view would call press() too and cancel
    // the touch just begun.
    e->accept();
    TouchTracker::shared().press(this, e->globalPosition());
}

void View::mouseMoveEvent(QMouseEvent* e)
{
    e->accept();
    if (e->buttons() & Qt::LeftButton)
        TouchTracker::shared().move(e->globalPosition());
}

void View::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    TouchTracker::shared().release(e->globalPosition());
}

// ---- first responder ------------------------------------------------------

bool View::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    Window* w = window();
    if (!w)
        return false;
    View* current = w->firstResponder();
    if (current == this)
        return true;
    // The present holder may refuse to give up its role, and then nothing changes.
    if (current && !current->resignFirstResponder())
        return false;
    w->setFirstResponder(this);
    return true;
}

// Agrees even when this view is not the first responder, so it can be called without checking
// first.
bool View::resignFirstResponder()
{
    Window* w = window();
    if (w && w->firstResponder() == this)
        w->clearFirstResponder();
    return true;
}

bool View::isFirstResponder() const
{
    const Window* w = window();
    return w && w->firstResponder() == this;
}

// True means that nothing in this view's tree is left as first responder. With force, a holder
// that refuses is cleared all the same.
bool View::endEditing(bool force)
{
    Window* w = window();
    if (!w || !w->firstResponder())
        return true;
    View* fr = w->firstResponder();
    if (fr != this && !fr->isDescendantOfView(this))
        return true;
    if (fr->resignFirstResponder())
        return true;
    if (force) {
        w->clearFirstResponder();
        return true;
    }
    return false;
}

// ---- accessibility --------------------------------------------------------

void View::setAccessibilityLabel(const QString& label)
{
    // Stored twice: ViewAccessible reads the member, while Qt's own setter also announces the
    // change.
    accessibilityLabel_ = label;
    setAccessibleName(label);
}

void View::setAccessibilityHint(const QString& hint)
{
    accessibilityHint_ = hint;
    setAccessibleDescription(hint);
}

void View::setAccessibilityValue(const QString& value)
{
    accessibilityValue_ = value;
    // QWidget has no setter for an accessible value, so the change is announced by hand, and only
    // while assistive technology is active.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent ev(this, value);
        QAccessible::updateAccessibility(&ev);
    }
}

void View::postAccessibilityLayoutChanged()
{
    if (!QAccessible::isActive())
        return;
    // The event names the key window, so the change is reported for the window as a whole; without
    // a key window nothing is sent.
    if (Window* w = Window::keyWindow()) {
        QAccessibleEvent ev(w, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&ev);
    }
}

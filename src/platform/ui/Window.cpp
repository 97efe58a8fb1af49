/*
 * Keeps the screens, the input view and the overlays in one window whose logical size depends on
 * the orientation. logicalSize() and applicationFrame() are worked out from orientation_ on each
 * call, so rotate() has to change that field before it resizes anything. A subview added later
 * triggers raiseOverlays(), which restores the stacking: screens lowest, then the input view, then
 * the overlays. The controllers and views are held by guarded pointers, so one destroyed elsewhere
 * reads as null and is skipped.
 */
#include "Window.h"

#include "Animation.h"
#include "Screen.h"
#include "TouchTracker.h"
#include "ViewController.h"

#include <QAction>
#include <QEvent>
#include <QPainter>

namespace {
QPointer<Window>& keyWindowRef()
{
    static QPointer<Window> w;
    return w;
}
}

Window::Window() : View(Screen::bounds())
{
    setWindowTitle(QStringLiteral("Kalvex VYX"));
    setBackgroundColor(QColor(0, 0, 0));
    applySize();

    auto* left = new QAction(this);
    left->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    connect(left, &QAction::triggered, this, [this] {
        // From either portrait this turns to landscape left, from either landscape back to
        // Portrait. The keys therefore never reach PortraitUpsideDown.
        rotate(isPortrait(orientation_) ? Orientation::LandscapeLeft : Orientation::Portrait);
    });
    addAction(left);
    auto* right = new QAction(this);
    right->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    connect(right, &QAction::triggered, this, [this] {
        rotate(isPortrait(orientation_) ? Orientation::LandscapeRight : Orientation::Portrait);
    });
    addAction(right);
}

Window::~Window()
{
    // Its children go after this part of it: none may still find it as the key window.
    if (keyWindowRef() == this)
        keyWindowRef() = nullptr;
    if (TouchTracker::shared().isTracking())
        TouchTracker::shared().cancel();
}

Window* Window::keyWindow() { return keyWindowRef().data(); }

ViewController* Window::rootViewController() const { return root_.data(); }

void Window::makeKeyWindow() { keyWindowRef() = this; }

void Window::makeKeyAndVisible()
{
    makeKeyWindow();
    // Read before show(), so a second call on a visible window tells the root nothing. Layout runs
    // before endAppearance(), so the root hears the end with its views laid out.
    const bool wasVisible = isVisible();
    if (!wasVisible && root_)
        root_->beginAppearance(true, false);
    QWidget::show();
    layoutIfNeeded();
    if (!wasVisible && root_)
        root_->endAppearance();
}

void Window::setRootViewController(ViewController* controller)
{
    if (root_ == controller)
        return;
    const bool shown = isVisible();
    if (root_) {
        if (shown)
            root_->beginAppearance(false, false);
        if (root_->isViewLoaded())
            root_->view()->removeFromSuperview();
        if (shown)
            root_->endAppearance();
        root_->window_.clear();
    }
    root_ = controller;
    if (!controller)
        return;
    // Only a controller without a parent becomes the window's child and is destroyed with it; one
    // with an owner stays with that owner.
    if (!controller->parent())
        controller->setParent(this);
    controller->window_ = this;
    View* v = controller->view();
    v->setFrame(applicationFrame());
    if (shown)
        controller->beginAppearance(true, false);
    // Index 0 puts the screen below what the window already holds.
    insertSubview(v, 0);
    raiseOverlays();
    if (shown)
        controller->endAppearance();
}

Size Window::logicalSize() const
{
    const Rect b = Screen::bounds();
    // A 320 by 480 screen gives 480 by 320 in either landscape.
    return isPortrait(orientation_) ? b.size() : Size(b.height(), b.width());
}

Rect Window::applicationFrame() const
{
    const Size s = logicalSize();
    return Rect(0, Screen::statusBarHeight(), s.width(), s.height() - Screen::statusBarHeight());
}

void Window::applySize()
{
    const Size s = logicalSize();
    setFrame(Rect(Point(), s));
    setFixedSize(Screen::toPixels(Rect(Point(), s)).size());
}

ViewController* Window::topScreen() const
{
    ViewController* top = root_.data();
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool Window::rotate(Orientation orientation)
{
    if (orientation == orientation_)
        return true;
    ViewController* top = topScreen();
    if (top && !top->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    const Orientation old = orientation_;
    // The chain from root to top is copied as guarded pointers, because a controller told of the
    // turn may dismiss or destroy another while the loops run.
    QList<QPointer<ViewController>> screens;
    for (ViewController* vc = root_.data(); vc; vc = vc->presentedViewController())
        screens.append(vc);
    for (const auto& vc : screens) {
        if (vc)
            vc->willRotateToInterfaceOrientation(orientation, kRotationDuration);
    }
    // Comes before applySize() and applicationFrame(), which both depend on it.
    orientation_ = orientation;
    applySize();
    Animation::animate(kRotationDuration, [&] {
        for (const auto& vc : screens) {
            if (!vc)
                continue;
            vc->view()->setFrame(applicationFrame());
            vc->willAnimateRotationToInterfaceOrientation(orientation, kRotationDuration);
        }
    });
    for (const auto& o : overlays_) {
        if (o)
            o->setFrame(bounds());
    }
    for (const auto& vc : screens) {
        if (vc)
            vc->didRotateFromInterfaceOrientation(old);
    }
    return true;
}

void Window::addOverlay(View* overlay)
{
    if (!overlay)
        return;
    overlays_.removeIf([](const QPointer<View>& v) { return !v; });
    if (!overlays_.contains(overlay))
        overlays_.append(overlay);
    // The overlay is in the list by now, so didAddSubview() recognises it and leaves the stacking
    // alone.
    addSubview(overlay);
}

void Window::didAddSubview(View* subview)
{
    View::didAddSubview(subview);
    if (!overlays_.contains(subview))
        raiseOverlays();
}

void Window::raiseOverlays()
{
    if (inputView_)
        inputView_->raise();
    // Raised in list order, so the last in the list ends on top; one taken out of the window stays
    // listed but is passed over.
    for (const auto& o : overlays_) {
        if (o && o->superview() == this)
            o->raise();
    }
}

void Window::presentInputView(View* view, bool animated)
{
    if (!view)
        return;
    if (inputView_ && inputView_ != view)
        dismissInputView(inputView_, false);
    inputView_ = view;
    const Size s = logicalSize();
    const qreal h = view->frame().height() > 0 ? view->frame().height() : 216;
    // Starts just below the window and slides up by its height: at 320 by 480 with the default
    // 216, y goes from 480 to 264.
    view->setFrame(Rect(0, s.height(), s.width(), h));
    addSubview(view);
    raiseOverlays();
    Animation::Options o;
    o.duration = animated ? 0.3 : 0;
    Animation::animate(o, [&] { view->setFrame(Rect(0, s.height() - h, s.width(), h)); });
}

void Window::dismissInputView(View* view, bool animated)
{
    if (!view || view != inputView_)
        return;
    // Cleared before the slide, so inputView() reads none at once and another view can be
    // presented meanwhile.
    inputView_.clear();
    const Size s = logicalSize();
    // The view may be destroyed before the animation's end is reported, so the completion holds a
    // guarded pointer.
    QPointer<View> v = view;
    Animation::Options o;
    o.duration = animated ? 0.3 : 0;
    Animation::animate(o, [&] { view->setFrame(Rect(0, s.height(), s.width(), view->frame().height())); },
                       [v](bool) {
                           if (v && v->superview())
                               v->removeFromSuperview();
                       });
}

bool Window::event(QEvent* e)
{
    // Layout runs before each paint pass, as it does on the device.
    if (e->type() == QEvent::UpdateRequest)
        layoutIfNeeded();
    if (e->type() == QEvent::WindowDeactivate && TouchTracker::shared().isTracking())
        TouchTracker::shared().cancel();
    return View::event(e);
}

void Window::drawRect(QPainter& p, const Rect&)
{
    // The status bar: a plain strip, nothing in it.
    p.fillRect(Rect(0, 0, logicalSize().width(), Screen::statusBarHeight()), QColor(20, 20, 20));
}

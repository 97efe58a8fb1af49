/*
 * Keeps a stack of screens and shows the last one together with a navigation bar and a toolbar.
 * Pushing, popping and setting the stack lead to changeStack(), which compares the old and new
 * stacks, moves the parent links, updates the bars and starts the slide; finishTransition() then
 * completes the appearance calls and releases the removed screens. While another controller
 * borrows the stack (lentTo_), those calls are passed on to it. The views are made in loadView(),
 * so the stack can be changed before they exist.
 */
#include "NavigationController.h"

#include "Animation.h"
#include "Log.h"
#include "NavigationBar.h"
#include "NavigationItem.h"
#include "Screen.h"
#include "TabBarController.h"
#include "Toolbar.h"
#include "View.h"

namespace {
// The content area: every screen view in it fills it, except while it slides.
class ContentView : public View {
public:
    // Tells whether a slide is running; loadView() ties it to transition_.
    std::function<bool()> sliding;
    void setFrame(const Rect& frame) override
    {
        View::setFrame(frame);
        fill();
    }
    void layoutSubviews() override { fill(); }

private:
    void fill()
    {
        // During a slide the old and new views stand at different offsets; filling now would snap
        // both to the same place.
        if (sliding && sliding())
            return;
        for (View* v : subviews())
            v->setFrame(bounds());
    }
};
}

NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent)
{
    // No view exists yet, so this only sets the stack and the parent links. Inside the constructor
    // the virtual stackDidChange() resolves to this class's empty version, so a subclass is not
    // told about the root.
    if (root)
        changeStack({root}, false, true);
}

NavigationController::~NavigationController()
{
    // Screens that have moved to another parent are left alone; the others must not keep a link to
    // a controller that is going away.
    for (const auto& vc : stack_) {
        if (vc && vc->parentViewController() == this)
            vc->setParentViewController(nullptr);
    }
}

void NavigationController::loadView()
{
    auto* root = new View(Screen::applicationFrame());
    root->setBackgroundColor(QColor(0, 0, 0));
    auto* content = new ContentView();
    content->sliding = [this] { return transition_ != 0; };
    content->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    content_ = content;
    // Added before the bars so that they lie above it, which matters when content runs under a
    // translucent bar.
    root->addSubview(content_);
    bar_ = new NavigationBar(Rect(0, 0, root->frame().width(), NavigationBar::kHeight));
    bar_->setBackHandler(this, [this] { popViewControllerAnimated(true); });
    root->addSubview(bar_);
    toolbar_ = new Toolbar(Rect(0, root->frame().height() - Toolbar::kHeight, root->frame().width(), Toolbar::kHeight));
    toolbar_->setHidden(toolbarHidden_);
    root->addSubview(toolbar_);
    // layoutBars() reads view_, so the view has to be set before it is called.
    setView(root);
    layoutBars();
    // A stack that was set before the view was loaded gets its top view here, without a slide.
    if (ViewController* top = topViewController()) {
        View* v = top->view();
        v->setFrame(content_->bounds());
        content_->addSubview(v);
    }
    updateBarsForTop(false);
}

NavigationBar* NavigationController::navigationBar()
{
    // The bar is created in loadView(), so the view has to be loaded before bar_ is read.
    view();
    return bar_;
}

Toolbar* NavigationController::toolbar()
{
    view();
    return toolbar_;
}

QList<ViewController*> NavigationController::viewControllers() const { return liveObjects(stack_); }

ViewController* NavigationController::topViewController() const
{
    // Searches from the end and skips screens that have been destroyed, so the result is the
    // topmost one still alive.
    for (auto it = stack_.crbegin(); it != stack_.crend(); ++it) {
        if (*it)
            return it->data();
    }
    return nullptr;
}

ViewController* NavigationController::visibleViewController() const
{
    // What this controller presents wins over what its top screen presents.
    ViewController* top = topViewController();
    if (ViewController* p = presentedViewController())
        return p;
    if (top && top->presentedViewController())
        return top->presentedViewController();
    return top;
}

QList<ViewController*> NavigationController::visibleChildren() const
{
    if (ViewController* top = topViewController())
        return {top};
    return {};
}

bool NavigationController::wantsBottomBarHidden() const
{
    // One such screen anywhere on the stack is enough: a screen pushed above it keeps the bottom
    // bar hidden as well.
    for (const auto& vc : stack_) {
        if (vc && vc->hidesBottomBarWhenPushed())
            return true;
    }
    return false;
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    ViewController* top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation) : orientation == Orientation::Portrait;
}

// A bar takes room only when it is shown and opaque; content runs under a translucent one. In a
// 320 by 460 view with just an opaque navigation bar, the result is x 0, y 44, width 320, height
// 416.
Rect NavigationController::contentFrame() const
{
    const Rect b = view_ ? view_->bounds() : Screen::applicationFrame();
    qreal top = 0;
    if (!barHidden_ && bar_ && !bar_->isTranslucent())
        top = NavigationBar::kHeight;
    qreal bottom = b.height();
    if (!toolbarHidden_ && toolbar_ && !toolbar_->isTranslucent())
        bottom -= Toolbar::kHeight;
    return Rect(0, top, b.width(), std::max<qreal>(0, bottom - top));
}

void NavigationController::layoutBars()
{
    // content_ is null before the view is loaded and again after it has been destroyed; there is
    // nothing to place then.
    if (!content_)
        return;
    const Rect b = view_->bounds();
    bar_->setFrame(Rect(0, 0, b.width(), NavigationBar::kHeight));
    bar_->setHidden(barHidden_);
    toolbar_->setFrame(Rect(0, b.height() - Toolbar::kHeight, b.width(), Toolbar::kHeight));
    toolbar_->setHidden(toolbarHidden_);
    content_->setFrame(contentFrame());
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // The flag is kept even without a view; loadView() applies it later through layoutBars().
    barHidden_ = hidden;
    if (content_)
        layoutBars();
}

void NavigationController::setToolbarHidden(bool hidden, bool)
{
    toolbarHidden_ = hidden;
    if (content_)
        layoutBars();
}

void NavigationController::updateBarsForTop(bool animated)
{
    if (!bar_)
        return;
    QList<NavigationItem*> items;
    for (ViewController* vc : viewControllers())
        items.append(vc->navigationItem());
    // The bar gets the items of the whole stack, not just the top's, because it takes the back
    // button from the second last one.
    bar_->setItems(items, animated);
    if (ViewController* top = topViewController())
        toolbar_->setItems(top->toolbarItems(), animated);
    else
        toolbar_->setItems({}, animated);
    // The stack decides wantsBottomBarHidden(), so the tab bar controller has to hear of each
    // update.
    if (TabBarController* tbc = tabBarController())
        tbc->bottomBarChanged(animated);
}

void NavigationController::finishTransition()
{
    if (!finishPending_)
        return;
    // The function is moved out and transition_ reset before the call: a delegate or screen may
    // change the stack from inside it, and that must neither run the same ending twice nor find a
    // slide in progress.
    auto fn = std::move(finishPending_);
    finishPending_ = nullptr;
    transition_ = 0;
    fn();
}

void NavigationController::changeStack(const QList<ViewController*>& requested, bool animated, bool adopting)
{
    // A slide still running is ended at once, so its screens get their final frames and calls
    // before the stack changes under them.
    finishTransition();
    QList<ViewController*> stack;
    for (ViewController* vc : requested) {
        // Null entries, repeats and the controller itself are dropped. The first place of a repeat
        // counts: A, B, A becomes A, B.
        if (!vc || stack.contains(vc) || vc == this)
            continue;
        if (vc->parentViewController() && vc->parentViewController() != this) {
            Log::line(QStringLiteral("a screen that is shown elsewhere cannot be put on a navigation stack"));
            continue;
        }
        stack.append(vc);
    }
    const QList<ViewController*> old = viewControllers();
    ViewController* oldTop = topViewController();
    ViewController* newTop = stack.isEmpty() ? nullptr : stack.last();

    for (ViewController* vc : stack) {
        if (vc->parentViewController() != this) {
            if (adopting)
                adopt(vc);
            vc->setParentViewController(this);
        }
    }
    QList<QPointer<ViewController>> removed;
    for (ViewController* vc : old) {
        if (!stack.contains(vc)) {
            if (vc->parentViewController() == this)
                vc->setParentViewController(nullptr);
            removed.append(vc);
        }
    }
    stack_.clear();
    for (ViewController* vc : stack)
        stack_.append(vc);
    stackDidChange();

    // Put off until the slide has ended, since the leaving screen's view is on show until then.
    // The weak pointers skip a screen destroyed in the meantime.
    auto releaseRemoved = [this, removed] {
        for (const auto& vc : removed) {
            if (vc)
                releaseIfUnused(vc);
        }
    };
    // Nothing slides without a view or when the top stays the same: going from A, B, C to A, C
    // only updates the bars and releases B.
    if (!content_ || oldTop == newTop) {
        if (content_)
            updateBarsForTop(animated);
        releaseRemoved();
        return;
    }

    // Decided once for both the begin and the end calls, so they still match if the controller's
    // visibility changes during the slide.
    const bool visible = isVisible();
    // Only a top that was not on the old stack counts as a push. From A, B, C, a change to A, D is
    // a push and a change to A, B is a pop.
    const bool push = newTop && !old.contains(newTop);
    QPointer<ViewController> from = oldTop;
    QPointer<ViewController> to = newTop;
    if (newTop)
        newTop->view();  // loaded before anyone is told it will show
    if (visible && delegate_ && newTop)
        delegate_->navigationControllerWillShowViewController(this, newTop, animated);
    if (visible) {
        if (oldTop)
            oldTop->beginAppearance(false, animated);
        if (newTop)
            newTop->beginAppearance(true, animated);
    }
    // The bars first: hiding the tab bar changes the room the screen gets.
    updateBarsForTop(animated);
    const Rect f = content_->bounds();
    View* nv = newTop ? newTop->view() : nullptr;
    // A screen whose view was never loaded is not made to load it just to leave.
    View* ov = (oldTop && oldTop->isViewLoaded()) ? oldTop->view() : nullptr;
    if (nv) {
        // With content 320 wide, a pushed view starts at x 320 and one uncovered by a pop at x
        // -320; both end at 0.
        nv->setFrame(animated ? f.translated(push ? f.width() : -f.width(), 0) : f);
        content_->addSubview(nv);
    }

    // The number ties the completion callback to this slide. If a later change has already ended
    // it, transition_ is 0 or a newer number and the late callback does nothing.
    const quint64 id = ++transitionSeq_;
    transition_ = id;
    QPointer<View> newView = nv;
    QPointer<View> oldView = ov;
    finishPending_ = [this, from, to, newView, oldView, visible, animated, releaseRemoved] {
        // Read again because the content area may have been resized during the slide, when fill()
        // leaves the views alone.
        const Rect f = content_->bounds();
        if (newView)
            newView->setFrame(f);
        // The old view stays if its screen has become the top again. Otherwise it is removed and
        // its frame reset from the position it slid to.
        if (oldView && (!from || from != topViewController())) {
            if (oldView->superview() == content_)
                oldView->removeFromSuperview();
            oldView->setFrame(f);
        }
        if (visible) {
            if (from && from != topViewController())
                from->endAppearance();
            if (to)
                to->endAppearance();
            if (delegate_ && to)
                delegate_->navigationControllerDidShowViewController(this, to, animated);
        }
        // Comes last so that endAppearance() reaches a removed screen before it is released.
        releaseRemoved();
    };
    Animation::Options o;
    // A change without animation takes the same path to finishTransition(), just with no duration.
    o.duration = animated ? kPushDuration : 0;
    QPointer<NavigationController> self = this;
    Animation::animate(o, [&] {
        if (nv)
            nv->setFrame(f);
        if (ov)
            ov->setFrame(f.translated(push ? -f.width() : f.width(), 0));
    }, [self, id](bool) {
        if (self && self->transition_ == id)
            self->finishTransition();
    });
}

void NavigationController::setViewControllers(const QList<ViewController*>& controllers, bool animated)
{
    if (lentTo_) {
        // The borrower's first screen stays at the bottom and the new ones go above it: with M at
        // the bottom, setting A, B gives M, A, B.
        QList<ViewController*> borrowed = lentTo_->viewControllers().mid(0, 1);
        borrowed.append(controllers);
        lentTo_->changeStack(borrowed, animated, true);
        return;
    }
    changeStack(controllers, animated, true);
}

void NavigationController::pushViewController(ViewController* controller, bool animated)
{
    if (!controller)
        return;
    if (stack_.contains(controller)) {
        Log::line(QStringLiteral("a screen cannot be pushed twice onto one navigation stack"));
        return;
    }
    if (lentTo_) {
        lentTo_->pushViewController(controller, animated);
        return;
    }
    QList<ViewController*> stack = viewControllers();
    stack.append(controller);
    changeStack(stack, animated, true);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    const QList<ViewController*> stack = viewControllers();
    // The root is not popped: with one screen or none the call changes nothing and returns null.
    if (stack.size() < 2)
        return nullptr;
    ViewController* top = stack.last();
    if (lentTo_) {
        lentTo_->popViewControllerAnimated(animated);
        return top;
    }
    changeStack(stack.mid(0, stack.size() - 1), animated, true);
    return top;
}

QList<ViewController*> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    const QList<ViewController*> stack = viewControllers();
    const int i = int(stack.indexOf(controller));
    if (i < 0) {
        Log::line(QStringLiteral("popping to a screen that is not on the navigation stack"));
        return {};
    }
    // With A, B, C, D and B as the target, i is 1: C and D are popped and A, B stay. Popping to
    // the current top returns an empty list and changes nothing.
    const QList<ViewController*> popped = stack.mid(i + 1);
    if (popped.isEmpty())
        return {};
    if (lentTo_) {
        lentTo_->popToViewController(controller, animated);
        return popped;
    }
    changeStack(stack.mid(0, i + 1), animated, true);
    return popped;
}

QList<ViewController*> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    const QList<ViewController*> stack = viewControllers();
    if (stack.size() < 2)
        return {};
    return popToViewController(stack.first(), animated);
}

// Only records the borrower; the screens are not moved here. The pointer is weak, so calls act on
// this stack again if the borrower is destroyed.
void NavigationController::lendTo(NavigationController* borrower) { lentTo_ = borrower; }

// Sets the stack directly, because changeStack() would refuse screens whose parent is still the
// borrower.
void NavigationController::takeBackStack(const QList<ViewController*>& stack)
{
    lentTo_.clear();
    stack_.clear();
    for (ViewController* vc : stack) {
        if (!vc)
            continue;
        vc->setParentViewController(this);
        // Only adopted screens change their QObject owner; the others keep the one they have.
        if (vc->adopted_)
            vc->setParent(this);
        stack_.append(vc);
    }
    // The top's view comes back into this controller's content when it shows again.
    if (content_)
        updateBarsForTop(false);
}

void NavigationController::showTopView()
{
    ViewController* top = topViewController();
    // While a slide runs, changeStack() has already placed the top view and is moving it.
    if (!content_ || !top || transition_)
        return;
    View* v = top->view();
    // The view may sit in another controller's content, as after the stack was lent.
    if (v->superview() != content_) {
        v->setFrame(content_->bounds());
        content_->addSubview(v);
    }
}

void NavigationController::viewWillAppear(bool animated)
{
    view();
    // The top view is put in place before the base class and the delegate are told.
    showTopView();
    ViewController::viewWillAppear(animated);
    // This covers a screen that appears along with the whole controller; changes while it is
    // visible are reported by changeStack().
    if (delegate_ && topViewController())
        delegate_->navigationControllerWillShowViewController(this, topViewController(), animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (delegate_ && topViewController())
        delegate_->navigationControllerDidShowViewController(this, topViewController(), animated);
}

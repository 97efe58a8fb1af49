/*
 * Runs a screen from the lazy loading of its root view through will and did appearance calls to
 * presentation over another screen. Transitions come in two halves: beginAppearance sets a passing
 * state before the animation, and endAppearance settles it from the animation's completion. Two
 * separate sets of links tie controllers together: parent_ leads up through containers, while
 * presented_ and presenting_ pair a covered screen with the one over it. These links do not own
 * anything, so adopt and releaseIfUnused handle the lifetime of controllers that came without an
 * owner.
 */
#include "ViewController.h"

#include "Animation.h"
#include "BarButtonItem.h"
#include "Log.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Scheduler.h"
#include "Screen.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "Toolbar.h"
#include "View.h"
#include "Weak.h"

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController()
{
    // Each link is cleared only if the other side still points back here, as it may have been
    // paired with another controller since.
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_.clear();
    if (presenting_ && presenting_->presented_ == this)
        presenting_->presented_.clear();
    if (view_) {
        // The back link goes first, so the view no longer names this controller while it is torn
        // down.
        view_->controller_.clear();
        delete view_.data();
    }
}

View* ViewController::view()
{
    // While loadView runs, a nested call gets whatever is set so far, possibly null, instead of
    // starting a second load.
    if (view_ || loading_)
        return view_.data();
    loading_ = true;
    loadView();
    // An override of loadView that sets no view still ends up with a plain one, so viewDidLoad can
    // rely on having a root view.
    if (!view_)
        setView(new View(Screen::applicationFrame()));
    loading_ = false;
    viewDidLoad();
    return view_.data();
}

void ViewController::setView(View* view)
{
    if (view_ == view)
        return;
    // The old view is deleted only when it has no parent widget; one still placed in a superview
    // stays there, merely cut off from this controller.
    if (view_) {
        view_->controller_.clear();
        if (!view_->parentWidget())
            delete view_.data();
    }
    view_ = view;
    if (view)
        view->controller_ = this;
}

void ViewController::loadView() { setView(new View(Screen::applicationFrame())); }

void ViewController::viewWillAppear(bool animated)
{
    // Containers pass this call straight to their visible children, which skips beginAppearance,
    // so the state has to be set here too for a child's isVisible to be right.
    appearance_ = Appearance::Appearing;
    for (ViewController* c : visibleChildren())
        c->viewWillAppear(animated);
}

void ViewController::viewDidAppear(bool animated)
{
    appearance_ = Appearance::Appeared;
    for (ViewController* c : visibleChildren())
        c->viewDidAppear(animated);
}

void ViewController::viewWillDisappear(bool animated)
{
    appearance_ = Appearance::Disappearing;
    for (ViewController* c : visibleChildren())
        c->viewWillDisappear(animated);
}

void ViewController::viewDidDisappear(bool animated)
{
    appearance_ = Appearance::Disappeared;
    for (ViewController* c : visibleChildren())
        c->viewDidDisappear(animated);
}

void ViewController::beginAppearance(bool appearing, bool animated)
{
    // Only a real change of direction goes on. Appeared with appearing true returns here, but
    // Disappearing with appearing true turns back to Appearing, and endAppearance then reports the
    // new direction.
    if (appearing && isVisible())
        return;
    if (!appearing && !isVisible())
        return;
    appearanceAnimated_ = animated;
    // Loads the view now, so that viewDidLoad comes before viewWillAppear.
    view();
    if (appearing) {
        // Set before the call so that overrides see the new state, and again after it so that
        // endAppearance finds the passing state whatever the override did.
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
        appearance_ = Appearance::Appearing;
    } else {
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
        appearance_ = Appearance::Disappearing;
    }
}

// Finishes the half that beginAppearance opened, with the same animated flag. In a settled state
// it does nothing, so a repeated call sends no second notice.
void ViewController::endAppearance()
{
    // The state first: a screen that pushes another from viewDidAppear has
    // disappeared by the time the call returns, and must stay so.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    }
}

void ViewController::setTitle(const QString& title)
{
    title_ = title;
    // This creates the navigation item if needed, whereas a tab bar item is only updated if it
    // exists; one made later starts with title_ anyway.
    navigationItem()->setTitle(title);
    if (tabBarItem_)
        tabBarItem_->setTitle(title);
}

NavigationItem* ViewController::navigationItem()
{
    if (!navigationItem_)
        navigationItem_ = new NavigationItem(title_, this);
    return navigationItem_;
}

TabBarItem* ViewController::tabBarItem()
{
    if (!tabBarItem_)
        tabBarItem_ = new TabBarItem(title_, Image(), 0, this);
    return tabBarItem_.data();
}

void ViewController::setTabBarItem(TabBarItem* item)
{
    if (item && !item->parent())
        item->setParent(this);
    tabBarItem_ = item;
    if (auto* tbc = tabBarController())
        tbc->tabItemsChanged();
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller never finds itself, and with
    // nested ones the nearest wins.
    for (ViewController* p = parent_.data(); p; p = p->parent_.data()) {
        if (auto* nav = qobject_cast<NavigationController*>(p))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const
{
    for (ViewController* p = parent_.data(); p; p = p->parent_.data()) {
        if (auto* tbc = qobject_cast<TabBarController*>(p))
            return tbc;
    }
    return nullptr;
}

QList<BarButtonItem*> ViewController::toolbarItems() const { return liveObjects(toolbarItems_); }

void ViewController::setToolbarItems(const QList<BarButtonItem*>& items, bool animated)
{
    toolbarItems_.clear();
    for (BarButtonItem* i : items) {
        if (!i)
            continue;
        if (!i->parent())
            i->setParent(this);
        toolbarItems_.append(i);
    }
    // The toolbar belongs to the navigation controller and shows the top screen's items; for any
    // other screen the list is just stored.
    if (auto* nav = navigationController(); nav && nav->topViewController() == this)
        nav->toolbar()->setItems(items, animated);
}

void ViewController::setEditing(bool editing, bool)
{
    editing_ = editing;
    if (editButton_) {
        editButton_->setTitle(editing ? QStringLiteral("Done") : QStringLiteral("Edit"));
        editButton_->setStyle(editing ? BarButtonItem::Style::Done : BarButtonItem::Style::Bordered);
    }
}

BarButtonItem* ViewController::editButtonItem()
{
    if (!editButton_) {
        // The action goes through the virtual setEditing, so subclasses learn of a tap as they do
        // of a call from code.
        editButton_ = new BarButtonItem(BarButtonItem::SystemItem::Edit,
                                        Action(this, QStringLiteral("toggleEditing"), [this](QObject*, const Event*) {
                                            setEditing(!editing_, true);
                                        }),
                                        this);
        // Brings the new button in line with the current state: if editing is already on, it reads
        // Done from the start.
        setEditing(editing_, false);
    }
    return editButton_.data();
}

// ---- modal presentation ---------------------------------------------------

void ViewController::adopt(ViewController* child)
{
    if (!child)
        return;
    // Only a controller without a QObject parent is marked as adopted. One with its own owner is
    // left alone and is not deleted by releaseIfUnused, while one adopted earlier moves to whoever
    // shows it now.
    if (!child->parent()) {
        child->setParent(this);
        child->adopted_ = true;
    } else if (child->adopted_ && child->parent() != this) {
        child->setParent(this);
    }
}

void ViewController::releaseIfUnused(ViewController* child)
{
    if (!child || !child->adopted_)
        return;
    QPointer<ViewController> c = child;
    // Deletion waits for the next pass, so that calls still running in the child can return. The
    // conditions are checked again then, because the child may have been pushed or presented once
    // more in between.
    Scheduler::instance().nextPass(this, [c] {
        if (c && c->adopted_ && !c->parentViewController() && !c->presentingViewController())
            delete c.data();
    });
}

// Climbs containers only, not presentations: for a screen in a navigation controller inside a tab
// bar controller, the result is the tab bar controller.
ViewController* ViewController::screenRoot()
{
    ViewController* c = this;
    while (c->parent_)
        c = c->parent_.data();
    return c;
}

Window* ViewController::hostWindow()
{
    ViewController* root = screenRoot();
    if (root->window_)
        return root->window_.data();
    // Asks isViewLoaded first, so that looking for a window does not load a view as a side effect.
    if (root->isViewLoaded() && root->view()->window())
        return root->view()->window();
    return Window::keyWindow();
}

void ViewController::presentModalViewController(ViewController* controller, bool animated)
{
    presentViewController(controller, animated);
}

void ViewController::presentViewController(ViewController* controller, bool animated, std::function<void()> completion)
{
    // Goes to the top of the stack of modal screens: if A already presents B, a call on A to
    // present C makes B the host.
    ViewController* host = this;
    while (host->presented_)
        host = host->presented_.data();
    // A controller can have one place at a time, so one that is presented or sits in a container
    // is refused. A refused call returns without running the completion.
    if (!controller || controller == host || controller->presenting_ || controller->parent_) {
        Log::line(QStringLiteral("a controller that is already shown cannot be presented"));
        return;
    }
    Window* w = host->hostWindow();
    if (!w) {
        Log::line(QStringLiteral("no window to present a controller in"));
        return;
    }
    host->adopt(controller);
    host->presented_ = controller;
    controller->presenting_ = host;
    // Set before view() is called below, so that hostWindow already gives the right window inside
    // viewDidLoad.
    controller->window_ = w;

    // The whole container is covered, not just the host inside it, so the appearance calls go to
    // the root and reach the host through visibleChildren.
    ViewController* covered = host->screenRoot();
    View* v = controller->view();
    const Rect target = w->applicationFrame();
    const bool visible = covered->isVisible();
    if (visible) {
        covered->beginAppearance(false, animated);
        controller->beginAppearance(true, animated);
    }
    // An animated screen starts one height lower: a target at y 20 that is 460 high begins at y
    // 480 and slides up.
    v->setFrame(animated ? target.translated(0, target.height()) : target);
    w->addSubview(v);
    QPointer<ViewController> shown = controller;
    QPointer<ViewController> under = covered;
    Animation::Options o;
    o.duration = animated ? kModalDuration : 0;
    // The covered view is hidden only if the presentation still stands. A dismissal during the
    // slide has cleared presenting_ and shown that view again, and hiding it now would leave it
    // invisible.
    Animation::animate(o, [&] { v->setFrame(target); }, [shown, under, visible, completion](bool) {
        if (under && shown && shown->presenting_ && under->isViewLoaded())
            under->view()->setHidden(true);
        if (visible) {
            if (under)
                under->endAppearance();
            if (shown)
                shown->endAppearance();
        }
        if (completion)
            completion();
    });
}

void ViewController::dismissModalViewControllerAnimated(bool animated) { dismissViewControllerAnimated(animated); }

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    ViewController* presenter = nullptr;
    // At each level, what a controller presents counts before what presents it. If A presents a
    // navigation controller holding X, a call on X finds nothing there, climbs to the navigation
    // controller and takes A as presenter.
    for (ViewController* c = this; c; c = c->parent_.data()) {
        if (c->presented_) {
            presenter = c;
            break;
        }
        if (c->presenting_) {
            presenter = c->presenting_.data();
            break;
        }
    }
    // With nothing to dismiss, the completion still runs, at once.
    if (!presenter || !presenter->presented_) {
        if (completion)
            completion();
        return;
    }
    ViewController* shown = presenter->presented_.data();
    // What the dismissed one presents goes first, without animation.
    if (shown->presented_)
        shown->dismissViewControllerAnimated(false);

    ViewController* covered = presenter->screenRoot();
    Window* w = shown->window_ ? shown->window_.data() : Window::keyWindow();
    // The links are cut before the animation, so the presenter is free to present again while the
    // old screen slides out.
    presenter->presented_.clear();
    shown->presenting_.clear();
    const bool visible = shown->isVisible();
    // Shown before the slide starts, as it comes into sight under the leaving screen.
    if (covered->isViewLoaded())
        covered->view()->setHidden(false);
    if (visible) {
        shown->beginAppearance(false, animated);
        covered->beginAppearance(true, animated);
    }
    QPointer<ViewController> gone = shown;
    QPointer<ViewController> back = covered;
    QPointer<ViewController> owner = presenter;
    View* v = shown->isViewLoaded() ? shown->view() : nullptr;
    const Rect from = v ? v->frame() : Rect();
    Animation::Options o;
    o.duration = (animated && v && w) ? kModalDuration : 0;
    Animation::animate(o, [&] {
        if (v)
            v->setFrame(from.translated(0, from.height()));
    }, [gone, back, owner, visible, completion](bool) {
        // A set presenting_ means the controller was presented again during the slide, so its view
        // must stay in the window.
        if (gone && gone->isViewLoaded() && !gone->presenting_)
            gone->view()->removeFromSuperview();
        if (visible) {
            if (gone)
                gone->endAppearance();
            if (back)
                back->endAppearance();
        }
        if (gone)
            gone->window_.clear();
        if (owner && gone)
            owner->releaseIfUnused(gone.data());
        if (completion)
            completion();
    });
}

// ---- rotation -------------------------------------------------------------

bool ViewController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    return orientation == Orientation::Portrait;
}

void ViewController::willRotateToInterfaceOrientation(Orientation orientation, double duration)
{
    for (ViewController* c : visibleChildren())
        c->willRotateToInterfaceOrientation(orientation, duration);
}

void ViewController::willAnimateRotationToInterfaceOrientation(Orientation orientation, double duration)
{
    for (ViewController* c : visibleChildren())
        c->willAnimateRotationToInterfaceOrientation(orientation, duration);
}

void ViewController::didRotateFromInterfaceOrientation(Orientation from)
{
    for (ViewController* c : visibleChildren())
        c->didRotateFromInterfaceOrientation(from);
}

ViewController::Orientation ViewController::interfaceOrientation() const
{
    // The cast is needed because hostWindow is not const; without a window the answer is portrait.
    Window* w = const_cast<ViewController*>(this)->hostWindow();
    return w ? w->orientation() : Orientation::Portrait;
}

// ---- touches --------------------------------------------------------------

void ViewController::touchesBegan(const TouchSet& touches, const Event& event)
{
    // Goes to the superview, not to the root view, which would hand the touches back here without
    // end. With no superview they stop here.
    if (view_ && view_->superview())
        view_->superview()->touchesBegan(touches, event);
}

void ViewController::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (view_ && view_->superview())
        view_->superview()->touchesMoved(touches, event);
}

void ViewController::touchesEnded(const TouchSet& touches, const Event& event)
{
    if (view_ && view_->superview())
        view_->superview()->touchesEnded(touches, event);
}

void ViewController::touchesCancelled(const TouchSet& touches, const Event& event)
{
    if (view_ && view_->superview())
        view_->superview()->touchesCancelled(touches, event);
}

/*
 * Shows one of several screens above a tab bar and keeps the ones that do not fit behind a More
 * tab. controllers_ holds the full order, with the bar's tabs first; rebuildBar carries it to the
 * bar and layoutContent fits the selected screen. Taps and code both reach select, which swaps
 * views and sends the appearance calls. A screen chosen under More is lent to the stack of more_,
 * and returnLent must take it back before the list or its order changes. The bar and content views
 * exist only once loadView has run, so methods that may come earlier check for them.
 */
#include "TabBarController.h"

#include "Animation.h"
#include "ImageView.h"
#include "Label.h"
#include "MoreListController.h"
#include "MoreNavigationController.h"
#include "Screen.h"
#include "TabBar.h"
#include "TabBarItem.h"
#include "TabCustomizeView.h"
#include "View.h"

TabBarController::TabBarController(QObject* parent) : ViewController(parent)
{
    // Made here, not in loadView, because screens may be set and selected before any view exists.
    moreItem_ = new TabBarItem(TabBarItem::SystemItem::More, 0, this);
    moreList_ = new MoreListController(this);
    more_ = new MoreNavigationController(moreList_, this);
    more_->setTabBarItem(moreItem_);
}

// Lent screens come back first, so that the loop finds them as its own children. Another parent's
// screen, or a view that sits elsewhere by now, is left alone.
TabBarController::~TabBarController()
{
    // The screens are the owner's: they leave with their views, nothing more.
    returnLent();
    for (const auto& vc : controllers_) {
        if (!vc)
            continue;
        if (vc->parentViewController() == this)
            vc->setParentViewController(nullptr);
        // isViewLoaded comes first, so that no view is created just to be removed.
        if (vc->isViewLoaded() && content_ && vc->view()->superview() == content_)
            vc->view()->removeFromSuperview();
    }
}

QList<ViewController*> TabBarController::viewControllers() const { return liveObjects(controllers_); }

QList<ViewController*> TabBarController::customizableViewControllers() const { return liveObjects(customizable_); }

void TabBarController::setCustomizableViewControllers(const QList<ViewController*>& controllers)
{
    customizable_.clear();
    for (ViewController* vc : controllers) {
        if (vc)
            customizable_.append(vc);
    }
    // An open editor must show the new set of movable screens.
    if (editor_)
        editor_->reload();
}

NavigationController* TabBarController::moreNavigationController() { return more_; }

TabBar* TabBarController::tabBar()
{
    // Asking for the view runs loadView if needed, which creates the bar.
    view();
    return tabBar_;
}

void TabBarController::loadView()
{
    auto* root = new View(Screen::applicationFrame());
    root->setBackgroundColor(QColor(0, 0, 0));
    content_ = new View(Rect(0, 0, root->frame().width(), root->frame().height() - TabBar::kHeight));
    content_->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    root->addSubview(content_);
    tabBar_ = new TabBar(Rect(0, root->frame().height() - TabBar::kHeight, root->frame().width(), TabBar::kHeight));
    tabBar_->setTapHandler(this, [this](int index) { userSelected(index); });
    tabBar_->setDragHandler(this, [this](int phase, int index, const Point& at) {
        // Phases 0 and 1 begin and move the drag. Phase 2 drops at the point; a cancel passes (-1,
        // -1), which endDrag takes as no drop.
        if (phase == 0)
            beginDrag(index, at);
        else if (phase == 1)
            moveDrag(at);
        else
            endDrag(phase == 2 ? at : Point(-1, -1));
    });
    root->addSubview(tabBar_);
    setView(root);
    // Catches up with screens and a selection that were set before the view was loaded.
    rebuildBar();
    if (selected_)
        layoutContent();
}

QList<ViewController*> TabBarController::visibleChildren() const
{
    if (selected_)
        return {selected_.data()};
    return {};
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(Orientation orientation)
{
    const QList<ViewController*> all = viewControllers();
    // With no screens, portrait alone is allowed; otherwise one refusal is enough, even from a
    // screen that is not showing.
    if (all.isEmpty())
        return orientation == Orientation::Portrait;
    for (ViewController* vc : all) {
        if (!vc->shouldAutorotateToInterfaceOrientation(orientation))
            return false;
    }
    return true;
}

int TabBarController::barSlots() const
{
    const int n = int(viewControllers().size());
    // Counts the slots held by screens. The More item is not counted and sits right after them.
    return n > kMaxBarItems ? kMoreIndex : n;
}

void TabBarController::rebuildBar()
{
    // Done even without a bar, since the More list exists from construction.
    if (moreList_)
        moreList_->reload();
    if (!tabBar_)
        return;
    const QList<ViewController*> all = viewControllers();
    QList<TabBarItem*> items;
    const int slots = barSlots();
    // Bar position i is screen i of the full list; userSelected and beginDrag rely on that.
    for (int i = 0; i < slots; ++i)
        items.append(all[i]->tabBarItem());
    if (hasMoreTab())
        items.append(moreItem_);
    tabBar_->setItems(items);
    TabBarItem* lit = nullptr;
    // Whatever is open under More, selected_ is more_, so the More item is lit.
    if (selected_ == more_)
        lit = moreItem_;
    else if (selected_)
        lit = selected_->tabBarItem();
    tabBar_->setSelectedItem(lit);
    if (editor_)
        editor_->reload();
}

void TabBarController::tabItemsChanged() { rebuildBar(); }

void TabBarController::bottomBarChanged(bool) { layoutContent(); }

void TabBarController::layoutContent()
{
    if (!content_)
        return;
    bool hidden = false;
    // A plain screen cannot hide the bar; just a navigation controller is asked.
    if (auto* nav = qobject_cast<NavigationController*>(selected_.data()))
        hidden = nav->wantsBottomBarHidden();
    const Rect b = view_->bounds();
    tabBar_->setHidden(hidden);
    tabBar_->setFrame(Rect(0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight));
    // The content takes over the bar's room when it is hidden: a view 460 high gives 411 with the
    // bar and 460 without.
    content_->setFrame(Rect(0, 0, b.width(), hidden ? b.height() : b.height() - TabBar::kHeight));
    if (selected_) {
        View* v = selected_->view();
        v->setFrame(content_->bounds());
        // Repeated layouts resize the view but do not add it again.
        if (v->superview() != content_)
            content_->addSubview(v);
    }
    if (editor_)
        editor_->setFrame(Rect(0, 0, b.width(), b.height() - TabBar::kHeight));
}

// Null is allowed and leaves nothing selected. Choosing the current screen again only refreshes
// the bar, with no appearance calls.
void TabBarController::select(ViewController* controller)
{
    if (selected_ == controller) {
        rebuildBar();
        return;
    }
    ViewController* old = selected_.data();
    selected_ = controller;
    // With no views yet, the choice is just recorded; loadView lays it out later.
    if (!content_) {
        rebuildBar();
        return;
    }
    // Read once, so that the begin calls before the swap and the end calls after it stay paired.
    const bool visible = isVisible();
    if (visible) {
        if (old)
            old->beginAppearance(false, false);
        if (controller)
            controller->beginAppearance(true, false);
    }
    // The old view goes before layoutContent adds the new one, between the begin and end calls of
    // both screens.
    if (old && old->isViewLoaded() && old->view()->superview() == content_)
        old->view()->removeFromSuperview();
    layoutContent();
    rebuildBar();
    if (visible) {
        if (old)
            old->endAppearance();
        if (controller)
            controller->endAppearance();
    }
}

void TabBarController::userSelected(int barIndex)
{
    ViewController* target = nullptr;
    if (hasMoreTab() && barIndex == kMoreIndex)
        target = more_;
    else
        target = viewControllers().value(barIndex);
    if (!target)
        return;
    // The delegate may delete this controller during its call, so self is tested before any member
    // is used again.
    QPointer<TabBarController> self = this;
    if (delegate_ && !delegate_->tabBarControllerShouldSelectViewController(this, target))
        return;
    if (!self)
        return;
    if (target == selected_) {
        // Tapping the chosen tab again returns its stack to the first screen.
        if (auto* nav = qobject_cast<NavigationController*>(target))
            nav->popToRootViewControllerAnimated(true);
    } else {
        select(target);
    }
    // Also sent when the chosen tab is tapped again, but not when code sets the selection.
    if (self && delegate_)
        delegate_->tabBarControllerDidSelectViewController(this, target);
}

int TabBarController::selectedIndex() const
{
    if (!selected_)
        return kNotFound;
    // An open screen under More reports its place in the full list; the bare list reports
    // kMoreIndex.
    if (selected_ == more_)
        return chosen_ >= 0 ? chosen_ : kMoreIndex;
    const int i = int(viewControllers().indexOf(selected_.data()));
    return i < 0 ? kNotFound : i;
}

void TabBarController::setSelectedIndex(int index)
{
    const QList<ViewController*> all = viewControllers();
    if (index < 0 || index >= all.size())
        return;
    // Such a screen has no tab of its own, so More is selected and the screen pushed onto its
    // stack.
    if (hasMoreTab() && index >= kMoreIndex) {
        select(more_);
        showInMore(index, false);
        return;
    }
    select(all[index]);
}

void TabBarController::setSelectedViewController(ViewController* controller)
{
    if (!controller)
        return;
    if (controller == more_) {
        // Without a More tab there is nothing to light for it, so the request is dropped, as is
        // one for a screen not in the list.
        if (hasMoreTab())
            select(more_);
        return;
    }
    const int i = int(viewControllers().indexOf(controller));
    if (i >= 0)
        setSelectedIndex(i);
}

void TabBarController::setViewControllers(const QList<ViewController*>& controllers, bool)
{
    // First of all, since a lent screen has lost its parent link to this controller and the steps
    // below compare and set those links.
    returnLent();
    const QList<ViewController*> old = viewControllers();
    QList<ViewController*> list;
    for (ViewController* vc : controllers) {
        // Nulls, repeats and the More stack itself are left out: A, null, A, B becomes A, B.
        if (vc && !list.contains(vc) && vc != more_)
            list.append(vc);
    }
    ViewController* wasSelected = selected_.data();
    // Must be read before controllers_ is replaced, or it would be a place in the new list.
    const int wasIndex = selectedIndex();
    for (ViewController* vc : old) {
        if (list.contains(vc))
            continue;
        // A screen that has since moved to another parent keeps it.
        if (vc->parentViewController() == this)
            vc->setParentViewController(nullptr);
    }
    controllers_.clear();
    for (ViewController* vc : list) {
        vc->setParentViewController(this);
        controllers_.append(vc);
    }
    // A new list makes all its screens customisable and replaces an earlier choice.
    customizable_ = controllers_;
    if (more_->viewControllers().size() > 1)
        more_->changeStack({moreList_}, false, false);
    chosen_ = -1;

    // The selected screen stays selected while it is there; else the place, else the first.
    ViewController* next = nullptr;
    // If B is selected in A, B, C and the new list is A, C, the old index 1 now chooses C; an
    // index past the end chooses the first.
    if (wasSelected == more_ && hasMoreTab())
        next = more_;
    else if (wasSelected && list.contains(wasSelected))
        next = wasSelected;
    else if (!list.isEmpty())
        next = list.value(wasIndex >= 0 && wasIndex < list.size() ? wasIndex : 0);
    // The screen may now lie beyond the bar, where it can be shown only through the More stack.
    if (next && next != more_ && hasMoreTab() && list.indexOf(next) >= kMoreIndex) {
        const int i = int(list.indexOf(next));
        if (selected_ != more_)
            select(more_);
        showInMore(i, false);
    } else {
        if (wasSelected && wasSelected != next && wasSelected != more_ && !list.contains(wasSelected) && wasSelected->isViewLoaded()
            && content_ && wasSelected->view()->superview() == content_) {
            // A screen that left the bar goes off screen without being deleted.
            if (isVisible())
                wasSelected->beginAppearance(false, false);
            wasSelected->view()->removeFromSuperview();
            if (isVisible())
                wasSelected->endAppearance();
            // With selected_ cleared, select finds no old screen and does not send it a second
            // pair of appearance calls.
            if (selected_ == wasSelected)
                selected_.clear();
        }
        select(next);
    }
    rebuildBar();
}

// ---- the More list --------------------------------------------------------

void TabBarController::showInMore(int index, bool animated)
{
    const QList<ViewController*> all = viewControllers();
    ViewController* vc = all.value(index);
    // The index counts in the full list; one that has a tab of its own is ignored.
    if (!vc || index < kMoreIndex || !hasMoreTab())
        return;
    if (selected_ != more_)
        select(more_);
    // At most one screen is lent at a time. This also resets chosen_, so the new index must be set
    // after it.
    returnLent();
    chosen_ = index;
    QList<ViewController*> stack = {moreList_};
    if (auto* nav = qobject_cast<NavigationController*>(vc)) {
        // A tab's own stack shows inside the More list while it is chosen there.
        const QList<ViewController*> borrowed = nav->viewControllers();
        // The screens lose their old parent before the More stack takes them.
        for (ViewController* s : borrowed)
            s->setParentViewController(nullptr);
        lentNav_ = nav;
        // Kept so that the navigation controller can get its first screen back after it has been
        // popped from the More stack.
        lentRoot_ = borrowed.value(0);
        nav->lendTo(more_);
        // A tab with the stack R, S shows as More list, R, S.
        stack.append(borrowed);
    } else {
        vc->setParentViewController(nullptr);
        inMore_ = vc;
        stack.append(vc);
    }
    more_->changeStack(stack, animated, false);
}

void TabBarController::moreStackChanged()
{
    const QList<ViewController*> stack = more_->viewControllers();
    if (lentNav_) {
        // Just the More list is left, so the user went back past the lent root. The tab gets that
        // root back as its whole stack. lentNav_ is cleared first, so that a nested call finds
        // nothing lent.
        if (stack.size() < 2) {
            NavigationController* nav = lentNav_.data();
            lentNav_.clear();
            nav->takeBackStack({lentRoot_.data()});
            chosen_ = -1;
            return;
        }
        // The lender's own list follows pushes and pops made under More: More list, R, S, T leaves
        // it with R, S, T.
        lentNav_->stack_.clear();
        for (ViewController* vc : stack.mid(1))
            lentNav_->stack_.append(vc);
        return;
    }
    // A plain screen popped from the More stack becomes a direct child again.
    if (inMore_ && !stack.contains(inMore_.data())) {
        inMore_->setParentViewController(this);
        inMore_.clear();
        chosen_ = -1;
    }
    if (stack.size() < 2)
        chosen_ = -1;
}

void TabBarController::returnLent()
{
    if (lentNav_) {
        NavigationController* nav = lentNav_.data();
        // All above the More list belongs to the lender, with any screens pushed meanwhile; an
        // empty result falls back to the remembered root.
        QList<ViewController*> back = more_->viewControllers().mid(1);
        if (back.isEmpty() && lentRoot_)
            back = {lentRoot_.data()};
        // Cleared before the stack shrinks, so that a moreStackChanged in between does not take it
        // for going back and return the root alone.
        lentNav_.clear();
        for (ViewController* vc : back)
            vc->setParentViewController(nullptr);
        // The More stack lets go of the screens before their owner takes them, so they are not in
        // two stacks.
        more_->changeStack({moreList_}, false, false);
        nav->takeBackStack(back);
    } else if (inMore_) {
        ViewController* vc = inMore_.data();
        inMore_.clear();
        more_->changeStack({moreList_}, false, false);
        vc->setParentViewController(this);
    }
    chosen_ = -1;
}

// ---- customising ----------------------------------------------------------

TabCustomizeView* TabBarController::customizeView() const { return editor_; }

void TabBarController::beginCustomizingTabBar()
{
    // One editor at a time, and none when no screen may be moved.
    if (editor_ || customizableViewControllers().isEmpty())
        return;
    view();
    if (delegate_)
        delegate_->tabBarControllerWillBeginCustomizingViewControllers(this, viewControllers());
    // Compared at the end to tell the delegate whether the order changed.
    orderAtBegin_ = controllers_;
    const Rect b = view_->bounds();
    editor_ = new TabCustomizeView(this, Rect(0, 0, b.width(), b.height() - TabBar::kHeight));
    view_->addSubview(editor_);
    // The bar is the drop target, so it shows even if the selected screen hides it, and is raised
    // above the editor. layoutContent hides it again at the end if need be.
    tabBar_->setHidden(false);
    tabBar_->setCustomizing(true);
    tabBar_->raise();
}

void TabBarController::endCustomizingTabBar()
{
    if (!editor_)
        return;
    // Compares place by place, so a swap that was undone counts as no change.
    bool changed = orderAtBegin_.size() != controllers_.size();
    for (int i = 0; !changed && i < controllers_.size(); ++i)
        changed = orderAtBegin_[i] != controllers_[i];
    const QList<ViewController*> list = viewControllers();
    QPointer<TabBarController> self = this;
    if (delegate_)
        delegate_->tabBarControllerWillEndCustomizingViewControllers(this, list, changed);
    if (!self)
        return;
    editor_->setHidden(true);
    // Stays alive until the event loop runs again, so a call that comes from the editor can
    // finish. editor_ is cleared now, so layoutContent leaves it alone.
    editor_->deleteLater();
    editor_ = nullptr;
    if (dragIcon_) {
        dragIcon_->deleteLater();
        dragIcon_ = nullptr;
    }
    tabBar_->setCustomizing(false);
    layoutContent();
    if (delegate_)
        delegate_->tabBarControllerDidEndCustomizingViewControllers(this, list, changed);
}

// Swaps two screens rather than inserting one: moving 5 to 1 in A, B, C, D, E, F gives A, F, C, D,
// E, B. Returns true only if the order changed.
bool TabBarController::moveTabToBarPosition(int from, int barPosition)
{
    QList<ViewController*> all = viewControllers();
    // The target must be a screen's slot, not More; the source may lie anywhere in the full list.
    if (from < 0 || from >= all.size() || barPosition < 0 || barPosition >= barSlots() || from == barPosition)
        return false;
    const QList<ViewController*> movable = customizableViewControllers();
    // The screen pushed out of its place must be customisable too.
    if (!movable.contains(all[from]) || !movable.contains(all[barPosition]))
        return false;
    // chosen_ is an index and would point at another screen after the swap, so what is lent goes
    // back first.
    returnLent();
    all.swapItemsAt(from, barPosition);
    controllers_.clear();
    for (ViewController* vc : all)
        controllers_.append(vc);
    // A selected screen that went into the More list is shown there.
    if (selected_ && selected_ != more_ && hasMoreTab() && all.indexOf(selected_.data()) >= kMoreIndex)
        select(more_);
    rebuildBar();
    return true;
}

void TabBarController::beginDrag(int index, const Point& inWindow)
{
    ViewController* vc = viewControllers().value(index);
    // Leaves dragFrom_ unset for a fixed screen, so the later moves and the drop do nothing.
    if (!vc || !customizableViewControllers().contains(vc) || !view_)
        return;
    dragFrom_ = index;
    if (dragIcon_)
        dragIcon_->deleteLater();
    auto* icon = new ImageView(vc->tabBarItem()->image());
    icon->setFrame(Rect(0, 0, 30, 30));
    icon->setContentMode(View::ContentMode::ScaleAspectFit);
    icon->setAlpha(0.8);
    dragIcon_ = icon;
    view_->addSubview(icon);
    // Puts the icon under the finger at once, before the first move.
    moveDrag(inWindow);
}

void TabBarController::moveDrag(const Point& inWindow)
{
    if (dragFrom_ < 0 || !dragIcon_)
        return;
    const Point local = view_->convertPointFromView(inWindow, nullptr);
    dragIcon_->setCenter(local);
    dragIcon_->raise();
    const int slot = tabBar_->itemIndexAtPoint(tabBar_->convertPointFromView(inWindow, nullptr));
    // The More item and places off the bar are no target, so the mark is taken away there.
    tabBar_->setDropTarget(slot >= 0 && slot < barSlots() ? slot : -1);
}

void TabBarController::endDrag(const Point& inWindow)
{
    const int from = dragFrom_;
    // Reset before the early returns, so that a cancelled drag leaves nothing behind.
    dragFrom_ = -1;
    if (dragIcon_) {
        dragIcon_->setHidden(true);
        dragIcon_->deleteLater();
        dragIcon_ = nullptr;
    }
    tabBar_->setDropTarget(-1);
    // A negative x is the sign of a cancelled drag, as passed by the handler in loadView.
    if (from < 0 || inWindow.x() < 0)
        return;
    // The drop goes by the final point, not by the slot last marked.
    const int slot = tabBar_->itemIndexAtPoint(tabBar_->convertPointFromView(inWindow, nullptr));
    if (slot >= 0 && slot < barSlots())
        moveTabToBarPosition(from, slot);
}

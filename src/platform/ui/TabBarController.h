// TabBarController: screens chosen by a tab bar at the bottom. With more than
// five, the fifth place is "More": a navigation controller listing the rest,
// whose Edit button opens the editor for which tabs sit in the bar. The tab
// bar controller refers to the screens it shows; it never owns or deletes them.
#pragma once

#include "TabBarControllerDelegate.h"

#include "ViewController.h"
#include "Weak.h"

#include "TabBar.h"
#include "TabCustomizeView.h"

class MoreListController;
class NavigationController;
class TabBar;
class TabBarController;
class TabBarItem;
class TabCustomizeView;


class TabBarController : public ViewController {
    Q_OBJECT
public:
    static constexpr int kNotFound = 2147483647;
    static constexpr int kMaxBarItems = 5;
    static constexpr int kMoreIndex = 4;

    explicit TabBarController(QObject* parent = nullptr);
    ~TabBarController() override;

    QList<ViewController*> viewControllers() const;
    // Every screen becomes customisable again; the selected one stays selected when it is still there.
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false);
    QList<ViewController*> customizableViewControllers() const;
    void setCustomizableViewControllers(const QList<ViewController*>& controllers);

    // The More navigation controller while the More tab is chosen.
    ViewController* selectedViewController() const { return selected_.data(); }
    void setSelectedViewController(ViewController* controller);
    // The chosen screen's place; 4 while the More list itself shows; kNotFound with none.
    int selectedIndex() const;
    // A place of 4 or more with a More list shows that screen inside it.
    void setSelectedIndex(int index);

    NavigationController* moreNavigationController();
    bool hasMoreTab() const { return viewControllers().size() > kMaxBarItems; }
    TabBar* tabBar();

    TabBarControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(TabBarControllerDelegate* delegate) { delegate_.reset(delegate); }

    // The editor ("Configure") over the screens; Done ends it.
    void beginCustomizingTabBar();
    void endCustomizingTabBar();
    bool isCustomizing() const { return editor_ != nullptr; }
    TabCustomizeView* customizeView() const;
    // Puts the screen at a place into a place of the bar (when both may move); the two swap.
    bool moveTabToBarPosition(int from, int barPosition);

    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;

protected:
    QList<ViewController*> visibleChildren() const override;

private:
    friend class ViewController;
    friend class NavigationController;
    friend class MoreListController;
    friend class MoreNavigationController;
    friend class TabCustomizeView;

    void rebuildBar();
    void tabItemsChanged();
    void bottomBarChanged(bool animated);
    void layoutContent();
    void select(ViewController* controller);
    void userSelected(int barIndex);
    void showInMore(int index, bool animated);
    void returnLent();
    void moreStackChanged();
    int barSlots() const;
    void beginDrag(int index, const Point& inWindow);
    void moveDrag(const Point& inWindow);
    void endDrag(const Point& inWindow);

    QList<QPointer<ViewController>> controllers_;
    QList<QPointer<ViewController>> customizable_;
    QPointer<ViewController> selected_;
    // Parts of the view: the view may go before the controller does.
    QPointer<View> content_;
    QPointer<TabBar> tabBar_;
    TabBarItem* moreItem_ = nullptr;
    NavigationController* more_ = nullptr;
    MoreListController* moreList_ = nullptr;
    int chosen_ = -1;
    QPointer<NavigationController> lentNav_;
    QPointer<ViewController> lentRoot_;
    QPointer<ViewController> inMore_;
    Weak<TabBarControllerDelegate> delegate_;
    QPointer<TabCustomizeView> editor_;
    QList<QPointer<ViewController>> orderAtBegin_;
    int dragFrom_ = -1;
    QPointer<View> dragIcon_;
};

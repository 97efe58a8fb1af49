// ZVUINoTabBarController: the shell for large screens: the same tab-bar
// interface as a menu column of 240 points on the left and a content area
// on the right that shows the chosen entry, below a header. Without an
// entry the content shows a placeholder picture. It turns to every
// orientation, with a layout for portrait and one for landscape.
#pragma once

#include "NavigationController.h"
#include "ShellEntries.h"
#include "TabShell.h"
#include "ViewController.h"
#include "Weak.h"
#include "ZVUISplitMenuMenuController.h"

#include <QPointer>

class View;

class ZVUINoTabBarController : public ViewController, public TabShell {
    Q_OBJECT
public:
    static constexpr qreal kMenuWidth = 240;
    static constexpr qreal kHeaderHeight = 44;
    static inline const QString kPlaceholderImage = QStringLiteral("Plumexscreen.png");

    explicit ZVUINoTabBarController(QObject* parent = nullptr);
    ~ZVUINoTabBarController() override;

    // Parts of the shell's interface; the header always exists, the top and
    // bottom menu items only when given before the view loads.
    View* mainView() const { return mainView_.data(); }
    View* headerView() const { return headerView_.data(); }
    View* menuTopItem() const { return menuTopItem_.data(); }
    void setMenuTopItem(View* item);
    View* menuBottomItem() const { return menuBottomItem_.data(); }
    void setMenuBottomItem(View* item);
    ZVUISplitMenuMenuController* menuController() const { return menuController_.data(); }
    // The content area's navigation controller (bar hidden): its one screen is the chosen entry.
    NavigationController* contentNavigationController() const { return intermediateNav_.data(); }
    ViewController* placeholderController() const { return dummyChild_.data(); }

    void loadView() override;
    void viewDidLoad() override;

    ViewController* shellController() override { return this; }
    QList<ViewController*> viewControllers() const override;
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false) override;
    int selectedIndex() const override { return selectedIndex_; }
    void setSelectedIndex(int index) override { setSelectedIndex(index, false); }
    // andPopIfDuplicate: pop is set when the user chose the entry in the menu.
    void setSelectedIndex(int index, bool andPopIfDuplicate);
    ViewController* selectedViewController() const override;
    void setSelectedViewController(ViewController* controller) override;
    TabShellDelegate* shellDelegate() const override { return delegate_.get(); }
    void setShellDelegate(TabShellDelegate* delegate) override { delegate_.reset(delegate); }
    TabBar* tabBar() override { return nullptr; }
    NavigationController* moreNavigationController() override { return nullptr; }
    QList<ViewController*> customizableViewControllers() const override { return {}; }
    void setCustomizableViewControllers(const QList<ViewController*>&) override {}

    void setupPortraitMode();
    void setupLandscapeMode();

    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    void viewWillAppear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(Orientation orientation, double duration) override;

protected:
    QList<ViewController*> visibleChildren() const override;

private:
    void applyLayout(bool portrait);
    ViewController* contentRoot() const;
    ViewController* makePlaceholder();

    Weak<TabShellDelegate> delegate_;
    int selectedIndex_ = 0;
    QList<QPointer<ViewController>> viewControllers_;
    QPointer<View> mainView_;
    QPointer<View> headerView_;
    QPointer<View> menuTopItem_;
    QPointer<View> menuBottomItem_;
    QPointer<ZVUISplitMenuMenuController> menuController_;
    QPointer<ViewController> dummyChild_;
    QPointer<NavigationController> intermediateNav_;
    ShellEntries entries_;
};

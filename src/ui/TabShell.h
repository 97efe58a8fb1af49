// TabShell: the tab-bar controller interface that the application delegate
// and the menu subsystem use of either shell: the tab bar for handheld
// screens (ZVTabBarController) or the side menu for large ones
// (ZVUINoTabBarController). Both keep entry controllers that have no owner
// while they list them.
#pragma once

#include <QList>

class NavigationController;
class TabBar;
class TabShell;
class ViewController;

// What a shell tells its delegate (the application delegate); every operation is optional.
class TabShellDelegate {
public:
    virtual ~TabShellDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(TabShell*, ViewController*) { return true; }
    // The user chose an entry.
    virtual void tabBarControllerDidSelectViewController(TabShell*, ViewController*) {}
    virtual void tabBarControllerDidEndCustomizingViewControllers(TabShell*, const QList<ViewController*>&, bool /*changed*/) {}
};

class TabShell {
public:
    static constexpr int kNotFound = 2147483647;

    virtual ~TabShell() = default;

    // The shell as a screen: the window's root.
    virtual ViewController* shellController() = 0;

    virtual QList<ViewController*> viewControllers() const = 0;
    virtual void setViewControllers(const QList<ViewController*>& controllers, bool animated = false) = 0;
    // kNotFound when none is selected.
    virtual int selectedIndex() const = 0;
    virtual void setSelectedIndex(int index) = 0;
    virtual ViewController* selectedViewController() const = 0;
    virtual void setSelectedViewController(ViewController* controller) = 0;

    virtual TabShellDelegate* shellDelegate() const = 0;
    virtual void setShellDelegate(TabShellDelegate* delegate) = 0;

    // None in the side-menu shell, so the More list and customising do nothing there.
    virtual TabBar* tabBar() = 0;
    virtual NavigationController* moreNavigationController() = 0;
    virtual QList<ViewController*> customizableViewControllers() const = 0;
    virtual void setCustomizableViewControllers(const QList<ViewController*>& controllers) = 0;
};

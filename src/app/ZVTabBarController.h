// ZVTabBarController: the shell for handheld screens: the platform's tab bar
// with its More list. It does not turn before the Now Playing screen has
// loaded (so start-up stays in portrait), and turns freely once it has.
#pragma once

#include "ShellEntries.h"
#include "TabBarController.h"
#include "TabShell.h"
#include "Weak.h"

class ZVTabBarController : public TabBarController, public TabShell {
    Q_OBJECT
public:
    explicit ZVTabBarController(QObject* parent = nullptr);
    ~ZVTabBarController() override;

    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;
    // The class-level memory that rotation was once allowed.
    static void resetForTests();

    ViewController* shellController() override { return this; }
    QList<ViewController*> viewControllers() const override { return TabBarController::viewControllers(); }
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false) override;
    int selectedIndex() const override { return TabBarController::selectedIndex(); }
    void setSelectedIndex(int index) override { TabBarController::setSelectedIndex(index); }
    ViewController* selectedViewController() const override { return TabBarController::selectedViewController(); }
    void setSelectedViewController(ViewController* controller) override { TabBarController::setSelectedViewController(controller); }
    TabShellDelegate* shellDelegate() const override { return shellDelegate_.get(); }
    void setShellDelegate(TabShellDelegate* delegate) override { shellDelegate_.reset(delegate); }
    TabBar* tabBar() override { return TabBarController::tabBar(); }
    NavigationController* moreNavigationController() override { return TabBarController::moreNavigationController(); }
    QList<ViewController*> customizableViewControllers() const override { return TabBarController::customizableViewControllers(); }
    void setCustomizableViewControllers(const QList<ViewController*>& controllers) override
    {
        TabBarController::setCustomizableViewControllers(controllers);
    }

private:
    // Hands the platform's delegate calls on with this shell.
    class Relay : public TabBarControllerDelegate {
    public:
        explicit Relay(ZVTabBarController* shell) : shell_(shell) {}
        bool tabBarControllerShouldSelectViewController(TabBarController*, ViewController* vc) override;
        void tabBarControllerDidSelectViewController(TabBarController*, ViewController* vc) override;
        void tabBarControllerDidEndCustomizingViewControllers(TabBarController*, const QList<ViewController*>& vcs,
                                                              bool changed) override;

    private:
        ZVTabBarController* shell_;
    };

    Relay relay_;
    Weak<TabShellDelegate> shellDelegate_;
    ShellEntries entries_;
};

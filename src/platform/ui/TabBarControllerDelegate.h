// TabBarControllerDelegate: asked before and told after a tab is chosen, and told about customising; every operation is optional.
#pragma once

#include <QList>

class TabBarController;
class ViewController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(TabBarController*, ViewController*) { return true; }
    virtual void tabBarControllerDidSelectViewController(TabBarController*, ViewController*) {}
    virtual void tabBarControllerWillBeginCustomizingViewControllers(TabBarController*, const QList<ViewController*>&) {}
    virtual void tabBarControllerWillEndCustomizingViewControllers(TabBarController*, const QList<ViewController*>&, bool /*changed*/) {}
    virtual void tabBarControllerDidEndCustomizingViewControllers(TabBarController*, const QList<ViewController*>&, bool /*changed*/) {}
};

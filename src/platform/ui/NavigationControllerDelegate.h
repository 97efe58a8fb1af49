// NavigationControllerDelegate: told before and after a navigation controller shows a screen; both optional.
#pragma once


class NavigationController;
class ViewController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController*, ViewController*, bool /*animated*/) {}
    virtual void navigationControllerDidShowViewController(NavigationController*, ViewController*, bool /*animated*/) {}
};

// NavigationController: a stack of screens under a navigation bar (and an
// optional toolbar): push, pop, pop to a screen or to the root, set the whole
// stack, animated or not, with the appearance calls and the delegate told
// before and after a screen is shown. The stack keeps a screen without an
// owner alive while it is on it.
#pragma once

#include "NavigationControllerDelegate.h"

#include "ViewController.h"
#include "Weak.h"

#include "NavigationBar.h"
#include "Toolbar.h"

class NavigationBar;
class NavigationController;
class Toolbar;


class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* rootViewController = nullptr, QObject* parent = nullptr);
    ~NavigationController() override;

    QList<ViewController*> viewControllers() const;
    void setViewControllers(const QList<ViewController*>& controllers, bool animated = false);
    void pushViewController(ViewController* controller, bool animated);
    ViewController* popViewControllerAnimated(bool animated);
    QList<ViewController*> popToViewController(ViewController* controller, bool animated);
    QList<ViewController*> popToRootViewControllerAnimated(bool animated);
    ViewController* topViewController() const;
    // The top screen, or what it presents.
    ViewController* visibleViewController() const;

    NavigationBar* navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar* toolbar();
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);

    NavigationControllerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(NavigationControllerDelegate* delegate) { delegate_.reset(delegate); }

    // A screen on the stack that hides the bottom bar hides the tab bar around it.
    bool wantsBottomBarHidden() const;
    bool isTransitioning() const { return transition_ != 0; }

    static constexpr double kPushDuration = 0.35;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation orientation) override;

protected:
    QList<ViewController*> visibleChildren() const override;
    // After every change of the stack (the More list follows its borrowed stacks here).
    virtual void stackDidChange() {}
    // Changes the stack; adopt: keep screens without owner (the tab bar's own are not).
    void changeStack(const QList<ViewController*>& stack, bool animated, bool adopt);
    // When a tab's stack is shown inside the More list, its changes go there.
    void lendTo(NavigationController* borrower);
    NavigationController* borrower() const { return lentTo_.data(); }
    void takeBackStack(const QList<ViewController*>& stack);

private:
    friend class TabBarController;
    Rect contentFrame() const;
    void layoutBars();
    void finishTransition();
    void updateBarsForTop(bool animated);
    void showTopView();

    QList<QPointer<ViewController>> stack_;
    // Parts of the view: the view may go before the controller does.
    QPointer<View> content_;
    QPointer<NavigationBar> bar_;
    QPointer<Toolbar> toolbar_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    Weak<NavigationControllerDelegate> delegate_;
    quint64 transition_ = 0;
    quint64 transitionSeq_ = 0;
    std::function<void()> finishPending_;
    QPointer<NavigationController> lentTo_;
};

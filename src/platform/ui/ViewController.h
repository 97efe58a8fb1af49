// ViewController: one screen: a root view made on first use, the appearance
// calls in the platform's order (viewDidLoad, will and did appear, will and
// did disappear), its navigation and tab items, editing, rotation and modal
// presentation over any controller. A controller shown by a container is
// referred to, not owned; one pushed or presented without an owner is kept
// while it is shown and released after.
#pragma once

#include "Event.h"
#include "Window.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class BarButtonItem;
class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class View;

class ViewController : public QObject {
    Q_OBJECT
public:
    using Orientation = Window::Orientation;

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The root view, loaded (loadView, then viewDidLoad) on first use.
    View* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    // The controller takes the view over; the one it had before is released
    // unless something else holds it.
    void setView(View* view);
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    virtual void didReceiveMemoryWarning() {}

    // Called by the containers; subclasses call the base first.
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // On screen, or on its way there.
    bool isVisible() const { return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared; }

    QString title() const { return title_; }
    // Also the title of the navigation item and of the tab bar item.
    virtual void setTitle(const QString& title);
    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();
    // The controller keeps an item that has no owner.
    void setTabBarItem(TabBarItem* item);

    ViewController* parentViewController() const { return parent_.data(); }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;

    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }
    QList<BarButtonItem*> toolbarItems() const;
    void setToolbarItems(const QList<BarButtonItem*>& items, bool animated = false);

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    // An Edit / Done item that toggles editing.
    BarButtonItem* editButtonItem();

    // Modal screens: shown over the whole window; a controller that already
    // presents one presents over it.
    void presentModalViewController(ViewController* controller, bool animated);
    void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    // Dismisses what this controller presents, or, when it presents nothing,
    // the presentation it is part of.
    void dismissModalViewControllerAnimated(bool animated);
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* modalViewController() const { return presented_.data(); }
    ViewController* presentedViewController() const { return presented_.data(); }
    ViewController* presentingViewController() const { return presenting_.data(); }
    static constexpr double kModalDuration = 0.3;

    // Rotation; the default allows portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(Orientation orientation);
    virtual void willRotateToInterfaceOrientation(Orientation orientation, double duration);
    virtual void willAnimateRotationToInterfaceOrientation(Orientation orientation, double duration);
    virtual void didRotateFromInterfaceOrientation(Orientation from);
    Orientation interfaceOrientation() const;

    // Touches that reach the root view come here next; the default hands them to the view's superview.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Appearance from a container or the window: each call happens once per
    // change of state (a controller that already appears is not told again).
    void beginAppearance(bool appearing, bool animated);
    void endAppearance();

protected:
    // The children a container shows at the moment (appearance and rotation go on to them).
    virtual QList<ViewController*> visibleChildren() const { return {}; }
    void setParentViewController(ViewController* parent) { parent_ = parent; }
    // Keeps a controller that has no owner while this container shows it.
    void adopt(ViewController* child);
    // Releases an adopted child once nothing shows it any more (at the next pass).
    void releaseIfUnused(ViewController* child);

private:
    friend class Window;
    friend class NavigationController;
    friend class TabBarController;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    ViewController* screenRoot();
    Window* hostWindow();

    QPointer<View> view_;
    QString title_;
    NavigationItem* navigationItem_ = nullptr;
    QPointer<TabBarItem> tabBarItem_;
    QPointer<ViewController> parent_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    QPointer<Window> window_;
    QPointer<BarButtonItem> editButton_;
    QList<QPointer<BarButtonItem>> toolbarItems_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool hidesBottomBar_ = false;
    bool editing_ = false;
    bool adopted_ = false;
    bool loading_ = false;
};

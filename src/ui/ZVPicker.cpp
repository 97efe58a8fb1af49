/*
 * Builds a panel of toolbar and content, slides it in, and takes it out again. A concrete picker
 * starts the slide from its own constructor, as the content comes from its makePickerContent. The
 * delegate hears of the shown panel after a delay, and of Done at each press. Done does not close
 * the panel: that takes a call of dismissMe, which also schedules the deletion.
 */
#include "ZVPicker.h"

#include "Animation.h"
#include "BarButtonItem.h"
#include "Scheduler.h"
#include "TextField.h"
#include "Toolbar.h"
#include "Window.h"

ZVPicker::ZVPicker(QObject* parent) : ViewController(parent) {}

ZVPicker::~ZVPicker()
{
    // Asking for an unloaded view here would build one, through a pure virtual method whose
    // override is already gone.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void ZVPicker::loadView()
{
    const qreal width = Window::keyWindow() ? Window::keyWindow()->logicalSize().width() : 320;
    View* content = makePickerContent(width);
    const qreal height = kToolbarHeight + (content ? content->frame().height() : 0);
    auto* panel = new View(Rect(0, 0, width, height));
    // The flexible top margin keeps the panel at the bottom edge when its container changes
    // height.
    panel->setAutoresizingMask(View::FlexibleWidth | View::FlexibleTopMargin);
    toolbar_ = new Toolbar(Rect(0, 0, width, kToolbarHeight));
    toolbar_->setAutoresizingMask(View::FlexibleWidth);
    toolbar_->setBarStyle(Toolbar::Style::Black);
    toolbar_->setItems({new BarButtonItem(BarButtonItem::SystemItem::FlexibleSpace),
                        new BarButtonItem(BarButtonItem::SystemItem::Done, Action(this, &ZVPicker::doDone))});
    panel->addSubview(toolbar_);
    if (content) {
        content->setFrame(Rect(0, kToolbarHeight, width, content->frame().height()));
        content->setAutoresizingMask(View::FlexibleWidth);
        panel->addSubview(content);
    }
    setView(panel);
}

void ZVPicker::slideIn()
{
    Window* window = Window::keyWindow();
    View* panel = view();
    const qreal bottom = window ? window->logicalSize().height() : panel->frame().bottom();
    Rect frame = panel->frame();
    // The panel starts just below the edge: in a window 480 high, a panel of 260 begins with its
    // top at 480 and ends with it at 220.
    frame.moveTop(bottom);
    panel->setFrame(frame);
    Animation::Options o;
    o.duration = kSlideDuration;
    Animation::animate(o, [&] {
        Rect shown = panel->frame();
        shown.moveBottom(bottom);
        panel->setFrame(shown);
    });
    // The delay of 0.5 s is longer than the slide of 0.3 s, so the delegate is told when the panel
    // has arrived.
    Scheduler::instance().after(this, QStringLiteral("initDone"), kInitDoneDelay, [this] { initDone(); });
}

void ZVPicker::slideInOver(View* container)
{
    View* panel = view();
    if (container) {
        Rect frame = panel->frame();
        frame.setWidth(container->bounds().width());
        frame.moveTop(container->bounds().height());
        panel->setFrame(frame);
    }
    const qreal bottom = container ? container->bounds().height() : panel->frame().bottom();
    Animation::Options o;
    o.duration = kSlideDuration;
    Animation::animate(o, [&] {
        Rect shown = panel->frame();
        shown.moveBottom(bottom);
        panel->setFrame(shown);
    });
    Scheduler::instance().after(this, QStringLiteral("initDone"), kInitDoneDelay, [this] { initDone(); });
}

void ZVPicker::initDone()
{
    if (ZVPickerDelegate* d = delegate_.get())
        d->ZVPickerDidShow(this);
}

void ZVPicker::doDone()
{
    // The delegate's answer is not used here, so the panel stays where it is.
    if (ZVPickerDelegate* d = delegate_.get())
        d->ZVPickerShouldReturn(this);
}

void ZVPicker::dismissMe()
{
    if (dismissed_)
        return;
    // Set before the delegate is told, so a dismissMe called from within ZVPickerWillHide returns
    // at once and the release is scheduled only once.
    dismissed_ = true;
    ZVPickerDelegate* d = delegate_.get();
    // A field that shows the picker as its input view hides it itself.
    if (d && !dynamic_cast<TextField*>(d))
        d->ZVPickerWillHide(this);
    if (isViewLoaded()) {
        View* panel = view();
        Window* window = Window::keyWindow();
        const qreal bottom = window ? window->logicalSize().height() : panel->frame().bottom();
        Animation::Options o;
        o.duration = kSlideDuration;
        Animation::animate(o, [&] {
            Rect hidden = panel->frame();
            // The top goes 10 points past the edge, to 490 in a window 480 high.
            hidden.moveTop(bottom + kHideMargin);
            panel->setFrame(hidden);
        });
    }
    // Waits out the 0.3 s slide; deleteLater then leaves the deletion to the event loop.
    Scheduler::instance().after(this, QStringLiteral("release"), kReleaseDelay, [this] { deleteLater(); });
}

/*
 * Tracks which field or text view of a dialog is being edited and slides the dialog's content so
 * that the keyboard does not cover it. The delegate callbacks record the edited view in
 * currentEdit_, and the two keyboard handlers, registered only from appearing to disappearing,
 * read that record to decide whether and how far to move mainView_. The end of a text field's edit
 * is passed on to textFieldShouldReturn, guarded by committing_ against re-entry. A dialog must
 * call setContent before viewDidLoad for its content to be coloured and moved.
 */
#include "ZVScrollingDialogView.h"

#include "Animation.h"
#include "Color.h"
#include "Keyboard.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "NowPlayingAccess.h"
#include "TextField.h"
#include "TextView.h"

ZVScrollingDialogView::ZVScrollingDialogView(QObject* parent) : ViewController(parent) {}

// The keyboard handlers capture this, so they must be gone before the object is. Stopping again
// after viewWillDisappear has already done so is the normal case.
ZVScrollingDialogView::~ZVScrollingDialogView() { stopObservingKeyboard(); }

bool ZVScrollingDialogView::isInPlayerManagementPage() const
{
    // A dialog with no navigation controller casts null to null and gets the light look. The
    // answer depends on where the dialog sits at the moment of asking, and viewDidLoad asks only
    // once for the backgrounds.
    return dynamic_cast<PlayerManagementNavigation*>(navigationController()) != nullptr;
}

QColor ZVScrollingDialogView::bvBackgroundColor() const
{
    return isInPlayerManagementPage() ? Color::rgb255(23, 59, 102) : Color::rgb255(243, 247, 252);
}

QColor ZVScrollingDialogView::bvTextColor() const { return isInPlayerManagementPage() ? Color::white(1.0) : Color::darkText(); }

QColor ZVScrollingDialogView::bvLightTextColor() const { return isInPlayerManagementPage() ? Color::white(0.667) : Color::white(0.333); }

void ZVScrollingDialogView::setContent(ScrollView* scroll, Control* main)
{
    scroll->addSubview(main);
    // The scrollable size is read from main's frame here and is not followed later, so main needs
    // its final size before this call.
    scroll->setContentSize(main->frame().size());
    scroll->setAutoresizingMask(View::FlexibleHeight | View::FlexibleWidth);
    main->addTarget(Action(this, &ZVScrollingDialogView::hitBackground), Control::TouchUpInside);
    scrollView_ = scroll;
    mainView_ = main;
    setView(scroll);
}

void ZVScrollingDialogView::viewDidLoad()
{
    ViewController::viewDidLoad();
    if (mainView_)
        mainView_->setBackgroundColor(bvBackgroundColor());
    view()->setBackgroundColor(bvBackgroundColor());
}

void ZVScrollingDialogView::observeKeyboard()
{
    // Registering twice would run each handler twice per notification.
    if (hasNotifiers_)
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Keyboard::kWillShow, nullptr, [this](const Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, Keyboard::kWillHide, nullptr, [this](const Notification& n) { keyboardWillHide(n); });
    hasNotifiers_ = true;
}

void ZVScrollingDialogView::stopObservingKeyboard()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Keyboard::kWillShow);
    center.removeObserver(this, Keyboard::kWillHide);
    hasNotifiers_ = false;
}

void ZVScrollingDialogView::viewWillAppear(bool animated)
{
    observeKeyboard();
    reSizeContent();
    ViewController::viewWillAppear(animated);
}

void ZVScrollingDialogView::viewWillDisappear(bool animated)
{
    // Observation stops before the edit is ended, so a hide notification caused by hitBackground
    // starts no animation on a screen that is leaving.
    stopObservingKeyboard();
    hitBackground();
    ViewController::viewWillDisappear(animated);
}

void ZVScrollingDialogView::willRotateToInterfaceOrientation(Orientation orientation, double duration)
{
    reSizeContent();
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
}

bool ZVScrollingDialogView::textFieldShouldBeginEditing(TextField* field)
{
    currentEdit_ = field;
    return true;
}

void ZVScrollingDialogView::textFieldDidEndEditing(TextField* field)
{
    // The next field may have begun already (it takes over from this one).
    if (currentEdit_ == field)
        currentEdit_.clear();
    // textFieldShouldReturn may resign the field and so end up here again; the flag stops that
    // second round.
    if (committing_)
        return;
    committing_ = true;
    textFieldShouldReturn(field);
    committing_ = false;
}

bool ZVScrollingDialogView::textViewShouldBeginEditing(TextView* textView)
{
    currentEdit_ = textView;
    return true;
}

void ZVScrollingDialogView::textViewDidEndEditing(TextView* textView)
{
    if (currentEdit_ == textView)
        currentEdit_.clear();
}

void ZVScrollingDialogView::hitBackground()
{
    if (isViewLoaded())
        view()->endEditing(true);
}

bool ZVScrollingDialogView::editsInside() const
{
    View* edited = currentEdit_.data();
    // An edit in a view outside mainView_ must not move this dialog. The pointers are weak, so a
    // destroyed view counts as no edit.
    return edited && mainView_ && edited->isDescendantOfView(mainView_);
}

void ZVScrollingDialogView::keyboardWillShow(const Notification& notification)
{
    if (!editsInside())
        return;
    Control* main = mainView_.data();
    View* field = currentEdit_.data();
    const Rect keyboard = main->convertRectFromView(Keyboard::rectFromValue(notification.userInfo.value(Keyboard::kFrameEndKey)), nullptr);
    const Rect edited = field->convertRectToView(field->bounds(), main);
    // Both rectangles are in main's coordinates. A field at y 274 and 31 high has its lower edge
    // at 307 with the 2-point gap; a keyboard top at 200 gives an offset of 107, a top at 307 or
    // below gives 0.
    const qreal lowerEdge = edited.y() + edited.height() + 2.0;
    keyboardOffset_ = keyboard.top() >= lowerEdge ? 0.f : float(lowerEdge - keyboard.top());
    Animation::Options options;
    options.duration = notification.userInfo.value(Keyboard::kAnimationDurationKey).toDouble(0.3);
    const qreal offset = keyboardOffset_;
    Animation::animate(options, [main, offset] { main->setFrame(main->bounds().translated(0, -offset)); });
}

void ZVScrollingDialogView::keyboardWillHide(const Notification& notification)
{
    if (!editsInside() || keyboardOffset_ == 0)
        return;
    Control* main = mainView_.data();
    Animation::Options options;
    options.duration = notification.userInfo.value(Keyboard::kAnimationDurationKey).toDouble(0.3);
    const qreal offset = keyboardOffset_;
    Animation::animate(options, [main, offset] {
        Rect frame = main->frame();
        frame.translate(0, offset);
        main->setFrame(frame);
    });
}

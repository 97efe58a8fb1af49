// ZVPicker: a panel with a Done button that slides up from the bottom of the
// screen and reports to its delegate; the base of the time picker and the
// options picker. After dismissMe it slides out and releases itself 0.5 s
// later, so whoever made it holds it by a guarded pointer only.
#pragma once

#include "ViewController.h"
#include "Weak.h"

class Toolbar;
class ZVPicker;

// ZVPickerShouldReturn is required; the other two are optional.
class ZVPickerDelegate {
public:
    virtual ~ZVPickerDelegate() = default;
    // Done was pressed; the answer says whether the value was taken.
    virtual bool ZVPickerShouldReturn(ZVPicker* picker) = 0;
    virtual void ZVPickerDidShow(ZVPicker*) {}
    virtual void ZVPickerWillHide(ZVPicker*) {}
};

class ZVPicker : public ViewController {
    Q_OBJECT
public:
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kInitDoneDelay = 0.5;
    static constexpr double kReleaseDelay = 0.5;
    static constexpr qreal kToolbarHeight = 44;
    static constexpr qreal kHideMargin = 10;

    ~ZVPicker() override;

    ZVPickerDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ZVPickerDelegate* delegate) { delegate_.reset(delegate); }

    // The Done button's action.
    void doDone();
    void initDone();
    // Slides the view out and releases the picker 0.5 s later.
    void dismissMe();
    bool isDismissed() const { return dismissed_; }
    Toolbar* toolbar() const { return toolbar_; }

protected:
    explicit ZVPicker(QObject* parent = nullptr);
    // The concrete picker's view below the toolbar (the "interface file").
    virtual View* makePickerContent(qreal width) = 0;
    void loadView() override;
    // init: the view slides in against the key window's bounds, initDone follows.
    void slideIn();
    // Against a container's bounds (the shell), the view taking its width.
    void slideInOver(View* container);

private:
    Weak<ZVPickerDelegate> delegate_;
    Toolbar* toolbar_ = nullptr;
    bool dismissed_ = false;
};

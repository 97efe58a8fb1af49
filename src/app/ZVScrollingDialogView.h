// ZVScrollingDialogView: the base of a dialog whose content (mainView, a
// control that ends all editing when touched) scrolls and moves up clear of
// the keyboard while one of its text fields or text views is edited. Ending
// a field's edit in any way commits it through textFieldShouldReturn, which
// each dialog provides. Inside the player-management page it takes the dark
// look.
#pragma once

#include "Control.h"
#include "ScrollView.h"
#include "TextFieldDelegate.h"
#include "TextViewDelegate.h"
#include "ViewController.h"

#include <QColor>
#include <QPointer>

struct Notification;
class TextField;

class ZVScrollingDialogView : public ViewController, public TextFieldDelegate, public TextViewDelegate {
    Q_OBJECT
public:
    explicit ZVScrollingDialogView(QObject* parent = nullptr);
    ~ZVScrollingDialogView() override;

    // Dark inside a Now Playing page (the navigation controller answers pageName), light elsewhere.
    bool isInPlayerManagementPage() const;
    QColor bvBackgroundColor() const;
    QColor bvTextColor() const;
    QColor bvLightTextColor() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(Orientation orientation, double duration) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }

    bool textFieldShouldBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textViewShouldBeginEditing(TextView* textView) override;
    void textViewDidEndEditing(TextView* textView) override;

    // Ends all editing (committing the field being edited).
    void hitBackground();
    // Lays the content out; runs before appearing and before rotating.
    virtual void reSizeContent() {}

    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);

    ScrollView* scrollView() const { return scrollView_.data(); }
    Control* mainView() const { return mainView_.data(); }
    // The text field or text view being edited.
    View* currentEdit() const { return currentEdit_.data(); }
    float keyboardOffset() const { return keyboardOffset_; }
    bool hasNotifiers() const { return hasNotifiers_; }

protected:
    // The dialog's content: a scroll view as the screen's view holding
    // mainView, of the content's size.
    void setContent(ScrollView* scroll, Control* main);
    void observeKeyboard();
    void stopObservingKeyboard();
    // True while a field's value is being committed (ending its edit commits it once).
    bool isCommitting() const { return committing_; }

private:
    bool editsInside() const;

    QPointer<ScrollView> scrollView_;
    QPointer<Control> mainView_;
    QPointer<View> currentEdit_;
    float keyboardOffset_ = 0;
    bool hasNotifiers_ = false;
    bool committing_ = false;
};

// BVFundament: the base of the settings, party-mode and every list and menu
// screen: a grouped gesture table in editing mode on a pale blue-grey
// background, the Now Playing shortcut, closing the edited field when the
// user touches elsewhere, no swipe while a field is edited, the view moving
// up for a time input inside a row, and one confirming action for its
// action sheets.
#pragma once

#include "ActionSheetDelegate.h"
#include "BVBaseDelegate.h"
#include "TableViewController.h"
#include "TextField.h"
#include "TextFieldDelegate.h"
#include "Value.h"

#include <QPointer>
#include <QVariant>

#include <functional>

class BVTableView;
struct Notification;

class BVFundament : public TableViewController,
                    public TextFieldDelegate,
                    public ActionSheetDelegate,
                    public BVHitNotification,
                    public BVWillSwipe,
                    public BVShowNowPlaying {
    Q_OBJECT
public:
    static QColor backgroundColor();  // red 243, green 247, blue 252 of 255
    static constexpr qreal kKeyboardShift = 210;
    static constexpr qreal kPickerShift = 165;
    static constexpr double kMoveDuration = 0.3;
    static constexpr qreal kFieldMargin = 5;
    // The shortcut's right edge on the navigation bar.
    static constexpr qreal kNowPlayingButtonRight = 95;

    using SheetAction = std::function<void(const QVariant& parameter)>;

    explicit BVFundament(TableView::Style style = TableView::Style::Plain, QObject* parent = nullptr);
    // initWithRootTitle:andCommand:, the initialiser of screens named by a
    // menu item; here both are ignored.
    BVFundament(const QString& rootTitle, const Value& command, QObject* parent = nullptr);
    ~BVFundament() override;

    // The table is always grouped, whatever style the screen was made with.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The Now Playing shortcut at the right of the navigation bar; subclasses
    // call it when they set up their navigation item.
    virtual void createRightBarButton();

    // The text field inside this screen that is being edited, or none.
    TextField* currentEdit() const { return currentEdit_.data(); }
    bool hasNotifiers() const { return hasNotifiers_; }

    // What the first button of the screen's action sheet runs, with its parameter (released once run).
    void setActionSelector(SheetAction action, const QVariant& parameter = QVariant());
    QVariant actionParameter() const { return actionParameter_; }

    // Text fields inside the rows hand their editing events here.
    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    // Return in a row's field acts as selecting the row; the field keeps the keyboard.
    bool textFieldShouldReturn(TextField* field) override;

    void hitNotification(const TouchSet& touches, const Event& event) override;
    bool willSwipe(int direction, const Event& event) override;
    void showNowPlaying(QObject* sender) override;

    void actionSheetClickedButtonAtIndex(ActionSheet* sheet, int buttonIndex) override;

    void keyboardWillShow(const Notification& notification);
    void keyboardWillHide(const Notification& notification);
    // Shrinks (up) or grows the screen's view by the height, and scrolls the field into view.
    void setViewMovedUp(bool up, qreal height, TextField* field);
    void setViewMovedDown(View* view, bool state, qreal height);
    qreal getKeyboardHeight(View* view) const;

protected:
    // The edited field resigns and is forgotten.
    void endCurrentEdit();

private:
    // A time input inside this screen's table, else none.
    TextField* timeInputInTable(const Notification& notification);
    void removeKeyboardObservers();

    QPointer<TextField> currentEdit_;
    SheetAction actionSelector_;
    QVariant actionParameter_;
    bool hasNotifiers_ = false;
};

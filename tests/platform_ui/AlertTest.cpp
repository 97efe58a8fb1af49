// Alerts and action sheets: shown without blocking, the delegate told the button index.
#include "UiTestSupport.h"

#include "ActionSheet.h"
#include "AlertPresenter.h"
#include "AlertView.h"
#include "Button.h"
#include "TextField.h"

#include <QPointer>

#include <memory>

using namespace ui_test;

namespace {
// Puts alert views and action sheets in a window, taps their buttons with a simulated finger, and
// checks button numbering, layout, delegate calls and deletion. Listener acts as the delegate of
// both widgets and writes each call with its index into one log, so a single comparison covers
// order and index; Asker does the same for alerts requested through Alerts::shared(). Tests that
// follow a widget to its end tap a button, compare the log, and call settle() before they expect
// the QPointer to be null.
class AlertTest : public UiTest {};

class Listener : public QObject, public AlertViewDelegate, public ActionSheetDelegate {
public:
    QStringList log;
    QString typed;
    void alertViewClickedButtonAtIndex(AlertView*, int i) override { log << QStringLiteral("clicked %1").arg(i); }
    void alertViewWillDismissWithButtonIndex(AlertView* a, int i) override
    {
        // The text is copied here, while the alert still has its field, because after the
        // dismissal the field can no longer be asked. Alerts without a text field give null, and
        // typed then stays as it was.
        log << QStringLiteral("will dismiss %1").arg(i);
        if (TextField* f = a->textFieldAtIndex(0))
            typed = f->text();
    }
    void alertViewDidDismissWithButtonIndex(AlertView*, int i) override { log << QStringLiteral("did dismiss %1").arg(i); }
    void actionSheetClickedButtonAtIndex(ActionSheet*, int i) override { log << QStringLiteral("sheet %1").arg(i); }
};

// Asks for alerts as a layer without widgets does.
class Asker : public QObject, public AlertDelegate {
public:
    QList<int> clicked;
    void alertClickedButtonAtIndex(int i) override { clicked << i; }
};
}

TEST_F(AlertTest, TheCancelButtonIsFirstAndThePressedButtonsIndexReachesTheDelegate)
{
    Listener listener;
    // The pointer becomes null when the alert is deleted, so the last check can ask whether it is
    // gone without touching freed memory.
    QPointer<AlertView> alert =
        new AlertView(QStringLiteral("Rescan"), QStringLiteral("Rescan the music library now?"), &listener, QStringLiteral("Cancel"),
                      {QStringLiteral("Rescan"), QStringLiteral("Clear and rescan")});
    // Cancel takes 0 and the other titles follow in the order given: "Rescan" is 1 and "Clear and
    // rescan" is 2, which is the button tapped below.
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->numberOfButtons(), 3);
    alert->show();
    EXPECT_TRUE(alert->isShowing());
    savePng(window_.get(), QStringLiteral("alert"));
    finger_->tap(alert->buttonAtIndex(2));
    // The three calls are expected before settle() runs, so the delegate is told during the tap
    // itself; only the deletion is waited for.
    EXPECT_EQ(listener.log, (QStringList{"clicked 2", "will dismiss 2", "did dismiss 2"}));
    settle();
    EXPECT_TRUE(alert.isNull());
}

TEST_F(AlertTest, ASecureTextAlertTakesTheTextBeforeItGoes)
{
    Listener listener;
    auto* alert = new AlertView(QStringLiteral("Password"), QStringLiteral("Enter the server's password"), &listener,
                                QStringLiteral("Cancel"), {QStringLiteral("OK")});
    alert->setAlertViewStyle(AlertView::Style::SecureTextInput);
    alert->show();
    TextField* field = alert->textFieldAtIndex(0);
    // An assertion that stops the test, since the lines below dereference the field.
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_TRUE(field->isFirstResponder());
    field->setText(QStringLiteral("hunter2"));
    finger_->tap(alert->buttonAtIndex(1));
    // Listener reads the field in its will-dismiss call, so a match shows that the text was still
    // there at that point.
    EXPECT_EQ(listener.typed, QStringLiteral("hunter2"));
    EXPECT_EQ(listener.log.first(), QStringLiteral("clicked 1"));
    // The field became first responder when the alert was shown, so dismissing has to give that up
    // again.
    EXPECT_EQ(window_->firstResponder(), nullptr);
}

TEST_F(AlertTest, AnActionSheetNumbersTheDestructiveButtonFirstAndCancelLast)
{
    Listener listener;
    // The cancel title is passed before the destructive one but numbered last: "OK" gets 0,
    // "Later" 1 and "CANCEL" 2.
    QPointer<ActionSheet> sheet = new ActionSheet(QStringLiteral("Do you want to unsync the following players?\nKitchen"), &listener,
                                  QStringLiteral("CANCEL"), QStringLiteral("OK"), {QStringLiteral("Later")});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("OK"));
    sheet->showInView(window_.get());
    // The sheet's lower edge meets the window's height, so it sits flush with the bottom.
    EXPECT_EQ(sheet->frame().bottom(), window_->frame().height());
    savePng(window_.get(), QStringLiteral("action_sheet"));
    finger_->tap(sheet->buttonAtIndex(sheet->cancelButtonIndex()));
    // Of the sheet callbacks Listener overrides just the click, so this one entry is the whole
    // log.
    EXPECT_EQ(listener.log, (QStringList{"sheet 2"}));
    settle();
    EXPECT_TRUE(sheet.isNull());  // gone with the window's overlay
}

TEST_F(AlertTest, AlertButtonsSitSideBySideWhenTwoAndStackWithCancelLastWhenMore)
{
    Listener listener;
    auto* pair = new AlertView(QStringLiteral("Rescan"), QString(), &listener, QStringLiteral("Cancel"), {QStringLiteral("OK")});
    pair->show();
    const Rect cancel = pair->buttonAtIndex(0)->frame();
    const Rect ok = pair->buttonAtIndex(1)->frame();
    // Equal tops put the two buttons on one row, and the strict comparison below demands a gap
    // between them, with cancel on the left.
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_LT(cancel.right(), ok.left());
    EXPECT_EQ(pair->firstOtherButtonIndex(), 1);
    // Takes the first alert away from code, without a tap, before the second one is shown.
    pair->dismissWithClickedButtonIndex(0, false);

    auto* three = new AlertView(QStringLiteral("Rescan"), QString(), &listener, QStringLiteral("Cancel"),
                                {QStringLiteral("Rescan"), QStringLiteral("Clear and rescan")});
    three->show();
    // Screen order differs from index order here: 1 and 2 come from the top down, and cancel,
    // index 0, is last.
    const Rect first = three->buttonAtIndex(1)->frame();
    const Rect second = three->buttonAtIndex(2)->frame();
    const Rect last = three->buttonAtIndex(0)->frame();
    EXPECT_EQ(first.left(), second.left());
    EXPECT_EQ(first.width(), second.width());
    EXPECT_LT(first.bottom(), second.top());
    // The cancel button is a little further apart than the others are from each other.
    EXPECT_GT(last.top() - second.bottom(), second.top() - first.bottom());
    EXPECT_LE(last.bottom(), three->bounds().bottom());
}

TEST_F(AlertTest, AnActionSheetStacksItsButtonsInOrderWithCancelApartAtTheBottom)
{
    Listener listener;
    auto* sheet = new ActionSheet(QStringLiteral("Flush Cache?"), &listener, QStringLiteral("Cancel"), QStringLiteral("Flush"),
                                  {QStringLiteral("Later")});
    sheet->showInView(window_.get());
    // The frames are looked up by role, so this test checks positions without relying on
    // particular index numbers.
    const Rect destructive = sheet->buttonAtIndex(sheet->destructiveButtonIndex())->frame();
    const Rect other = sheet->buttonAtIndex(sheet->firstOtherButtonIndex())->frame();
    const Rect cancel = sheet->buttonAtIndex(sheet->cancelButtonIndex())->frame();
    EXPECT_LT(destructive.bottom(), other.top());
    EXPECT_GT(cancel.top() - other.bottom(), other.top() - destructive.bottom());
    EXPECT_LT(cancel.bottom(), sheet->bounds().bottom());
    // A button added later goes before the cancel one on screen, numbered after it.
    EXPECT_EQ(sheet->addButtonWithTitle(QStringLiteral("Never")), 3);
    // Layout is run by hand so that the frames compared next take the added button into account.
    sheet->layoutSubviews();
    EXPECT_LT(sheet->buttonAtIndex(3)->frame().bottom(), sheet->buttonAtIndex(sheet->cancelButtonIndex())->frame().top());
}

TEST_F(AlertTest, AnAlertAskedForWithoutWidgetsShowsOverTheWindowAndTellsItsDelegate)
{
    // Declared before the asker, so it is destroyed after it and is there for both requests.
    AlertPresenter presenter;
    Asker asker;
    Alerts::shared().show(QStringLiteral("Stream"), QStringLiteral("No audio data found."), QStringLiteral("OK"), &asker);
    // The caller is handed no view to work with, so the alert is found by searching the window's
    // children.
    QPointer<AlertView> alert = window_->findChild<AlertView*>();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isShowing());
    EXPECT_EQ(alert->title(), QStringLiteral("Stream"));
    EXPECT_EQ(alert->message(), QStringLiteral("No audio data found."));
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), QStringLiteral("OK"));
    finger_->tap(alert->buttonAtIndex(0));
    EXPECT_EQ(asker.clicked, QList<int>{0});
    // The first alert must be gone before the second is requested, or the search further down
    // could find the old one.
    settle();
    EXPECT_TRUE(alert.isNull());

    // A delegate gone before the button is pressed hears nothing, and nothing breaks.
    auto gone = std::make_unique<Asker>();
    Alerts::shared().show(QStringLiteral("Stream"), QString(), QStringLiteral("OK"), gone.get());
    alert = window_->findChild<AlertView*>();
    ASSERT_TRUE(alert);
    // The delegate is destroyed while its alert is still on screen, so the tap that follows has
    // nobody left to tell, yet the alert must still close.
    gone.reset();
    finger_->tap(alert->buttonAtIndex(0));
    settle();
    EXPECT_TRUE(alert.isNull());
}

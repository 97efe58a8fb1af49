// Alerts and action sheets: shown without blocking, the delegate told the button index.
#include "UiTestSupport.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Button.h"
#include "TextField.h"

using namespace ui_test;

namespace {
class AlertTest : public UiTest {};

class Listener : public QObject, public AlertViewDelegate, public ActionSheetDelegate {
public:
    QStringList log;
    QString typed;
    void alertViewClickedButtonAtIndex(AlertView*, int i) override { log << QStringLiteral("clicked %1").arg(i); }
    void alertViewWillDismissWithButtonIndex(AlertView* a, int i) override
    {
        log << QStringLiteral("will dismiss %1").arg(i);
        if (TextField* f = a->textFieldAtIndex(0))
            typed = f->text();
    }
    void alertViewDidDismissWithButtonIndex(AlertView*, int i) override { log << QStringLiteral("did dismiss %1").arg(i); }
    void actionSheetClickedButtonAtIndex(ActionSheet*, int i) override { log << QStringLiteral("sheet %1").arg(i); }
};
}

TEST_F(AlertTest, TheCancelButtonIsFirstAndThePressedButtonsIndexReachesTheDelegate)
{
    Listener listener;
    QPointer<AlertView> alert =
        new AlertView(QStringLiteral("Rescan"), QStringLiteral("Rescan the music library now?"), &listener, QStringLiteral("Cancel"),
                      {QStringLiteral("Rescan"), QStringLiteral("Clear and rescan")});
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_EQ(alert->numberOfButtons(), 3);
    alert->show();
    EXPECT_TRUE(alert->isShowing());
    savePng(window_.get(), QStringLiteral("alert"));
    finger_->tap(alert->buttonAtIndex(2));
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
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isSecureTextEntry());
    EXPECT_TRUE(field->isFirstResponder());
    field->setText(QStringLiteral("hunter2"));
    finger_->tap(alert->buttonAtIndex(1));
    EXPECT_EQ(listener.typed, QStringLiteral("hunter2"));
    EXPECT_EQ(listener.log.first(), QStringLiteral("clicked 1"));
    EXPECT_EQ(window_->firstResponder(), nullptr);
}

TEST_F(AlertTest, AnActionSheetNumbersTheDestructiveButtonFirstAndCancelLast)
{
    Listener listener;
    QPointer<ActionSheet> sheet = new ActionSheet(QStringLiteral("Do you want to unsync the following players?\nKitchen"), &listener,
                                  QStringLiteral("CANCEL"), QStringLiteral("OK"), {QStringLiteral("Later")});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("OK"));
    sheet->showInView(window_.get());
    EXPECT_EQ(sheet->frame().bottom(), window_->frame().height());
    savePng(window_.get(), QStringLiteral("action_sheet"));
    finger_->tap(sheet->buttonAtIndex(sheet->cancelButtonIndex()));
    EXPECT_EQ(listener.log, (QStringList{"sheet 2"}));
    settle();
    EXPECT_TRUE(sheet.isNull());  // gone with the window's overlay
}

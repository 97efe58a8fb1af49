// AlertView: a titled message with buttons over the dimmed window, and
// optionally a text field (plain or secure) or two. Showing it never blocks:
// the delegate is told which button was pressed (the cancel button is 0 when
// given). Once shown, the alert belongs to the window and goes after it is dismissed.
#pragma once

#include "AlertViewDelegate.h"
#include "ButtonPanel.h"
#include "Weak.h"

class TextField;

class AlertView : public ButtonPanel {
    Q_OBJECT
public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
              const QStringList& otherButtonTitles = {});

    QString message() const;
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AlertViewDelegate* delegate) { delegate_.reset(delegate); }
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style style);
    TextField* textFieldAtIndex(int index) const;

    void show();

    static constexpr qreal kWidth = 284;

    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    Button* makeButton(int index) const override;
    qreal layoutHeight() override;
    void clickedButtonAtIndex(int index) override;
    // The text fields stop editing first, so the delegate reads their final text.
    void willDismissWithButtonIndex(int index) override;
    void didDismissWithButtonIndex(int index) override;
    double dismissDuration() const override { return 0.2; }
    void animateDismissal(View* overlay) override;

private:
    Label* messageLabel_;
    QList<TextField*> fields_;
    Style style_ = Style::Default;
    Weak<AlertViewDelegate> delegate_;
};

// AlertView: a titled message with buttons over the dimmed window, and
// optionally a text field (plain or secure) or two. Showing it never blocks:
// the delegate is told which button was pressed (the cancel button is 0 when
// given). Once shown, the alert belongs to the window and goes after it is dismissed.
#pragma once

#include "AlertViewDelegate.h"

#include "View.h"
#include "Weak.h"

#include <QStringList>

class AlertView;
class Button;
class Label;
class TextField;


class AlertView : public View {
    Q_OBJECT
public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
              const QStringList& otherButtonTitles = {});

    QString title() const;
    void setTitle(const QString& title);
    QString message() const;
    void setMessage(const QString& message);
    AlertViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(AlertViewDelegate* delegate) { delegate_.reset(delegate); }
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style style);
    TextField* textFieldAtIndex(int index) const;

    int addButtonWithTitle(const QString& title);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const;
    Button* buttonAtIndex(int index) const;

    void show();
    bool isShowing() const { return showing_; }
    // As if the button were pressed, without telling the delegate of the press itself.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    static constexpr qreal kWidth = 284;

    QString accessibilityLabel() const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void rebuildButtons();
    void buttonPressed(int index);
    qreal layoutHeight();

    Label* titleLabel_;
    Label* messageLabel_;
    QStringList titles_;
    QList<Button*> buttons_;
    QList<TextField*> fields_;
    int cancelIndex_ = -1;
    Style style_ = Style::Default;
    Weak<AlertViewDelegate> delegate_;
    View* overlay_ = nullptr;
    bool showing_ = false;
};

// ButtonPanel: the base of alerts and action sheets: a titled panel of
// buttons shown over the dimmed window, numbered from 0, with an optional
// cancel button; a press tells the delegate, then dismisses the panel.
// Once shown, the panel belongs to the window's overlay and goes with it.
#pragma once

#include "View.h"

#include <QStringList>

class Button;
class Font;
class Label;
class Window;

class ButtonPanel : public View {
    Q_OBJECT
public:
    QString title() const;
    void setTitle(const QString& title);

    int addButtonWithTitle(const QString& title);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int firstOtherButtonIndex() const;
    Button* buttonAtIndex(int index) const;

    bool isShowing() const { return showing_; }
    // As if the button were pressed, without telling the delegate of the press itself.
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    QString accessibilityLabel() const override;
    void layoutSubviews() override;

protected:
    ButtonPanel(const Rect& frame, const QString& title, const Font& titleFont);

    Label* titleLabel() const { return titleLabel_; }
    // Sets the titles and cancel index the panel starts with, and makes their buttons.
    void setButtonTitles(const QStringList& titles, int cancelIndex);
    // Makes the buttons anew, after their titles or roles changed.
    void rebuildButtons();
    // Puts the panel in a dimmed overlay over the window; it is showing from then on.
    void presentOver(Window* window, const QColor& dimming);
    View* overlay() const { return overlay_; }
    // The buttons other than the cancel one, in order, then the cancel one a little
    // apart, in a column; returns the y below the last.
    qreal stackButtons(qreal left, qreal y, qreal width, qreal buttonHeight, qreal gap, qreal cancelGap) const;

    // What each kind of panel adds.
    // A button in the panel's look for the index, without title or action.
    virtual Button* makeButton(int index) const = 0;
    // Not the cancel button, nor another special one (an action sheet's destructive button).
    virtual bool isOtherButton(int index) const { return index != cancelIndex_; }
    // Lays the title, buttons and the rest out at the panel's width; returns its height.
    virtual qreal layoutHeight() = 0;
    // Tell the panel's delegate; the panel may be gone after each.
    virtual void clickedButtonAtIndex(int index) = 0;
    virtual void willDismissWithButtonIndex(int index) = 0;
    virtual void didDismissWithButtonIndex(int index) = 0;
    // How the panel goes: for this long, with these changes animated.
    virtual double dismissDuration() const = 0;
    virtual void animateDismissal(View* overlay) = 0;

private:
    void buttonPressed(int index);

    Label* titleLabel_;
    QStringList titles_;
    QList<Button*> buttons_;
    int cancelIndex_ = -1;
    View* overlay_ = nullptr;
    bool showing_ = false;
};

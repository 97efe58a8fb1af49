// ActionSheet: a choice of actions that slides up from the bottom of the
// window: a title, then the destructive button, the others and the cancel
// button, numbered in that order from 0. Showing it never blocks; the
// delegate is told the button index. Once shown, it belongs to the window.
#pragma once

#include "ActionSheetDelegate.h"

#include "View.h"
#include "Weak.h"

#include <QStringList>

class ActionSheet;
class Button;
class Label;
class TabBar;
class Toolbar;


class ActionSheet : public View {
    Q_OBJECT
public:
    enum class Style { Automatic, Default, BlackTranslucent, BlackOpaque };

    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});

    QString title() const;
    void setTitle(const QString& title);
    ActionSheetDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ActionSheetDelegate* delegate) { delegate_.reset(delegate); }
    Style actionSheetStyle() const { return style_; }
    void setActionSheetStyle(Style style);

    int addButtonWithTitle(const QString& title);
    QString buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return int(titles_.size()); }
    int cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);
    int firstOtherButtonIndex() const;
    Button* buttonAtIndex(int index) const;

    // All show over the window the view is in (else the key window).
    void showInView(View* view);
    void showFromTabBar(TabBar* tabBar);
    void showFromToolbar(Toolbar* toolbar);
    bool isShowing() const { return showing_; }
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

    static constexpr double kSlideDuration = 0.3;

    QString accessibilityLabel() const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void rebuildButtons();
    void buttonPressed(int index);
    qreal layoutHeight();

    Label* titleLabel_;
    QStringList titles_;
    QList<Button*> buttons_;
    int cancelIndex_ = -1;
    int destructiveIndex_ = -1;
    Style style_ = Style::Automatic;
    Weak<ActionSheetDelegate> delegate_;
    View* overlay_ = nullptr;
    bool showing_ = false;
};

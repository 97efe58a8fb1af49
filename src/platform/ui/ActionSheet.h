// ActionSheet: a choice of actions that slides up from the bottom of the
// window: a title, then the destructive button, the others and the cancel
// button, numbered in that order from 0. Showing it never blocks; the
// delegate is told the button index. Once shown, it belongs to the window.
#pragma once

#include "ActionSheetDelegate.h"
#include "ButtonPanel.h"
#include "Weak.h"

class TabBar;
class Toolbar;

class ActionSheet : public ButtonPanel {
    Q_OBJECT
public:
    enum class Style { Automatic, Default, BlackTranslucent, BlackOpaque };

    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});

    ActionSheetDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ActionSheetDelegate* delegate) { delegate_.reset(delegate); }
    Style actionSheetStyle() const { return style_; }
    void setActionSheetStyle(Style style);

    int destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int index);

    // All show over the window the view is in (else the key window).
    void showInView(View* view);
    void showFromTabBar(TabBar* tabBar);
    void showFromToolbar(Toolbar* toolbar);

    static constexpr double kSlideDuration = 0.3;

    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    Button* makeButton(int index) const override;
    bool isOtherButton(int index) const override;
    qreal layoutHeight() override;
    void clickedButtonAtIndex(int index) override;
    void willDismissWithButtonIndex(int index) override;
    void didDismissWithButtonIndex(int index) override;
    double dismissDuration() const override { return kSlideDuration; }
    void animateDismissal(View* overlay) override;

private:
    int destructiveIndex_ = -1;
    Style style_ = Style::Automatic;
    Weak<ActionSheetDelegate> delegate_;
};

/*
 * Runs a panel with a title and a column of buttons, from building them to closing it. titles_ is
 * the source and buttons_ is rebuilt from it in the same order, so one index fits both.
 * presentOver() puts the panel in an overlay; a tap then runs the clicked hook, the will-dismiss
 * hook, the closing animation and the did-dismiss hook. Hooks may destroy the panel, so QPointers
 * are checked after them.
 */
#include "ButtonPanel.h"

#include "Animation.h"
#include "Button.h"
#include "Label.h"
#include "Window.h"

ButtonPanel::ButtonPanel(const Rect& frame, const QString& title, const Font& titleFont) : View(frame)
{
    titleLabel_ = new Label();
    titleLabel_->setFont(titleFont);
    titleLabel_->setTextColor(QColor(255, 255, 255));
    titleLabel_->setShadowColor(QColor(0, 0, 0, 140));
    titleLabel_->setTextAlignment(Label::TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    titleLabel_->setText(title);
    addSubview(titleLabel_);
}

QString ButtonPanel::title() const { return titleLabel_->text(); }

void ButtonPanel::setTitle(const QString& title)
{
    titleLabel_->setText(title);
    setNeedsLayout();
}

void ButtonPanel::setButtonTitles(const QStringList& titles, int cancelIndex)
{
    titles_ = titles;
    cancelIndex_ = cancelIndex;
    rebuildButtons();
}

int ButtonPanel::addButtonWithTitle(const QString& title)
{
    titles_.append(title);
    rebuildButtons();
    return int(titles_.size()) - 1;
}

// value() returns an empty string for an index out of range.
QString ButtonPanel::buttonTitleAtIndex(int index) const { return titles_.value(index); }

void ButtonPanel::setCancelButtonIndex(int index)
{
    // An index without a title is stored as -1, no cancel button: with two titles, 1 is kept and 2
    // becomes -1.
    cancelIndex_ = (index >= 0 && index < titles_.size()) ? index : -1;
    rebuildButtons();
}

int ButtonPanel::firstOtherButtonIndex() const
{
    for (int i = 0; i < titles_.size(); ++i) {
        if (isOtherButton(i))
            return i;
    }
    return -1;
}

Button* ButtonPanel::buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }

void ButtonPanel::rebuildButtons()
{
    // A rebuild may be started from the tap handler of one of these buttons, so they are hidden
    // now and deleted later from the event loop.
    for (Button* b : buttons_) {
        b->setHidden(true);
        b->deleteLater();
    }
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        Button* b = makeButton(i);
        b->setTitle(titles_[i], Control::Normal);
        // The handler holds its own copy of i, which stays valid because any change of titles
        // rebuilds the buttons.
        b->addTarget(Action(this, QStringLiteral("button%1").arg(i), [this, i](QObject*, const Event*) { buttonPressed(i); }),
                     Control::TouchUpInside);
        addSubview(b);
        buttons_.append(b);
    }
    setNeedsLayout();
}

qreal ButtonPanel::stackButtons(qreal left, qreal y, qreal width, qreal buttonHeight, qreal gap, qreal cancelGap) const
{
    for (int i = 0; i < buttons_.size(); ++i) {
        if (i == cancelIndex_)
            continue;
        buttons_[i]->setFrame(Rect(left, y, width, buttonHeight));
        y += buttonHeight + gap;
    }
    // The cancel button goes last whatever its index. With y 10, height 40, gap 5, cancelGap 8 and
    // cancel at 0 of three, the others sit at 10 and 55, cancel at 108, and 153 is returned,
    // trailing gap included.
    if (cancelIndex_ >= 0 && cancelIndex_ < buttons_.size()) {
        y += cancelGap;
        buttons_[cancelIndex_]->setFrame(Rect(left, y, width, buttonHeight));
        y += buttonHeight + gap;
    }
    return y;
}

void ButtonPanel::layoutSubviews() { layoutHeight(); }

QString ButtonPanel::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? titleLabel_->text() : own;
}

void ButtonPanel::presentOver(Window* window, const QColor& dimming)
{
    showing_ = true;
    overlay_ = new View(window->bounds());
    overlay_->setBackgroundColor(dimming);
    overlay_->addSubview(this);
    window->addOverlay(overlay_);
}

void ButtonPanel::buttonPressed(int index)
{
    if (!showing_)
        return;
    // The hook may delete the panel or dismiss it itself; in the second case the call below
    // returns at its showing_ check.
    QPointer<ButtonPanel> self = this;
    clickedButtonAtIndex(index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void ButtonPanel::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (!showing_)
        return;
    // Cleared before the hook, so a dismissal made from inside it returns at once.
    showing_ = false;
    QPointer<ButtonPanel> self = this;
    willDismissWithButtonIndex(buttonIndex);
    if (!self)
        return;
    QPointer<View> overlay = overlay_;
    overlay_ = nullptr;
    Animation::Options o;
    // Without animation the duration is 0, but the same completion still does the cleanup.
    o.duration = animated ? dismissDuration() : 0;
    Animation::animate(o, [&] { animateDismissal(overlay); }, [self, overlay, buttonIndex](bool) {
        // Hidden before the last hook runs, while deletion waits until after it.
        if (overlay)
            overlay->setHidden(true);
        if (self)
            self->didDismissWithButtonIndex(buttonIndex);
        if (overlay)
            overlay->deleteLater();  // the panel goes with it
    });
}

#include "ActionSheet.h"

#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "Log.h"
#include "TabBar.h"
#include "Toolbar.h"
#include "Window.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr qreal kPad = 20;
constexpr qreal kButtonHeight = 44;
constexpr qreal kGap = 8;
}

ActionSheet::ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                         const QString& destructiveButtonTitle, const QStringList& otherButtonTitles)
    : View(Rect(0, 0, 320, 100)), delegate_(delegate)
{
    titleLabel_ = new Label();
    titleLabel_->setFont(Font::systemFontOfSize(13));
    titleLabel_->setTextColor(QColor(255, 255, 255));
    titleLabel_->setShadowColor(QColor(0, 0, 0, 140));
    titleLabel_->setTextAlignment(Label::TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    titleLabel_->setText(title);
    addSubview(titleLabel_);
    if (!destructiveButtonTitle.isEmpty()) {
        destructiveIndex_ = int(titles_.size());
        titles_.append(destructiveButtonTitle);
    }
    titles_.append(otherButtonTitles);
    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = int(titles_.size());
        titles_.append(cancelButtonTitle);
    }
    rebuildButtons();
}

QString ActionSheet::title() const { return titleLabel_->text(); }

void ActionSheet::setTitle(const QString& title)
{
    titleLabel_->setText(title);
    setNeedsLayout();
}

void ActionSheet::setActionSheetStyle(Style style)
{
    style_ = style;
    update();
}

int ActionSheet::addButtonWithTitle(const QString& title)
{
    titles_.append(title);
    rebuildButtons();
    return int(titles_.size()) - 1;
}

QString ActionSheet::buttonTitleAtIndex(int index) const { return titles_.value(index); }

void ActionSheet::setCancelButtonIndex(int index)
{
    cancelIndex_ = (index >= 0 && index < titles_.size()) ? index : -1;
    rebuildButtons();
}

void ActionSheet::setDestructiveButtonIndex(int index)
{
    destructiveIndex_ = (index >= 0 && index < titles_.size()) ? index : -1;
    rebuildButtons();
}

int ActionSheet::firstOtherButtonIndex() const
{
    for (int i = 0; i < titles_.size(); ++i) {
        if (i != cancelIndex_ && i != destructiveIndex_)
            return i;
    }
    return -1;
}

Button* ActionSheet::buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }

void ActionSheet::rebuildButtons()
{
    for (Button* b : buttons_) {
        b->setHidden(true);
        b->deleteLater();
    }
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        auto* b = new Button(Rect(0, 0, 280, kButtonHeight));
        b->setTitle(titles_[i], Control::Normal);
        b->titleLabel()->setFont(Font::boldSystemFontOfSize(19));
        QColor fill = QColor(240, 240, 240);
        QColor ink = QColor(30, 30, 30);
        if (i == destructiveIndex_) {
            fill = QColor(205, 30, 30);
            ink = QColor(255, 255, 255);
        } else if (i == cancelIndex_) {
            fill = QColor(60, 60, 60);
            ink = QColor(255, 255, 255);
        }
        b->setBackgroundColor(fill);
        b->setTitleColor(ink, Control::Normal);
        b->setCornerRadius(10);
        b->setBorderWidth(1);
        b->setBorderColor(QColor(0, 0, 0, 140));
        b->setShowsTouchWhenHighlighted(true);
        b->addTarget(Action(this, QStringLiteral("button%1").arg(i), [this, i](QObject*, const Event*) { buttonPressed(i); }),
                     Control::TouchUpInside);
        addSubview(b);
        buttons_.append(b);
    }
    setNeedsLayout();
}

qreal ActionSheet::layoutHeight()
{
    const qreal width = frame().width();
    const qreal w = width - 2 * kPad;
    qreal y = kGap + 4;
    if (!titleLabel_->text().isEmpty()) {
        const qreal h = titleLabel_->sizeThatFits(Size(w, 0)).height();
        titleLabel_->setFrame(Rect(kPad, y, w, h));
        y += h + kGap;
    } else {
        titleLabel_->setFrame(Rect());
    }
    // The cancel button comes last, a little apart from the rest.
    for (int i = 0; i < buttons_.size(); ++i) {
        if (i == cancelIndex_)
            continue;
        buttons_[i]->setFrame(Rect(kPad, y, w, kButtonHeight));
        y += kButtonHeight + kGap;
    }
    if (cancelIndex_ >= 0 && cancelIndex_ < buttons_.size()) {
        y += kGap;
        buttons_[cancelIndex_]->setFrame(Rect(kPad, y, w, kButtonHeight));
        y += kButtonHeight + kGap;
    }
    return y + kGap;
}

void ActionSheet::layoutSubviews() { layoutHeight(); }

QString ActionSheet::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? titleLabel_->text() : own;
}

void ActionSheet::showInView(View* view)
{
    if (showing_)
        return;
    Window* w = (view && view->window()) ? view->window() : Window::keyWindow();
    if (!w) {
        Log::line(QStringLiteral("an action sheet cannot show without a window"));
        return;
    }
    showing_ = true;
    const Size ws = w->logicalSize();
    overlay_ = new View(w->bounds());
    overlay_->setBackgroundColor(QColor(0, 0, 0, 90));
    setFrame(Rect(0, ws.height(), ws.width(), 100));
    overlay_->addSubview(this);
    w->addOverlay(overlay_);
    if (delegate_)
        delegate_->willPresentActionSheet(this);
    const qreal h = layoutHeight();
    setFrame(Rect(0, ws.height(), ws.width(), h));
    layoutHeight();
    QPointer<ActionSheet> self = this;
    Animation::Options o;
    o.duration = kSlideDuration;
    Animation::animate(o, [&] { setFrame(Rect(0, ws.height() - h, ws.width(), h)); }, [self](bool) {
        if (self && self->showing_ && self->delegate_)
            self->delegate_->didPresentActionSheet(self);
    });
    View::postAccessibilityLayoutChanged();
}

void ActionSheet::showFromTabBar(TabBar* tabBar) { showInView(tabBar); }

void ActionSheet::showFromToolbar(Toolbar* toolbar) { showInView(toolbar); }

void ActionSheet::buttonPressed(int index)
{
    if (!showing_)
        return;
    QPointer<ActionSheet> self = this;
    if (delegate_)
        delegate_->actionSheetClickedButtonAtIndex(this, index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (!showing_)
        return;
    showing_ = false;
    QPointer<ActionSheet> self = this;
    if (delegate_)
        delegate_->actionSheetWillDismissWithButtonIndex(this, buttonIndex);
    if (!self)
        return;
    QPointer<View> overlay = overlay_;
    overlay_ = nullptr;
    const Rect f = frame();
    Animation::Options o;
    o.duration = animated ? kSlideDuration : 0;
    Animation::animate(o, [&] { setFrame(f.translated(0, f.height())); }, [self, overlay, buttonIndex](bool) {
        if (overlay)
            overlay->setHidden(true);
        if (self && self->delegate_)
            self->delegate_->actionSheetDidDismissWithButtonIndex(self, buttonIndex);
        if (overlay)
            overlay->deleteLater();  // the sheet goes with it
    });
}

void ActionSheet::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    const bool black = style_ == Style::BlackTranslucent || style_ == Style::BlackOpaque;
    const qreal alpha = style_ == Style::BlackOpaque ? 1.0 : 0.9;
    g.setColorAt(0, black ? Color::white(0.25, alpha) : Color::rgb255(110, 125, 150, alpha));
    g.setColorAt(1, black ? Color::white(0.05, alpha) : Color::rgb255(60, 75, 100, alpha));
    p.fillRect(b, g);
    p.fillRect(Rect(b.left(), b.top(), b.width(), 1), QColor(0, 0, 0, 160));
}

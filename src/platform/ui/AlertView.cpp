#include "AlertView.h"

#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "Log.h"
#include "Screen.h"
#include "TextField.h"
#include "Window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kPad = 12;
constexpr qreal kButtonHeight = 43;
constexpr qreal kFieldHeight = 29;

void styleButton(Button* b, bool cancel)
{
    b->setBackgroundColor(cancel ? Color::rgb255(20, 40, 80, 0.9) : Color::rgb255(70, 100, 150, 0.9));
    b->setCornerRadius(6);
    b->setBorderWidth(1);
    b->setBorderColor(QColor(255, 255, 255, 120));
    b->titleLabel()->setFont(Font::boldSystemFontOfSize(18));
    b->setTitleColor(QColor(255, 255, 255), Control::Normal);
    b->setShowsTouchWhenHighlighted(true);
}
}

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles)
    : View(Rect(0, 0, kWidth, 120)), delegate_(delegate)
{
    titleLabel_ = new Label();
    titleLabel_->setFont(Font::boldSystemFontOfSize(18));
    titleLabel_->setTextColor(QColor(255, 255, 255));
    titleLabel_->setShadowColor(QColor(0, 0, 0, 140));
    titleLabel_->setTextAlignment(Label::TextAlignment::Center);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    titleLabel_->setText(title);
    addSubview(titleLabel_);
    messageLabel_ = new Label();
    messageLabel_->setFont(Font::systemFontOfSize(16));
    messageLabel_->setTextColor(QColor(255, 255, 255));
    messageLabel_->setTextAlignment(Label::TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    messageLabel_->setText(message);
    addSubview(messageLabel_);
    if (!cancelButtonTitle.isEmpty()) {
        titles_.append(cancelButtonTitle);
        cancelIndex_ = 0;
    }
    titles_.append(otherButtonTitles);
    rebuildButtons();
    setIsAccessibilityElement(false);
}

QString AlertView::title() const { return titleLabel_->text(); }

void AlertView::setTitle(const QString& title)
{
    titleLabel_->setText(title);
    setNeedsLayout();
}

QString AlertView::message() const { return messageLabel_->text(); }

void AlertView::setMessage(const QString& message)
{
    messageLabel_->setText(message);
    setNeedsLayout();
}

void AlertView::setAlertViewStyle(Style style)
{
    style_ = style;
    for (TextField* f : fields_)
        delete f;
    fields_.clear();
    const int count = style == Style::Default ? 0 : (style == Style::LoginAndPasswordInput ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        auto* f = new TextField(Rect(0, 0, kWidth - 2 * kPad, kFieldHeight));
        f->setBorderStyle(TextField::BorderStyle::Bezel);
        f->setFont(Font::systemFontOfSize(16));
        f->setClearButtonMode(TextField::ViewMode::WhileEditing);
        const bool secret = style == Style::SecureTextInput || (style == Style::LoginAndPasswordInput && i == 1);
        f->setSecureTextEntry(secret);
        if (style == Style::LoginAndPasswordInput)
            f->setPlaceholder(i == 0 ? QStringLiteral("Login") : QStringLiteral("Password"));
        addSubview(f);
        fields_.append(f);
    }
    setNeedsLayout();
}

TextField* AlertView::textFieldAtIndex(int index) const { return fields_.value(index, nullptr); }

int AlertView::addButtonWithTitle(const QString& title)
{
    titles_.append(title);
    rebuildButtons();
    return int(titles_.size()) - 1;
}

QString AlertView::buttonTitleAtIndex(int index) const { return titles_.value(index); }

void AlertView::setCancelButtonIndex(int index)
{
    cancelIndex_ = (index >= 0 && index < titles_.size()) ? index : -1;
    rebuildButtons();
}

int AlertView::firstOtherButtonIndex() const
{
    for (int i = 0; i < titles_.size(); ++i) {
        if (i != cancelIndex_)
            return i;
    }
    return -1;
}

Button* AlertView::buttonAtIndex(int index) const { return buttons_.value(index, nullptr); }

void AlertView::rebuildButtons()
{
    for (Button* b : buttons_) {
        b->setHidden(true);
        b->deleteLater();
    }
    buttons_.clear();
    for (int i = 0; i < titles_.size(); ++i) {
        auto* b = new Button(Rect(0, 0, 100, kButtonHeight));
        b->setTitle(titles_[i], Control::Normal);
        styleButton(b, i == cancelIndex_);
        b->addTarget(Action(this, QStringLiteral("button%1").arg(i), [this, i](QObject*, const Event*) { buttonPressed(i); }),
                     Control::TouchUpInside);
        addSubview(b);
        buttons_.append(b);
    }
    setNeedsLayout();
}

qreal AlertView::layoutHeight()
{
    const qreal w = kWidth - 2 * kPad;
    qreal y = kPad + 4;
    if (!titleLabel_->text().isEmpty()) {
        const qreal h = titleLabel_->sizeThatFits(Size(w, 0)).height();
        titleLabel_->setFrame(Rect(kPad, y, w, h));
        y += h + 6;
    }
    if (!messageLabel_->text().isEmpty()) {
        const qreal h = messageLabel_->sizeThatFits(Size(w, 0)).height();
        messageLabel_->setFrame(Rect(kPad, y, w, h));
        y += h + 8;
    }
    for (TextField* f : fields_) {
        f->setFrame(Rect(kPad, y, w, kFieldHeight));
        y += kFieldHeight + 6;
    }
    y += 6;
    // Two buttons sit side by side (cancel on the left), more are stacked with cancel last.
    if (buttons_.size() == 2) {
        const qreal bw = (w - 8) / 2;
        const int left = cancelIndex_ >= 0 ? cancelIndex_ : 0;
        const int right = 1 - left;
        buttons_[left]->setFrame(Rect(kPad, y, bw, kButtonHeight));
        buttons_[right]->setFrame(Rect(kPad + bw + 8, y, bw, kButtonHeight));
        y += kButtonHeight + kPad;
    } else {
        for (int i = 0; i < buttons_.size(); ++i) {
            if (i == cancelIndex_)
                continue;
            buttons_[i]->setFrame(Rect(kPad, y, w, kButtonHeight));
            y += kButtonHeight + 8;
        }
        if (cancelIndex_ >= 0 && cancelIndex_ < buttons_.size()) {
            y += 4;
            buttons_[cancelIndex_]->setFrame(Rect(kPad, y, w, kButtonHeight));
            y += kButtonHeight + 8;
        }
        y += kPad - 8;
    }
    return y;
}

void AlertView::layoutSubviews()
{
    layoutHeight();
}

QString AlertView::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? titleLabel_->text() : own;
}

void AlertView::show()
{
    if (showing_)
        return;
    Window* w = Window::keyWindow();
    if (!w) {
        Log::line(QStringLiteral("an alert cannot show without a window"));
        return;
    }
    showing_ = true;
    overlay_ = new View(w->bounds());
    overlay_->setBackgroundColor(QColor(0, 0, 0, 100));
    overlay_->addSubview(this);
    w->addOverlay(overlay_);
    if (delegate_)
        delegate_->willPresentAlertView(this);
    const qreal h = layoutHeight();
    const Size ws = w->logicalSize();
    // With a text field the alert sits higher, clear of a keyboard.
    const qreal cy = fields_.isEmpty() ? ws.height() / 2 : ws.height() * 0.32;
    setFrame(Rect((ws.width() - kWidth) / 2, std::max<qreal>(Screen::statusBarHeight(), cy - h / 2), kWidth, h));
    layoutHeight();
    overlay_->setAlpha(0);
    QPointer<AlertView> self = this;
    Animation::animate(0.2, [&] { overlay_->setAlpha(1); }, [self](bool) {
        if (self && self->showing_ && self->delegate_)
            self->delegate_->didPresentAlertView(self);
    });
    if (!fields_.isEmpty())
        fields_.first()->becomeFirstResponder();
    View::postAccessibilityLayoutChanged();
}

void AlertView::buttonPressed(int index)
{
    if (!showing_)
        return;
    QPointer<AlertView> self = this;
    if (delegate_)
        delegate_->alertViewClickedButtonAtIndex(this, index);
    if (self)
        dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool animated)
{
    if (!showing_)
        return;
    showing_ = false;
    for (TextField* f : fields_) {
        if (f->isFirstResponder())
            f->endEditing(true);
    }
    QPointer<AlertView> self = this;
    if (delegate_)
        delegate_->alertViewWillDismissWithButtonIndex(this, buttonIndex);
    if (!self)
        return;
    QPointer<View> overlay = overlay_;
    overlay_ = nullptr;
    Animation::Options o;
    o.duration = animated ? 0.2 : 0;
    Animation::animate(o, [&] {
        if (overlay)
            overlay->setAlpha(0);
    }, [self, overlay, buttonIndex](bool) {
        if (overlay)
            overlay->setHidden(true);
        if (self && self->delegate_)
            self->delegate_->alertViewDidDismissWithButtonIndex(self, buttonIndex);
        if (overlay)
            overlay->deleteLater();  // the alert goes with it
    });
}

void AlertView::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds().adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(b, 10, 10);
    QLinearGradient g(b.topLeft(), b.bottomLeft());
    g.setColorAt(0, Color::rgb255(40, 60, 110, 0.95));
    g.setColorAt(1, Color::rgb255(10, 25, 60, 0.95));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, g);
    p.strokePath(path, QPen(QColor(255, 255, 255, 220), 2));
    p.setRenderHint(QPainter::Antialiasing, false);
}

/*
 * Builds an alert panel from a title, a message, optional text fields and buttons, and lays them
 * out from top to bottom. Showing it puts the panel over the key window, tells the delegate,
 * measures the content, places the frame and then fades the overlay in. The button and dismissal
 * hooks pass their events on to the delegate, which is held weakly and tested before each call.
 */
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
}

AlertView::AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate, const QString& cancelButtonTitle,
                     const QStringList& otherButtonTitles)
    : ButtonPanel(Rect(0, 0, kWidth, 120), title, Font::boldSystemFontOfSize(18)), delegate_(delegate)
{
    messageLabel_ = new Label();
    messageLabel_->setFont(Font::systemFontOfSize(16));
    messageLabel_->setTextColor(QColor(255, 255, 255));
    messageLabel_->setTextAlignment(Label::TextAlignment::Center);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    messageLabel_->setText(message);
    addSubview(messageLabel_);
    QStringList titles;
    int cancelIndex = -1;
    // The cancel button goes first, so the other titles start at 1 when it is given and at 0 when
    // it is not.
    if (!cancelButtonTitle.isEmpty()) {
        titles.append(cancelButtonTitle);
        cancelIndex = 0;
    }
    titles.append(otherButtonTitles);
    setButtonTitles(titles, cancelIndex);
    setIsAccessibilityElement(false);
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
    // Fields are rebuilt on every call, even for the same style, so typed text is lost and
    // pointers from textFieldAtIndex become invalid.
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

// An index out of range gives null.
TextField* AlertView::textFieldAtIndex(int index) const { return fields_.value(index, nullptr); }

Button* AlertView::makeButton(int index) const
{
    const bool cancel = index == cancelButtonIndex();
    auto* b = new Button(Rect(0, 0, 100, kButtonHeight));
    b->setBackgroundColor(cancel ? Color::rgb255(20, 40, 80, 0.9) : Color::rgb255(70, 100, 150, 0.9));
    b->setCornerRadius(6);
    b->setBorderWidth(1);
    b->setBorderColor(QColor(255, 255, 255, 120));
    b->titleLabel()->setFont(Font::boldSystemFontOfSize(18));
    b->setTitleColor(QColor(255, 255, 255), Control::Normal);
    b->setShowsTouchWhenHighlighted(true);
    return b;
}

// Places the content and returns the height it needs in one pass. An empty title or message takes
// no space. The width is fixed, so the result does not depend on the alert's current frame.
qreal AlertView::layoutHeight()
{
    const qreal w = kWidth - 2 * kPad;
    qreal y = kPad + 4;
    Label* title = titleLabel();
    if (!title->text().isEmpty()) {
        const qreal h = title->sizeThatFits(Size(w, 0)).height();
        title->setFrame(Rect(kPad, y, w, h));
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
    if (numberOfButtons() == 2) {
        // With kWidth 284, w is 260 and each button is 126 wide, so the right one starts at 12 +
        // 126 + 8 = 146.
        const qreal bw = (w - 8) / 2;
        const int left = cancelButtonIndex() >= 0 ? cancelButtonIndex() : 0;
        // Works because there are exactly two buttons: the other index is 1 when left is 0, and 0
        // when left is 1.
        const int right = 1 - left;
        buttonAtIndex(left)->setFrame(Rect(kPad, y, bw, kButtonHeight));
        buttonAtIndex(right)->setFrame(Rect(kPad + bw + 8, y, bw, kButtonHeight));
        return y + kButtonHeight + kPad;
    }
    return stackButtons(kPad, y, w, kButtonHeight, 8, 4) + kPad - 8;
}

void AlertView::show()
{
    if (isShowing())
        return;
    Window* w = Window::keyWindow();
    if (!w) {
        Log::line(QStringLiteral("an alert cannot show without a window"));
        return;
    }
    presentOver(w, QColor(0, 0, 0, 100));
    // Told before the height is measured, so a message or style the delegate changes here still
    // counts in the layout.
    if (delegate_)
        delegate_->willPresentAlertView(this);
    const qreal h = layoutHeight();
    const Size ws = w->logicalSize();
    // With a text field the alert sits higher, clear of a keyboard.
    const qreal cy = fields_.isEmpty() ? ws.height() / 2 : ws.height() * 0.32;
    // The top edge never goes above the status bar's height. In a window 480 high, an alert 200
    // high with a field is centred at 153.6, so its top is at 53.6.
    setFrame(Rect((ws.width() - kWidth) / 2, std::max<qreal>(Screen::statusBarHeight(), cy - h / 2), kWidth, h));
    layoutHeight();
    View* dimmed = overlay();
    dimmed->setAlpha(0);
    // The fade may end after the alert has been deleted or dismissed, so the completion holds a
    // guarded pointer and also checks isShowing. The changes block may capture by reference
    // because animate runs it before returning.
    QPointer<AlertView> self = this;
    Animation::animate(0.2, [&] { dimmed->setAlpha(1); }, [self](bool) {
        if (self && self->isShowing() && self->delegate_)
            self->delegate_->didPresentAlertView(self);
    });
    if (!fields_.isEmpty())
        fields_.first()->becomeFirstResponder();
    View::postAccessibilityLayoutChanged();
}

void AlertView::clickedButtonAtIndex(int index)
{
    if (delegate_)
        delegate_->alertViewClickedButtonAtIndex(this, index);
}

void AlertView::willDismissWithButtonIndex(int index)
{
    for (TextField* f : fields_) {
        if (f->isFirstResponder())
            f->endEditing(true);
    }
    if (delegate_)
        delegate_->alertViewWillDismissWithButtonIndex(this, index);
}

void AlertView::didDismissWithButtonIndex(int index)
{
    if (delegate_)
        delegate_->alertViewDidDismissWithButtonIndex(this, index);
}

// The alert fades out with its dimming.
void AlertView::animateDismissal(View* overlay)
{
    if (overlay)
        overlay->setAlpha(0);
}

void AlertView::drawRect(QPainter& p, const Rect&)
{
    // Inset by 1 because the border is 2 wide and centred on the path, so its outer half would
    // otherwise fall outside the bounds.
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

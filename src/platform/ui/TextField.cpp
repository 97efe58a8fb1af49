/*
 * Wraps a QLineEdit in a Control so that a delegate can steer editing. User keystrokes pass
 * through a validator that asks the delegate before the text changes, and accepted edits then go
 * out as EditingChanged. Becoming and resigning first responder switch the inner editor between
 * inert and live, and each sends its notifications, actions and delegate calls in a fixed order.
 * The setters store a value and push it into the editor, while the clear button's visibility is
 * worked out again from mode, editing state and text. Delegate and action handlers may destroy the
 * field, so the methods that call them check a QPointer before touching members again.
 */
#include "TextField.h"

#include "Animation.h"
#include "Button.h"
#include "Keyboard.h"
#include "Screen.h"
#include "Window.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QValidator>

namespace {
constexpr qreal kClearWidth = 19;

// Lets the delegate refuse an edit before the field shows it. The line edit
// hands over the text as it would become, so the gate keeps the text as it was.
class ChangeGate : public QValidator {
public:
    ChangeGate(TextField* field, QObject* parent) : QValidator(parent), field_(field) {}

    // Called on textChanged, which fires for typing and for setText alike, so the next comparison
    // starts from the text really in the editor.
    void accept(const QString& text) { previous_ = text; }

    State validate(QString& input, int&) const override
    {
        // Equal texts pass without asking the delegate. QLineEdit also validates before it emits
        // returnPressed, and with the text unchanged that check must succeed or Return would do
        // nothing.
        const QString old = previous_;
        if (!field_ || !field_->delegate() || old == input)
            return Acceptable;
        // The edit is recovered by trimming what both texts share at the start and then at the
        // end. From "cat" to "cart" the prefix is 2 and the suffix 1, which gives range {2, 0} and
        // replacement "r".
        int prefix = 0;
        const int maxPrefix = int(std::min(old.size(), input.size()));
        while (prefix < maxPrefix && old[prefix] == input[prefix])
            ++prefix;
        // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix is already 2, so
        // the suffix stays 0 and the range is {2, 0}; counting the same letters twice would make
        // the length negative.
        int suffix = 0;
        while (suffix < int(old.size()) - prefix && suffix < int(input.size()) - prefix
               && old[old.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        const TextRange range{prefix, int(old.size()) - prefix - suffix};
        const QString replacement = input.mid(prefix, input.size() - prefix - suffix);
        // Invalid makes the line edit keep its earlier text, so a refused edit is not shown.
        return field_->delegate()->textField(field_, range, replacement) ? Acceptable : Invalid;
    }

private:
    // Turns null when the field is destroyed, and validate then accepts without a delegate call.
    QPointer<TextField> field_;
    QString previous_;
};
}

// An empty frame is replaced by one of 200 by 31.
TextField::TextField(const Rect& frame) : Control(frame.isEmpty() ? Rect(0, 0, 200, 31) : frame)
{
    editor_ = new QLineEdit(this);
    editor_->setFrame(false);
    editor_->setAttribute(Qt::WA_TranslucentBackground);
    editor_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    // Until editing begins a tap belongs to the field, which decides whether it may start.
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    editor_->setFocusPolicy(Qt::NoFocus);
    auto* gate = new ChangeGate(this, editor_);
    editor_->setValidator(gate);
    // The gate is the context object here, so the connection ends with it.
    connect(editor_, &QLineEdit::textChanged, gate, [gate](const QString& text) { gate->accept(text); });
    // textEdited fires for user edits but not for setText or clear, so changes made by code do not
    // send EditingChanged from here.
    connect(editor_, &QLineEdit::textEdited, this, [this] {
        refreshClearButton();
        sendActionsForControlEvents(EditingChanged);
    });
    connect(editor_, &QLineEdit::returnPressed, this, [this] { pressReturn(); });
    clearButton_ = new Button(Rect(0, 0, kClearWidth, kClearWidth), Button::Type::Custom);
    clearButton_->setAccessibilityLabel(QStringLiteral("Clear text"));
    clearButton_->addTarget(Action(this, QStringLiteral("clear"), [this](QObject*, const Event*) { pressClear(); }), TouchUpInside);
    addSubview(clearButton_);
    clearButton_->setHidden(true);
    setAccessibilityTraits(TraitNone);
    // These two push the member defaults into the editor, which would otherwise keep Qt's own
    // font, colours and hints until a setter ran.
    applyFont();
    applyInputHints();
}

TextField::~TextField() = default;

QString TextField::text() const { return editor_->text(); }

// Setting the same text again returns early, which leaves the cursor and selection alone.
void TextField::setText(const QString& text)
{
    if (editor_->text() == text)
        return;
    editor_->setText(text);
    refreshClearButton();
}

void TextField::setPlaceholder(const QString& placeholder)
{
    placeholder_ = placeholder;
    editor_->setPlaceholderText(placeholder);
}

void TextField::setFont(const Font& font)
{
    font_ = font;
    applyFont();
}

// Sets font and colours together, so setFont and setTextColor can both call it. The font is scaled
// by the screen because the editor's geometry is in pixels, not in the view's units.
void TextField::applyFont()
{
    editor_->setFont(font_.toQFont(Screen::scale()));
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Text, textColor_);
    pal.setColor(QPalette::PlaceholderText, QColor(170, 170, 170));
    editor_->setPalette(pal);
}

void TextField::setTextColor(const QColor& color)
{
    textColor_ = color;
    applyFont();
}

void TextField::setTextAlignment(Label::TextAlignment alignment)
{
    alignment_ = alignment;
    Qt::Alignment a = Qt::AlignVCenter;
    // Alignments other than Center and Right fall back to left; the vertical centring is kept in
    // each case.
    a |= alignment == Label::TextAlignment::Center ? Qt::AlignHCenter : (alignment == Label::TextAlignment::Right ? Qt::AlignRight : Qt::AlignLeft);
    editor_->setAlignment(a);
}

void TextField::setBorderStyle(BorderStyle style)
{
    border_ = style;
    setNeedsLayout();
    update();
}

void TextField::setClearButtonMode(ViewMode mode)
{
    clearMode_ = mode;
    refreshClearButton();
}

void TextField::setSecureTextEntry(bool secure)
{
    secure_ = secure;
    editor_->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    applyInputHints();
}

void TextField::setKeyboardType(KeyboardType type)
{
    keyboard_ = type;
    applyInputHints();
}

void TextField::setAutocorrectionType(Autocorrection type)
{
    autocorrection_ = type;
    applyInputHints();
}

void TextField::setAutocapitalizationType(Autocapitalization type)
{
    autocapitalization_ = type;
    applyInputHints();
}

// Builds the hints from nothing out of the four stored settings, so a flag that no longer applies
// drops out. Each setter for one of those settings must therefore call this after storing its
// value.
void TextField::applyInputHints()
{
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (keyboard_) {
    case KeyboardType::NumberPad:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::NumbersAndPunctuation:
        hints |= Qt::ImhPreferNumbers;
        break;
    case KeyboardType::URL:
        hints |= Qt::ImhUrlCharactersOnly;
        break;
    case KeyboardType::EmailAddress:
        hints |= Qt::ImhEmailCharactersOnly;
        break;
    case KeyboardType::PhonePad:
    case KeyboardType::NamePhonePad:
        hints |= Qt::ImhDialableCharactersOnly;
        break;
    case KeyboardType::ASCIICapable:
        hints |= Qt::ImhLatinOnly;
        break;
    case KeyboardType::Default:
        break;
    }
    // Default and Yes add nothing, so they behave alike; the same holds for Words and Sentences
    // below.
    if (autocorrection_ == Autocorrection::No)
        hints |= Qt::ImhNoPredictiveText;
    if (autocapitalization_ == Autocapitalization::None)
        hints |= Qt::ImhNoAutoUppercase;
    if (autocapitalization_ == Autocapitalization::AllCharacters)
        hints |= Qt::ImhUppercaseOnly;
    // Secure entry turns prediction off even when autocorrection is set to Yes.
    if (secure_)
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    editor_->setInputMethodHints(hints);
}

void TextField::setInputView(View* view) { inputView_.reset(view); }

void TextField::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    editor_->setEnabled(enabled);
    // Disabling ends a running edit by the normal route, so the delegate is asked and told as
    // usual.
    if (!enabled && editing_)
        resignFirstResponder();
}

bool TextField::isClearButtonShown() const { return !clearButton_->isHidden(); }

// Must run after each change of text, mode or editing_, since nothing here is observed
// automatically.
void TextField::refreshClearButton()
{
    bool show = false;
    switch (clearMode_) {
    case ViewMode::Never:
        break;
    case ViewMode::WhileEditing:
        show = editing_;
        break;
    case ViewMode::UnlessEditing:
        show = !editing_;
        break;
    case ViewMode::Always:
        show = true;
        break;
    }
    // Empty text hides the button in every mode, Always included.
    show = show && !editor_->text().isEmpty();
    if (show == isClearButtonShown())
        return;
    clearButton_->setHidden(!show);
    // The editor's width depends on the button, so the layout is done at once rather than at the
    // next pass.
    setNeedsLayout();
    layoutIfNeeded();
}

// A value set on the view wins. Secure text is given as one bullet per character, so "abc" reads
// as three bullets, and an empty secure field gives an empty string rather than the placeholder.
QString TextField::accessibilityValue() const
{
    const QString own = View::accessibilityValue();
    if (!own.isEmpty())
        return own;
    if (secure_)
        return QString(editor_->text().size(), QChar(0x2022));
    return editor_->text().isEmpty() ? placeholder_ : editor_->text();
}

void TextField::postKeyboard(const QString& name, bool showing)
{
    // The height is 0 without an input view, and 216 when there is one whose frame has no height
    // yet.
    const qreal kb = inputView_ ? (inputView_->frame().height() > 0 ? inputView_->frame().height() : 216) : 0;
    Keyboard::postForEditing(name, window(), kb, showing);
}

// Returns true at once if editing already runs, so the delegate is not asked twice. The order
// outwards is will-show, the input view, EditingDidBegin, the delegate's did-begin, then did-show.
bool TextField::becomeFirstResponder()
{
    if (editing_)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // Watches for the field being destroyed by a handler. It has to be tested before delegate_,
    // which is itself a member of the field.
    QPointer<TextField> self = this;
    if (delegate_ && !delegate_->textFieldShouldBeginEditing(this))
        return false;
    if (!self || !Control::becomeFirstResponder())
        return false;
    // Set before the clear button is refreshed, because WhileEditing and UnlessEditing depend on
    // it.
    editing_ = true;
    if (clearsOnBegin_)
        editor_->clear();
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    editor_->setFocusPolicy(Qt::StrongFocus);
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->end(false);
    refreshClearButton();
    postKeyboard(Keyboard::kWillShow, true);
    // Editing did begin, so the answer is true even if the field is gone by now.
    if (!self)
        return true;
    if (inputView_ && window())
        window()->presentInputView(inputView_.get(), true);
    sendActionsForControlEvents(EditingDidBegin);
    if (self && delegate_)
        delegate_->textFieldDidBeginEditing(this);
    if (self)
        postKeyboard(Keyboard::kDidShow, true);
    return true;
}

// Mirrors becomeFirstResponder: the delegate may refuse, and otherwise the editor goes inert
// before anyone is notified.
bool TextField::resignFirstResponder()
{
    if (!editing_)
        return Control::resignFirstResponder();
    QPointer<TextField> self = this;
    if (delegate_ && !delegate_->textFieldShouldEndEditing(this))
        return false;
    if (!self)
        return true;
    // Cleared first, so a nested call made while focus is being given up takes the early branch
    // and does not ask the delegate again.
    editing_ = false;
    Control::resignFirstResponder();
    editor_->clearFocus();
    editor_->setFocusPolicy(Qt::NoFocus);
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    editor_->deselect();
    refreshClearButton();
    postKeyboard(Keyboard::kWillHide, false);
    if (!self)
        return true;
    if (inputView_ && window())
        window()->dismissInputView(inputView_.get(), true);
    sendActionsForControlEvents(EditingDidEnd);
    if (self && delegate_)
        delegate_->textFieldDidEndEditing(this);
    if (self)
        postKeyboard(Keyboard::kDidHide, false);
    return true;
}

// Sends EditingDidEndOnExit if the delegate agrees or there is none. It does not resign first
// responder itself; that is left to the handlers.
void TextField::pressReturn()
{
    if (!editing_)
        return;
    QPointer<TextField> self = this;
    const bool returns = delegate_ ? delegate_->textFieldShouldReturn(this) : true;
    if (self && returns)
        sendActionsForControlEvents(EditingDidEndOnExit);
}

// Returns false if the delegate refuses or the field is destroyed while being asked. It does not
// require editing, since the button can show on an idle field.
bool TextField::pressClear()
{
    QPointer<TextField> self = this;
    if (delegate_ && !delegate_->textFieldShouldClear(this))
        return false;
    if (!self)
        return false;
    editor_->clear();
    refreshClearButton();
    // QLineEdit::clear does not emit textEdited, so the action is sent by hand.
    sendActionsForControlEvents(EditingChanged);
    return true;
}

// A touch that ends inside the bounds starts editing. The base class goes first and may run
// handlers that destroy the field, hence the check on self.
void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    QPointer<TextField> self = this;
    Control::touchesEnded(touches, event);
    Touch* t = touches.anyObject();
    if (self && t && !editing_ && bounds().contains(t->locationInView(this)))
        becomeFirstResponder();
}

// Places the button at the right and gives the editor the rest. With bounds 200 by 31, a
// RoundedRect border and the button shown, right is 192, the button sits at x 173, y 6, and the
// editor runs from 8 to 169, so it is 161 wide.
void TextField::layoutSubviews()
{
    const Rect b = bounds();
    const qreal inset = border_ == BorderStyle::None ? 0 : (border_ == BorderStyle::RoundedRect ? 8 : 5);
    qreal right = b.right() - inset;
    if (isClearButtonShown()) {
        clearButton_->setFrame(Rect(right - kClearWidth, (b.height() - kClearWidth) / 2, kClearWidth, kClearWidth));
        right -= kClearWidth + 4;
    }
    // The width is held at 0 or more for fields narrower than their insets and button.
    const Rect edit(b.left() + inset, b.top(), std::max<qreal>(0, right - b.left() - inset), b.height());
    editor_->setGeometry(Screen::toPixels(edit));
}

void TextField::drawRect(QPainter& p, const Rect&)
{
    // Half a unit inwards keeps the one-unit outline inside the bounds instead of being cut in
    // half at the edge.
    const Rect b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (border_) {
    case BorderStyle::None:
        break;
    case BorderStyle::Line:
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(b);
        break;
    // Darker lines at the top and left than at the bottom and right make the box look sunken.
    case BorderStyle::Bezel:
        p.fillRect(b, QColor(255, 255, 255));
        p.setPen(QPen(QColor(110, 110, 110), 1));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(QPen(QColor(200, 200, 200), 1));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        break;
    case BorderStyle::RoundedRect: {
        QPainterPath path;
        path.addRoundedRect(b, 7, 7);
        p.fillPath(path, QColor(255, 255, 255));
        p.strokePath(path, QPen(QColor(150, 150, 150), 1));
        break;
    }
    }
    if (isClearButtonShown()) {
        // The clear button: a grey disc with a white cross.
        const Rect c = clearButton_->frame().adjusted(2, 2, -2, -2);
        p.setPen(Qt::NoPen);
        // The field paints the disc itself, using the button for its frame and highlight. A
        // 19-unit button less 2 on each side leaves a disc 15 across.
        p.setBrush(clearButton_->isHighlighted() ? QColor(120, 120, 120) : QColor(170, 170, 170));
        p.drawEllipse(c);
        p.setPen(QPen(QColor(255, 255, 255), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF m = c.center();
        p.drawLine(m + QPointF(-3.5, -3.5), m + QPointF(3.5, 3.5));
        p.drawLine(m + QPointF(3.5, -3.5), m + QPointF(-3.5, 3.5));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

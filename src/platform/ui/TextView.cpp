/*
 * Shows multi-line text in one of two ways: a Label inside the scroll view when read-only, or a
 * QPlainTextEdit laid over it when editable. The editor's existence is what makes the view
 * editable, so text, layout and touch handling branch on it. The label lives as long as the view
 * and holds the font, the colour and the text handed over when the mode changes. First responder
 * changes wake or silence the editor and send keyboard notifications and delegate calls in order.
 */
#include "TextView.h"

#include "Keyboard.h"
#include "Screen.h"
#include "Touch.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace {
constexpr qreal kMargin = 8;
}

TextView::TextView(const Rect& frame) : ScrollView(frame)
{
    setBackgroundColor(QColor(255, 255, 255));
    setAlwaysBounceVertical(false);
    label_ = new Label();
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    label_->setFont(Font::systemFontOfSize(17));
    // The view itself is the accessible element and reports the label's text, so the label is left
    // out to avoid its being read twice.
    label_->setIsAccessibilityElement(false);
    addSubview(label_);
    setIsAccessibilityElement(true);
    setAccessibilityTraits(TraitStaticText);
}

QString TextView::text() const { return editor_ ? editor_->toPlainText() : label_->text(); }

// The label is updated even when the editor is in use. The editor is written only if its text
// differs, because setPlainText resets the cursor and the undo history.
void TextView::setText(const QString& text)
{
    label_->setText(text);
    if (editor_ && editor_->toPlainText() != text)
        editor_->setPlainText(text);
    relayout();
}

void TextView::setEditable(bool editable)
{
    if (editable == isEditable())
        return;
    if (!editable) {
        resignFirstResponder();
        // After the delete the label is the sole holder of the text, so the copy has to come
        // first.
        label_->setText(editor_->toPlainText());
        delete editor_;
        editor_ = nullptr;
        label_->setHidden(false);
        relayout();
        return;
    }
    // The editor scrolls its own text; the label stays only for the read-only look.
    editor_ = new QPlainTextEdit(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setAttribute(Qt::WA_TranslucentBackground);
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    // Until editing begins a tap belongs to the view, which decides whether it may start.
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    editor_->setFocusPolicy(Qt::NoFocus);
    editor_->setPlainText(label_->text());
    // Connected after the initial fill and guarded by editing_, so neither that fill nor a setText
    // on an idle view reaches the delegate.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (editing_ && delegate_)
            delegate_->textViewDidChange(this);
    });
    label_->setHidden(true);
    applyLook();
    relayout();
    // Qt does not show a child added to an already visible parent until it is told to.
    editor_->show();
}

// Needs an editor, which canBecomeFirstResponder ensures. The delegate is asked first and may
// destroy the view, so self is tested before members are used again.
bool TextView::becomeFirstResponder()
{
    if (editing_)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    QPointer<TextView> self = this;
    if (delegate_ && !delegate_->textViewShouldBeginEditing(this))
        return false;
    if (!self || !ScrollView::becomeFirstResponder())
        return false;
    editing_ = true;
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    editor_->setFocusPolicy(Qt::StrongFocus);
    editor_->setFocus(Qt::OtherFocusReason);
    Keyboard::postForEditing(Keyboard::kWillShow, window(), 0, true);
    if (self && delegate_)
        delegate_->textViewDidBeginEditing(this);
    if (self)
        Keyboard::postForEditing(Keyboard::kDidShow, window(), 0, true);
    return true;
}

// Without a running edit this is the base class's affair. Otherwise a refusal by the delegate
// leaves everything as it was, and editing_ is cleared before focus is dropped.
bool TextView::resignFirstResponder()
{
    if (!editing_)
        return ScrollView::resignFirstResponder();
    QPointer<TextView> self = this;
    if (delegate_ && !delegate_->textViewShouldEndEditing(this))
        return false;
    if (!self)
        return true;
    editing_ = false;
    ScrollView::resignFirstResponder();
    editor_->clearFocus();
    editor_->setFocusPolicy(Qt::NoFocus);
    editor_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Brings the typed text back to the label, which is where accessibilityLabel reads it.
    label_->setText(editor_->toPlainText());
    Keyboard::postForEditing(Keyboard::kWillHide, window(), 0, false);
    if (self && delegate_)
        delegate_->textViewDidEndEditing(this);
    if (self)
        Keyboard::postForEditing(Keyboard::kDidHide, window(), 0, false);
    return true;
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    QPointer<TextView> self = this;
    ScrollView::touchesEnded(touches, event);
    Touch* t = touches.anyObject();
    // While editing, taps go straight to the editor, so this is for starting an edit on an
    // editable view.
    if (self && t && isEditable() && !editing_ && bounds().contains(t->locationInView(this)))
        becomeFirstResponder();
}

Font TextView::font() const { return label_->font(); }

void TextView::setFont(const Font& font)
{
    label_->setFont(font);
    applyLook();
    relayout();
}

// Copies font and text colour from the label to the editor. It runs when the editor is created and
// after either value changes, and does nothing in read-only mode.
void TextView::applyLook()
{
    if (!editor_)
        return;
    editor_->setFont(label_->font().toQFont(Screen::scale()));
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Text, label_->textColor());
    editor_->setPalette(pal);
}

QColor TextView::textColor() const { return label_->textColor(); }
void TextView::setTextColor(const QColor& color)
{
    label_->setTextColor(color);
    applyLook();
}
Label::TextAlignment TextView::textAlignment() const { return label_->textAlignment(); }
void TextView::setTextAlignment(Label::TextAlignment alignment) { label_->setTextAlignment(alignment); }

QString TextView::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    return own.isEmpty() ? label_->text() : own;
}

// Sizes whichever of the two is in use. For a read-only view 320 wide, the label gets 304, and if
// its text needs 500 in height the content becomes 320 by 516.
void TextView::relayout()
{
    if (editor_) {
        // The editor fills the visible area and scrolls inside it.
        setContentSize(frame().size());
        editor_->setGeometry(Screen::toPixels(Rect(kMargin, kMargin, std::max<qreal>(0, frame().width() - 2 * kMargin),
                                                   std::max<qreal>(0, frame().height() - 2 * kMargin))));
        return;
    }
    const qreal width = std::max<qreal>(0, frame().width() - 2 * kMargin);
    const Size s = label_->sizeThatFits(Size(width, 0));
    label_->setFrame(Rect(kMargin, kMargin, width, s.height()));
    setContentSize(Size(frame().width(), s.height() + 2 * kMargin));
    // Shorter text can leave the old offset past the new end, so it is pulled back, and set only
    // if it really moved.
    const Point c = clamped(contentOffset());
    if (c != contentOffset())
        setContentOffset(c);
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    relayout();
}

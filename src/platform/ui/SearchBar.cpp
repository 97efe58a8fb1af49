/*
 * Joins a text field, a Cancel button and a row of scope buttons into one bar and passes what
 * happens in them to one delegate. The field and Cancel are made once in the constructor, while
 * the scope buttons are thrown away and made again whenever their titles change. Text changes
 * arrive through a control action, editing and the return key through the field's delegate calls.
 * The white capsule and the buttons' fills are painted by the bar itself from fieldBox and the
 * buttons' frames, so a change of state here has to ask for a repaint, and one that moves parts
 * for a layout as well.
 */
#include "SearchBar.h"

#include "BarLook.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kMargin = 6;
constexpr qreal kGap = 6;
constexpr qreal kCancelWidth = 60;
constexpr qreal kMagnifier = 22;
constexpr qreal kScopeHeight = 29;

// A button of the bar: its title in white over the bordered fill the bar draws behind it.
Button* barButton(const QString& title)
{
    auto* b = new Button(Rect(), Button::Type::Custom);
    b->setTitle(title, Control::Normal);
    b->setTitleColor(QColor(255, 255, 255), Control::Normal);
    b->titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    return b;
}
}

// An empty frame is replaced whole, its origin included, by a 320 by 44 bar at 0, 0.
SearchBar::SearchBar(const Rect& frame) : View(frame.isEmpty() ? Rect(0, 0, 320, kRowHeight) : frame)
{
    field_ = new TextField(Rect(0, 0, 100, kFieldHeight));
    // The field has no border of its own because drawRect paints the capsule, which also has to
    // enclose the magnifier.
    field_->setBorderStyle(TextField::BorderStyle::None);
    field_->setClearButtonMode(TextField::ViewMode::WhileEditing);
    field_->setReturnKeyType(TextField::ReturnKeyType::Search);
    field_->setFont(Font::systemFontOfSize(14));
    field_->setDelegate(this);
    field_->addTarget(Action(this, QStringLiteral("textChanged"),
                             [this](QObject*, const Event*) {
                                 // The delegate is looked up when the event fires, so it may be
                                 // set, changed or cleared after construction.
                                 if (delegate_)
                                     delegate_->searchBarTextDidChange(this, field_->text());
                             }),
                      Control::EditingChanged);
    addSubview(field_);
    cancel_ = barButton(QStringLiteral("Cancel"));
    cancel_->addTarget(Action(this, QStringLiteral("cancel"),
                              [this](QObject*, const Event*) {
                                  if (delegate_)
                                      delegate_->searchBarCancelButtonClicked(this);
                              }),
                       Control::TouchUpInside);
    // Matches showsCancel_, which starts false; the two must agree, since layout and painting read
    // the flag and not the button.
    cancel_->setHidden(true);
    addSubview(cancel_);
    setAccessibilityLabel(QStringLiteral("Search"));
}

SearchBar::~SearchBar() = default;

QString SearchBar::text() const { return field_->text(); }
void SearchBar::setText(const QString& text) { field_->setText(text); }
QString SearchBar::placeholder() const { return field_->placeholder(); }
void SearchBar::setPlaceholder(const QString& placeholder) { field_->setPlaceholder(placeholder); }

void SearchBar::setTintColor(const QColor& color)
{
    tint_ = color;
    setNeedsDisplay();
}

// Cancel takes its room from the field, so the field must be laid out again and the capsule
// repainted at its new width.
void SearchBar::setShowsCancelButton(bool shows)
{
    showsCancel_ = shows;
    cancel_->setHidden(!shows);
    setNeedsLayout();
    setNeedsDisplay();
}

void SearchBar::setScopeButtonTitles(const QStringList& titles)
{
    scopeTitles_ = titles;
    // Keeps the selection within the new titles before rebuildScopes marks the selected button.
    // With index 3 and two titles it becomes 1; with no titles it becomes 0.
    selectedScope_ = std::clamp(selectedScope_, 0, std::max(0, int(titles.size()) - 1));
    rebuildScopes();
}

// Selects a scope from code; an index without a button is ignored. The delegate is not told here,
// only from a button's action.
void SearchBar::setSelectedScopeButtonIndex(int index)
{
    if (index < 0 || index >= scopes_.size())
        return;
    selectedScope_ = index;
    for (int i = 0; i < scopes_.size(); ++i)
        scopes_[i]->setSelected(i == index);
    setNeedsDisplay();
}

// Hides or shows the scope buttons without discarding them. The bar's own frame stays as it is and
// the two rows share its height, so the owner has to resize the bar, for instance by sizeThatFits.
void SearchBar::setShowsScopeBar(bool shows)
{
    showsScope_ = shows;
    for (Button* b : scopes_)
        b->setHidden(!shows);
    setNeedsLayout();
    setNeedsDisplay();
}

void SearchBar::rebuildScopes()
{
    // The bar deletes the old buttons itself, so pointers obtained earlier from scopeButtons()
    // dangle after this.
    qDeleteAll(scopes_);
    scopes_.clear();
    for (int i = 0; i < scopeTitles_.size(); ++i) {
        Button* b = barButton(scopeTitles_.at(i));
        // New buttons take over the current visibility and selection, so titles may be set before
        // or after the scope bar is shown.
        b->setHidden(!showsScope_);
        b->setSelected(i == selectedScope_);
        b->addTarget(Action(this, QStringLiteral("scope%1").arg(i),
                            [this, i](QObject*, const Event*) {
                                // Tapping the scope already selected is no change, so the delegate
                                // hears nothing.
                                if (i == selectedScope_)
                                    return;
                                // The selection moves first, so that the delegate reads the new
                                // index from the bar.
                                setSelectedScopeButtonIndex(i);
                                if (delegate_)
                                    delegate_->searchBarSelectedScopeButtonIndexDidChange(this, i);
                            }),
                     Control::TouchUpInside);
        addSubview(b);
        scopes_.append(b);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

TextField::Autocorrection SearchBar::autocorrectionType() const { return field_->autocorrectionType(); }
void SearchBar::setAutocorrectionType(TextField::Autocorrection type) { field_->setAutocorrectionType(type); }
TextField::Autocapitalization SearchBar::autocapitalizationType() const { return field_->autocapitalizationType(); }
void SearchBar::setAutocapitalizationType(TextField::Autocapitalization type) { field_->setAutocapitalizationType(type); }
TextField::KeyboardAppearance SearchBar::keyboardAppearance() const { return field_->keyboardAppearance(); }
void SearchBar::setKeyboardAppearance(TextField::KeyboardAppearance appearance) { field_->setKeyboardAppearance(appearance); }

bool SearchBar::becomeFirstResponder() { return field_->becomeFirstResponder(); }
bool SearchBar::resignFirstResponder() { return field_->resignFirstResponder(); }
bool SearchBar::isEditing() const { return field_->isEditing(); }

// --- The field's delegate ------------------------------------------------------------------------

bool SearchBar::textFieldShouldBeginEditing(TextField*) { return !delegate_ || delegate_->searchBarShouldBeginEditing(this); }

void SearchBar::textFieldDidBeginEditing(TextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidBeginEditing(this);
}

// Without a delegate the answer is yes, as it is for beginning to edit.
bool SearchBar::textFieldShouldEndEditing(TextField*) { return !delegate_ || delegate_->searchBarShouldEndEditing(this); }

void SearchBar::textFieldDidEndEditing(TextField*)
{
    if (delegate_)
        delegate_->searchBarTextDidEndEditing(this);
}

bool SearchBar::textFieldShouldReturn(TextField*)
{
    if (delegate_)
        delegate_->searchBarSearchButtonClicked(this);
    return false;  // the keyboard stays unless the delegate lets it go
}

// --- Layout and look ------------------------------------------------------------------------------

Size SearchBar::sizeThatFits(const Size& size) const
{
    // Only the offered width counts, and the current width stands in when it is not positive. The
    // height is 44, or 88 when the scope bar is on and has buttons.
    return Size(size.width() > 0 ? size.width() : bounds().width(), showsScope_ && !scopes_.isEmpty() ? 2 * kRowHeight : kRowHeight);
}

// Both layoutSubviews and drawRect take the box from here, which keeps the field and Cancel
// aligned with the painted capsule.
Rect SearchBar::fieldBox() const
{
    const Rect b = bounds();
    const qreal rowHeight = showsScope_ && !scopes_.isEmpty() ? b.height() / 2 : b.height();
    // A row of 44 allows 36, so the field keeps its 31 and sits 6.5 from the top. A row of 30
    // allows only 22, and the box shrinks to that.
    const qreal height = std::min(kFieldHeight, std::max<qreal>(0, rowHeight - 2 * kMargin + 4));
    // In a bar 320 wide the box ends at 314, or at 248 with Cancel shown, which makes it 308 or
    // 242 wide.
    const qreal right = showsCancel_ ? b.width() - kMargin - kCancelWidth - kGap : b.width() - kMargin;
    return Rect(kMargin, (rowHeight - height) / 2, std::max<qreal>(0, right - kMargin), height);
}

void SearchBar::layoutSubviews()
{
    const Rect box = fieldBox();
    // The first 22 points of the box are left to the magnifier and the last 4 to the capsule's
    // round end. A box 308 wide gives a field of 282.
    field_->setFrame(Rect(box.left() + kMagnifier, box.top(), std::max<qreal>(0, box.width() - kMagnifier - 4), box.height()));
    cancel_->setFrame(Rect(bounds().width() - kMargin - kCancelWidth, box.top(), kCancelWidth, box.height()));
    // Returning here also avoids dividing by zero scopes below.
    if (!showsScope_ || scopes_.isEmpty())
        return;
    // Centres the scope buttons in the lower half: in a bar 88 high they start at 44 + (44 - 29) /
    // 2 = 51.5.
    const qreal top = bounds().height() / 2 + (bounds().height() / 2 - kScopeHeight) / 2;
    const qreal width = (bounds().width() - 2 * kMargin) / qreal(scopes_.size());
    for (int i = 0; i < scopes_.size(); ++i)
        scopes_[i]->setFrame(Rect(kMargin + i * width, top, width, kScopeHeight));
}

void SearchBar::drawRect(QPainter& p, const Rect&)
{
    BarLook::fillBar(p, bounds(), tint_, false, false, BarLook::ContentEdge::Bottom);
    p.setRenderHint(QPainter::Antialiasing, true);
    const Rect box = fieldBox();
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(capsule, QColor(255, 255, 255));
    p.strokePath(capsule, QPen(QColor(0, 0, 0, 90), 1));
    // The magnifier: a ring and its handle.
    const QPointF c(box.left() + 11, box.center().y() - 1);
    p.setPen(QPen(QColor(120, 120, 120), 1.8));
    p.setBrush(Qt::NoBrush);
    // The ring spans 6 to 16 points from the box's left and the handle ends at 18.5, inside the 22
    // that layoutSubviews keeps clear of the field.
    p.drawEllipse(c, 5, 5);
    p.drawLine(c + QPointF(3.6, 3.6), c + QPointF(7.5, 7.5));
    const QColor base = BarLook::buttonBase(tint_);
    // Uses the button's frame, which is in the bar's coordinates, so the fill lands right behind
    // the title.
    const auto bordered = [&](const Button* b, bool pressed) {
        QPainterPath path;
        path.addRoundedRect(b->frame().adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        BarLook::fillBordered(p, path, b->frame(), base, pressed);
    };
    if (showsCancel_)
        bordered(cancel_, cancel_->isHighlighted());
    // Hidden scope buttons keep their frames, so the flag must be tested or their fills would
    // still be painted. A selected scope takes the pressed look.
    if (showsScope_) {
        for (const Button* b : scopes_)
            bordered(b, b->isSelected() || b->isHighlighted());
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

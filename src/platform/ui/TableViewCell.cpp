/*
 * Lays out and draws one table row: a content view with labels and an image, and around it an
 * accessory, editing and reorder controls and a delete button. The table passes its state in
 * through applyTableState and setLook, and taps go back to the TableView that is the superview at
 * that moment. Selection and highlight share one look, which changes the contents and fades a
 * background view or lets drawRect paint a gradient. layoutSubviews reserves room at both edges
 * and gives the content view the rest, so a control shown or hidden needs a new layout.
 */
#include "TableViewCell.h"

#include "AccessoryIndicator.h"
#include "Animation.h"
#include "Button.h"
#include "Color.h"
#include "EditingControl.h"
#include "ImageView.h"
#include "Label.h"
#include "ReorderControl.h"
#include "TableView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
enum Property { PropSelection = 200 };

// The content view reaches left into the indentation, so that subviews placed
// at negative x (a check mark in editing mode) still show.
class CellContentView : public View {
public:
    // layoutSubviews passes the content view's own left offset, so the extra area ends exactly at
    // the cell's left edge.
    void reachLeft(qreal points) { setOverhang(QMarginsF(points, 0, 0, 0)); }
};

void forEachDescendant(View* v, const std::function<void(View*)>& fn)
{
    if (!v)
        return;
    for (View* c : v->subviews()) {
        fn(c);
        forEachDescendant(c, fn);
    }
}
}

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), reuseIdentifier_(reuseIdentifier), style_(style)
{
    init();
}

TableViewCell::TableViewCell(const Rect& frame, const QString& reuseIdentifier)
    : View(frame.isEmpty() ? Rect(0, 0, 320, 44) : frame), reuseIdentifier_(reuseIdentifier)
{
    init();
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::init()
{
    // The content view has to exist first, because detailTextLabel adds its label to it.
    contentView_ = new CellContentView();
    View::addSubview(contentView_);
    setAutoresizingMask(FlexibleWidth);
    setIsAccessibilityElement(true);
    if (style_ == Style::Value1 || style_ == Style::Value2 || style_ == Style::Subtitle)
        detailTextLabel();
}

// Null while the cell is in no table or sits inside another view, so each control handler checks
// it before reporting a tap.
TableView* TableViewCell::tableView() const { return qobject_cast<TableView*>(superview()); }

Label* TableViewCell::textLabel()
{
    if (!textLabel_) {
        textLabel_ = new Label();
        textLabel_->setHighlightedTextColor(QColor(255, 255, 255));
        switch (style_) {
        case Style::Default:
            textLabel_->setFont(Font::boldSystemFontOfSize(20));
            break;
        case Style::Subtitle:
            textLabel_->setFont(Font::boldSystemFontOfSize(18));
            break;
        case Style::Value1:
            textLabel_->setFont(Font::boldSystemFontOfSize(17));
            break;
        case Style::Value2:
            textLabel_->setFont(Font::boldSystemFontOfSize(12));
            textLabel_->setTextColor(Color::tableCellBlue());
            textLabel_->setTextAlignment(Label::TextAlignment::Right);
            break;
        }
        // The cell is one accessibility element and accessibilityLabel joins the texts, so the
        // labels must not be announced on their own.
        textLabel_->setIsAccessibilityElement(false);
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

Label* TableViewCell::detailTextLabel()
{
    // The Default style has no second label, so callers have to expect null.
    if (style_ == Style::Default)
        return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = new Label();
        detailTextLabel_->setHighlightedTextColor(QColor(255, 255, 255));
        switch (style_) {
        case Style::Subtitle:
            detailTextLabel_->setFont(Font::systemFontOfSize(14));
            detailTextLabel_->setTextColor(QColor(128, 128, 128));
            break;
        case Style::Value1:
            detailTextLabel_->setFont(Font::systemFontOfSize(17));
            detailTextLabel_->setTextColor(Color::tableCellBlue());
            detailTextLabel_->setTextAlignment(Label::TextAlignment::Right);
            break;
        case Style::Value2:
            detailTextLabel_->setFont(Font::boldSystemFontOfSize(15));
            break;
        case Style::Default:
            break;
        }
        detailTextLabel_->setIsAccessibilityElement(false);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

ImageView* TableViewCell::imageView()
{
    if (!imageView_) {
        imageView_ = new ImageView();
        imageView_->setContentMode(ContentMode::Center);
        // Index 0 keeps the image beneath the labels, whichever was made first.
        contentView_->insertSubview(imageView_, 0);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setBackgroundView(View* view)
{
    if (backgroundView_ == view)
        return;
    // The cell owns its background view and deletes the old one here; the guarded pointer is null
    // if it was already destroyed.
    if (backgroundView_)
        delete backgroundView_.data();
    backgroundView_ = view;
    if (view) {
        View::addSubview(view);
        view->setUserInteractionEnabled(false);
        sendSubviewToBack(view);
    }
    setNeedsLayout();
    update();
}

void TableViewCell::setSelectedBackgroundView(View* view)
{
    if (selectedBackgroundView_ == view)
        return;
    if (selectedBackgroundView_)
        delete selectedBackgroundView_.data();
    selectedBackgroundView_ = view;
    if (view) {
        View::addSubview(view);
        view->setUserInteractionEnabled(false);
        // The view goes above the background view, which is sent to the back, and below the
        // content. One set while the cell is already selected shows at once.
        view->stackUnder(contentView_);
        view->setHidden(!(selected_ || highlighted_));
    }
    setNeedsLayout();
}

void TableViewCell::setBackgroundColor(const QColor& color)
{
    // The colour is kept here and not handed to View, because drawRect has to fill the rounded
    // grouped shape with it and leave the corners free.
    cellBackground_ = color;
    update();
}

void TableViewCell::setAccessoryType(AccessoryType type)
{
    if (accessoryType_ == type)
        return;
    accessoryType_ = type;
    refreshAccessory();
}

void TableViewCell::setAccessoryView(View* view) { replaceAccessoryView(accessoryView_, view); }

void TableViewCell::setEditingAccessoryType(AccessoryType type)
{
    if (editingAccessoryType_ == type)
        return;
    editingAccessoryType_ = type;
    refreshAccessory();
}

void TableViewCell::setEditingAccessoryView(View* view) { replaceAccessoryView(editingAccessoryView_, view); }

// The old view is deleted while it is still in the cell; one moved elsewhere is left to its new owner.
void TableViewCell::replaceAccessoryView(QPointer<View>& slot, View* view)
{
    if (slot == view)
        return;
    if (slot && slot->superview() == this)
        delete slot.data();
    slot = view;
    if (view)
        View::addSubview(view);
    refreshAccessory();
}

View* TableViewCell::makeAccessoryFor(AccessoryType type)
{
    switch (type) {
    case AccessoryType::None:
        return nullptr;
    case AccessoryType::DisclosureIndicator:
        return new AccessoryIndicator(AccessoryIndicator::Kind::Disclosure);
    case AccessoryType::Checkmark:
        return new AccessoryIndicator(AccessoryIndicator::Kind::Checkmark);
    case AccessoryType::DetailDisclosureButton: {
        Button* b = Button::buttonWithType(Button::Type::DetailDisclosure);
        b->setAccessibilityLabel(QStringLiteral("More Info"));
        // The table is looked up at the time of the tap, as the cell may have changed tables or
        // have none.
        b->addTarget(Action(this, QStringLiteral("accessoryTapped"), [this](QObject*, const Event*) {
                         if (TableView* t = tableView())
                             t->accessoryTapped(this);
                     }),
                     Control::TouchUpInside);
        return b;
    }
    }
    return nullptr;
}

void TableViewCell::refreshAccessory()
{
    // In editing mode the editing accessory takes the accessory's place.
    const AccessoryType wanted = editing_ ? editingAccessoryType_ : accessoryType_;
    View* custom = editing_ ? editingAccessoryView_.data() : accessoryView_.data();
    // A custom view pushes out the built-in one, as does a change of type. When the custom view
    // goes again, builtInAccessory_ is null and the wanted kind is made anew below.
    if (custom || builtInAccessoryType_ != wanted) {
        if (builtInAccessory_) {
            // Hidden at once but deleted later, since the change may come from a handler of this
            // very button.
            builtInAccessory_->setHidden(true);
            builtInAccessory_->deleteLater();
            builtInAccessory_ = nullptr;
        }
        builtInAccessoryType_ = AccessoryType::None;
    }
    if (!custom && !builtInAccessory_ && wanted != AccessoryType::None) {
        builtInAccessory_ = makeAccessoryFor(wanted);
        builtInAccessoryType_ = wanted;
        if (builtInAccessory_)
            View::addSubview(builtInAccessory_);
    }
    // Both custom views stay in the cell and are only shown or hidden by mode; the delete button
    // takes their place at the right edge.
    if (accessoryView_)
        accessoryView_->setHidden(editing_ || showingDeleteConfirmation());
    if (editingAccessoryView_)
        editingAccessoryView_->setHidden(!editing_ || showingDeleteConfirmation());
    if (builtInAccessory_)
        builtInAccessory_->setHidden(showingDeleteConfirmation());
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(SelectionStyle style)
{
    selectionStyle_ = style;
    update();
}

void TableViewCell::propagateHighlight(bool on)
{
    auto mark = [on](View* v) {
        if (auto* l = qobject_cast<Label*>(v))
            l->setHighlighted(on);
        else if (auto* iv = qobject_cast<ImageView*>(v))
            iv->setHighlighted(on);
        else if (auto* a = qobject_cast<AccessoryIndicator*>(v))
            a->setHighlighted(on);
    };
    forEachDescendant(contentView_, mark);
    // The accessories are siblings of the content view, so the walk above does not reach them.
    for (View* v : {accessoryView_.data(), editingAccessoryView_.data(), builtInAccessory_}) {
        if (v) {
            mark(v);
            forEachDescendant(v, mark);
        }
    }
    // With no selection style the labels and images still change, but the backgrounds in the
    // content stay.
    if (selectionStyle_ == SelectionStyle::None)
        return;
    // The selection shows through: backgrounds in the content are taken away meanwhile.
    auto clear = [this](View* v) {
        // A background that is already clear is skipped. When a highlighted cell also becomes
        // selected this runs again, and the colours saved the first time are not overwritten by
        // transparent ones.
        const QColor bg = v->backgroundColor();
        if (!bg.isValid() || bg.alpha() == 0)
            return;
        clearedBackgrounds_.insert(v, bg);
        v->setBackgroundColor(QColor(0, 0, 0, 0));
    };
    if (on) {
        clear(contentView_);
        forEachDescendant(contentView_, clear);
        return;
    }
    const auto saved = clearedBackgrounds_;
    clearedBackgrounds_.clear();
    // The saved keys may point to views deleted in the meantime. They are only compared with the
    // views found now, and used after a match.
    QList<View*> alive = {contentView_};
    forEachDescendant(contentView_, [&](View* v) { alive.append(v); });
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        View* v = it.key();
        if (!alive.contains(v))
            continue;
        // A colour set while the cell was selected is newer than the saved one and is kept.
        const QColor now = v->backgroundColor();
        if (!now.isValid() || now.alpha() == 0)
            v->setBackgroundColor(it.value());
    }
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    showSelectionLook(animated);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    showSelectionLook(animated);
}

// Selected or highlighted, the cell has one look; the selected background
// hides once it has faded out, unless the look came back meanwhile.
void TableViewCell::showSelectionLook(bool animated)
{
    // If the highlight ends while the cell is selected, the look stays on.
    const bool shown = selected_ || highlighted_;
    propagateHighlight(shown);
    if (selectedBackgroundView_) {
        selectedBackgroundView_->setHidden(false);
        Animation::Options o;
        o.duration = animated ? 0.3 : 0;
        // Guarded pointers, because the view or the cell may be gone by the time the fade ends.
        QPointer<View> sbv = selectedBackgroundView_;
        Animation::animate(o, [&] { sbv->setAlpha(shown ? 1 : 0); }, [sbv, cell = QPointer<TableViewCell>(this), shown](bool) {
            if (sbv && cell && !shown && !(cell->selected_ || cell->highlighted_))
                sbv->setHidden(true);
        });
    }
    update();
}

void TableViewCell::setEditing(bool editing, bool animated)
{
    if (editing_ == editing) {
        return;
    }
    editing_ = editing;
    // editing_ already holds the new value here, so the refresh inside picks the accessory for the
    // new mode.
    if (!editing)
        showDeleteConfirmation(false);
    refreshAccessory();
    Animation::Options o;
    o.duration = animated ? 0.3 : 0;
    // The layout runs directly inside the animation block so that the frame changes are part of
    // it; setNeedsLayout would leave them for later.
    Animation::animate(o, [&] { layoutSubviews(); });
}

void TableViewCell::applyTableState(bool editing, EditingStyle style, bool indent, bool movable, bool animated)
{
    // The table's wishes are stored so that setShowsReorderControl can apply them again. The
    // controls are made on first need and later only hidden or shown, so a reused cell keeps its
    // own.
    editingStyle_ = style;
    tableIndents_ = indent;
    movable_ = movable;
    if (style == EditingStyle::None || !editing) {
        if (editingControl_) {
            editingControl_->setHidden(true);
        }
    } else {
        auto* ec = static_cast<EditingControl*>(editingControl_);
        if (!ec) {
            ec = new EditingControl(style == EditingStyle::Insert);
            ec->addTarget(Action(this, QStringLiteral("editingControl"), [this](QObject*, const Event*) {
                              if (TableView* t = tableView())
                                  t->editingControlTapped(this);
                          }),
                          Control::TouchUpInside);
            editingControl_ = ec;
            View::addSubview(ec);
        }
        // A control kept from an earlier row may have been the other kind, so its sign and turn
        // are set each time.
        ec->setInsert(style == EditingStyle::Insert);
        ec->setTurned(showingDeleteConfirmation());
        ec->setHidden(false);
    }
    // The grip needs three things: editing mode, a row the table lets move, and a cell that wants
    // the control.
    const bool grip = editing && movable && showsReorderControl_;
    if (grip && !reorderControl_) {
        reorderControl_ = new ReorderControl();
        View::addSubview(reorderControl_);
    }
    if (reorderControl_)
        reorderControl_->setHidden(!grip);
    // Comes last, so that the layout inside setEditing finds the controls made and their
    // visibility settled.
    if (editing_ != editing)
        setEditing(editing, animated);
    else
        setNeedsLayout();
}

void TableViewCell::setLook(bool grouped, GroupPosition position, SeparatorStyle separator, const QColor& separatorColor)
{
    // Repeated calls with the same look cost no layout or repaint.
    if (grouped_ == grouped && groupPosition_ == position && separator_ == separator && separatorColor_ == separatorColor)
        return;
    grouped_ = grouped;
    groupPosition_ = position;
    separator_ = separator;
    separatorColor_ = separatorColor;
    setNeedsLayout();
    update();
}

void TableViewCell::showDeleteConfirmation(bool show)
{
    if (show == showingDeleteConfirmation())
        return;
    if (show) {
        deleteConfirmation_ = new Button(Rect(0, 0, 63, 30), Button::Type::Custom);
        deleteConfirmation_->setTitle(QStringLiteral("Delete"), Control::Normal);
        deleteConfirmation_->titleLabel()->setFont(Font::boldSystemFontOfSize(13));
        deleteConfirmation_->setBackgroundColor(QColor(200, 25, 25));
        deleteConfirmation_->setCornerRadius(5);
        deleteConfirmation_->setBorderWidth(1);
        deleteConfirmation_->setBorderColor(QColor(120, 0, 0));
        deleteConfirmation_->addTarget(Action(this, QStringLiteral("confirmDelete"), [this](QObject*, const Event*) {
                                           if (TableView* t = tableView())
                                               t->deleteConfirmed(this);
                                       }),
                                       Control::TouchUpInside);
        View::addSubview(deleteConfirmation_);
    } else {
        // Dropped from the cell at once but deleted later, since the call may come from this
        // button's own tap.
        deleteConfirmation_->setHidden(true);
        deleteConfirmation_->deleteLater();
        deleteConfirmation_ = nullptr;
    }
    if (auto* ec = static_cast<EditingControl*>(editingControl_))
        ec->setTurned(show);
    refreshAccessory();
    // A new button starts at the origin, so the layout is not put off.
    layoutSubviews();
}

void TableViewCell::setShowsReorderControl(bool shows)
{
    showsReorderControl_ = shows;
    applyTableState(editing_, editingStyle_, tableIndents_, movable_, false);
}

void TableViewCell::setShouldIndentWhileEditing(bool indent)
{
    shouldIndentWhileEditing_ = indent;
    setNeedsLayout();
}

void TableViewCell::setIndentationLevel(int level)
{
    indentationLevel_ = std::max(0, level);
    setNeedsLayout();
}

void TableViewCell::setIndentationWidth(qreal width)
{
    indentationWidth_ = std::max<qreal>(0, width);
    setNeedsLayout();
}

void TableViewCell::prepareForReuse()
{
    // Texts, images, accessories and editing mode are not touched, so whoever reuses the cell has
    // to set them again.
    setHighlighted(false);
    setSelected(false);
    showDeleteConfirmation(false);
    setAlpha(1);
}

Control* TableViewCell::editingControl() const { return editingControl_ && !editingControl_->isHidden() ? editingControl_ : nullptr; }
Control* TableViewCell::reorderControl() const { return reorderControl_ && !reorderControl_->isHidden() ? reorderControl_ : nullptr; }
Button* TableViewCell::deleteConfirmationButton() const { return deleteConfirmation_; }
Button* TableViewCell::detailDisclosureButton() const
{
    return builtInAccessoryType_ == AccessoryType::DetailDisclosureButton ? qobject_cast<Button*>(builtInAccessory_) : nullptr;
}

QString TableViewCell::accessibilityLabel() const
{
    // A label set by hand wins; otherwise the texts are joined, as in "Sound, On", with empty ones
    // left out.
    const QString own = View::accessibilityLabel();
    if (!own.isEmpty())
        return own;
    QStringList parts;
    if (textLabel_ && !textLabel_->text().isEmpty())
        parts.append(textLabel_->text());
    if (detailTextLabel_ && !detailTextLabel_->text().isEmpty())
        parts.append(detailTextLabel_->text());
    return parts.join(QStringLiteral(", "));
}

void TableViewCell::layoutSubviews()
{
    const Rect b = bounds();
    const qreal sep = separator_ == SeparatorStyle::None ? 0 : 1;
    // The last point of the height belongs to the separator, so a cell 44 high lays out its
    // contents in 43.
    const qreal h = std::max<qreal>(0, b.height() - sep);
    qreal left = indentationLevel_ * indentationWidth_;
    // Room for the editing control is kept only if both the table and the cell allow the indent.
    if (editing_ && tableIndents_ && shouldIndentWhileEditing_)
        left += kEditingControlWidth;
    // right adds up what is taken from the right edge inwards, so the grip has to come before the
    // delete button or accessory.
    qreal right = 0;
    if (reorderControl_ && !reorderControl_->isHidden()) {
        reorderControl_->setFrame(Rect(b.width() - kReorderControlWidth, 0, kReorderControlWidth, h));
        right += kReorderControlWidth;
    }
    if (deleteConfirmation_) {
        // In a cell 320 wide and 44 high with a separator and no grip, the button lies at 247, 6.5
        // and takes 83, which leaves 237 for the content when nothing is indented.
        const Rect f(b.width() - right - 10 - 63, (h - 30) / 2, 63, 30);
        deleteConfirmation_->setFrame(f);
        right += 63 + 20;
    } else {
        View* acc = editing_ ? (editingAccessoryView_ ? editingAccessoryView_.data() : builtInAccessory_)
                             : (accessoryView_ ? accessoryView_.data() : builtInAccessory_);
        if (acc && !acc->isHidden()) {
            const Size s = acc->frame().size();
            acc->setFrame(Rect(b.width() - right - 10 - s.width(), (h - s.height()) / 2, s.width(), s.height()));
            right += s.width() + 20;
        }
    }
    if (editingControl_)
        editingControl_->setFrame(Rect(indentationLevel_ * indentationWidth_, 0, kEditingControlWidth, h));
    contentView_->setFrame(Rect(left, 0, std::max<qreal>(0, b.width() - left - right), h));
    static_cast<CellContentView*>(contentView_)->reachLeft(left);
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);

    // Built-in labels by style, in the content view.
    const qreal cw = contentView_->frame().width();
    const qreal ch = h;
    qreal textX = 10;
    if (imageView_ && !imageView_->image().isNull()) {
        // An image 60 by 86 in a height of 43 shrinks to 30 by 43. In a plain cell the text then
        // starts at 40.
        Size s = imageView_->image().size();
        if (s.height() > ch) {
            s = Size(s.width() * ch / s.height(), ch);
            imageView_->setContentMode(ContentMode::ScaleAspectFit);
        }
        imageView_->setFrame(Rect(grouped_ ? 10 : 0, (ch - s.height()) / 2, s.width(), s.height()));
        textX = imageView_->frame().right() + 10;
    } else if (imageView_) {
        imageView_->setFrame(Rect());
    }
    const qreal textW = std::max<qreal>(0, cw - textX - 10);
    switch (style_) {
    case Style::Default:
        if (textLabel_)
            textLabel_->setFrame(Rect(textX, 0, textW, ch));
        break;
    case Style::Subtitle: {
        const qreal th = textLabel_ ? textLabel_->font().lineHeight() : 0;
        const qreal dh = (detailTextLabel_ && !detailTextLabel_->text().isEmpty()) ? detailTextLabel_->font().lineHeight() : 0;
        // Both lines are centred as one block: with line heights of 22 and 17 in a height of 43,
        // the title starts at 2 and the detail at 24. An empty detail counts as zero, which
        // centres the title alone.
        const qreal y0 = (ch - th - dh) / 2;
        if (textLabel_)
            textLabel_->setFrame(Rect(textX, y0, textW, th));
        if (detailTextLabel_)
            detailTextLabel_->setFrame(Rect(textX, y0 + th, textW, dh));
        break;
    }
    case Style::Value1: {
        // The detail takes its natural width up to 60 percent of the room, so that a long value
        // cannot push out the title. Of 280 it gets at most 168, and the title then has 107.
        qreal dw = detailTextLabel_ ? std::min(detailTextLabel_->sizeThatFits(Size()).width(), textW * 0.6) : 0;
        if (detailTextLabel_)
            detailTextLabel_->setFrame(Rect(cw - 10 - dw, 0, dw, ch));
        if (textLabel_)
            textLabel_->setFrame(Rect(textX, 0, std::max<qreal>(0, textW - dw - 5), ch));
        break;
    }
    // Fixed columns: the title runs from 10 to 77, the detail from 83 to 10 short of the right
    // edge. An image does not shift them.
    case Style::Value2:
        if (textLabel_)
            textLabel_->setFrame(Rect(10, 0, 67, ch));
        if (detailTextLabel_)
            detailTextLabel_->setFrame(Rect(83, 0, std::max<qreal>(0, cw - 93), ch));
        break;
    }
}

// A line one wide is drawn half to each side of its path, so half a point of inset keeps the
// outline inside the bounds.
Rect TableViewCell::groupedShapeRect() const { return bounds().adjusted(0.5, 0.5, -0.5, -0.5); }

void TableViewCell::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const bool showSelection = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None && !selectedBackgroundView_;
    QLinearGradient selection(b.topLeft(), b.bottomLeft());
    if (selectionStyle_ == SelectionStyle::Gray) {
        selection.setColorAt(0, QColor(180, 180, 180));
        selection.setColorAt(1, QColor(130, 130, 130));
    } else {
        selection.setColorAt(0, Color::rgb255(5, 140, 245));
        selection.setColorAt(1, Color::rgb255(1, 93, 230));
    }
    if (grouped_) {
        const Rect r = groupedShapeRect();
        const qreal radius = 8;
        QPainterPath path;
        const bool roundTop = groupPosition_ == GroupPosition::Single || groupPosition_ == GroupPosition::Top;
        const bool roundBottom = groupPosition_ == GroupPosition::Single || groupPosition_ == GroupPosition::Bottom;
        // The outline runs clockwise from the left edge. Each rounded corner is a curve with the
        // true corner as its control point, and rows in the middle of a group keep square corners
        // so that they join.
        path.moveTo(r.left(), r.top() + (roundTop ? radius : 0));
        if (roundTop) {
            path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
        } else {
            path.lineTo(r.left(), r.top());
            path.lineTo(r.right(), r.top());
        }
        if (roundBottom) {
            path.lineTo(r.right(), r.bottom() - radius);
            path.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
            path.lineTo(r.left() + radius, r.bottom());
            path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - radius);
        } else {
            path.lineTo(r.right(), r.bottom());
            path.lineTo(r.left(), r.bottom());
        }
        path.closeSubpath();
        p.setRenderHint(QPainter::Antialiasing, true);
        // Fill, selection and outline go in this order, so that the outline stays visible on a
        // selected row. A background view takes the place of both the fill and the outline.
        if (!backgroundView_)
            p.fillPath(path, cellBackground_);
        if (showSelection)
            p.fillPath(path, selection);
        const QColor line = separatorColor_.isValid() ? separatorColor_ : Color::groupedSeparator();
        if (separator_ != SeparatorStyle::None && !backgroundView_)
            p.strokePath(path, QPen(line, 1));
        p.setRenderHint(QPainter::Antialiasing, false);
        return;
    }
    if (!backgroundView_ && cellBackground_.isValid() && cellBackground_.alpha() > 0)
        p.fillRect(b, cellBackground_);
    if (showSelection)
        p.fillRect(b, selection);
    if (separator_ != SeparatorStyle::None) {
        const QColor line = separatorColor_.isValid() ? separatorColor_ : Color::separatorGrey();
        // Lies in the point that layoutSubviews left free at the bottom, so the content view does
        // not cover it.
        p.fillRect(Rect(b.left(), b.bottom() - 1, b.width(), 1), line);
        if (separator_ == SeparatorStyle::SingleLineEtched)
            p.fillRect(Rect(b.left(), b.top(), b.width(), 1), QColor(255, 255, 255, 160));
    }
}

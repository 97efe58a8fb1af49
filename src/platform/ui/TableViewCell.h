// TableViewCell: one row of a table: a content view with a text label,
// detail label and image view laid out by style (default, subtitle, value at
// right), an accessory at the right, selection and highlight looks, and in
// editing mode the insert or delete control, indentation and reorder grip.
// Cells are reused by their identifier.
#pragma once

#include "View.h"

#include <QHash>
#include <QPointer>

class Button;
class Control;
class ImageView;
class Label;
class TableView;

class TableViewCell : public View {
    Q_OBJECT
public:
    enum class Style { Default, Value1, Value2, Subtitle };
    enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
    enum class SelectionStyle { None, Blue, Gray };
    enum class EditingStyle { None, Delete, Insert };
    enum class SeparatorStyle { None, SingleLine, SingleLineEtched };
    // Where a grouped row sits in its section (which corners are round).
    enum class GroupPosition { Single, Top, Middle, Bottom };

    TableViewCell(Style style, const QString& reuseIdentifier);
    // The default style (the older initialiser with a frame).
    TableViewCell(const Rect& frame, const QString& reuseIdentifier);
    ~TableViewCell() override;

    QString reuseIdentifier() const { return reuseIdentifier_; }
    Style style() const { return style_; }

    View* contentView() const { return contentView_; }
    Label* textLabel();
    // None for the default style.
    Label* detailTextLabel();
    ImageView* imageView();

    View* backgroundView() const { return backgroundView_.data(); }
    void setBackgroundView(View* view);
    View* selectedBackgroundView() const { return selectedBackgroundView_.data(); }
    void setSelectedBackgroundView(View* view);
    // The cell's fill (white by default); in a grouped table it fills the round section shape.
    void setBackgroundColor(const QColor& color) override;
    QColor cellBackgroundColor() const { return cellBackground_; }

    AccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(AccessoryType type);
    View* accessoryView() const { return accessoryView_.data(); }
    void setAccessoryView(View* view);
    AccessoryType editingAccessoryType() const { return editingAccessoryType_; }
    void setEditingAccessoryType(AccessoryType type);
    View* editingAccessoryView() const { return editingAccessoryView_.data(); }
    void setEditingAccessoryView(View* view);

    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle style);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    EditingStyle editingStyle() const { return editingStyle_; }
    bool showsReorderControl() const { return showsReorderControl_; }
    void setShowsReorderControl(bool shows);
    bool shouldIndentWhileEditing() const { return shouldIndentWhileEditing_; }
    void setShouldIndentWhileEditing(bool indent);
    int indentationLevel() const { return indentationLevel_; }
    void setIndentationLevel(int level);
    qreal indentationWidth() const { return indentationWidth_; }
    void setIndentationWidth(qreal width);
    bool showingDeleteConfirmation() const { return deleteConfirmation_ != nullptr; }

    // Before a reused cell is handed out again.
    virtual void prepareForReuse();

    TableView* tableView() const;
    // The controls of editing mode (for tests and the table).
    Control* editingControl() const;
    Control* reorderControl() const;
    Button* deleteConfirmationButton() const;
    Button* detailDisclosureButton() const;

    static constexpr qreal kEditingControlWidth = 32;
    static constexpr qreal kReorderControlWidth = 32;

    QString accessibilityLabel() const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    friend class TableView;
    void init();
    // Set by the table when it shows the cell.
    void applyTableState(bool editing, EditingStyle style, bool indent, bool movable, bool animated);
    void setLook(bool grouped, GroupPosition position, SeparatorStyle separator, const QColor& separatorColor);
    void showDeleteConfirmation(bool show);
    void propagateHighlight(bool on);
    void showSelectionLook(bool animated);
    void replaceAccessoryView(QPointer<View>& slot, View* view);
    void refreshAccessory();
    View* makeAccessoryFor(AccessoryType type);
    Rect groupedShapeRect() const;

    QString reuseIdentifier_;
    Style style_ = Style::Default;
    View* contentView_ = nullptr;
    Label* textLabel_ = nullptr;
    Label* detailTextLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    QPointer<View> backgroundView_;
    QPointer<View> selectedBackgroundView_;
    QColor cellBackground_ = QColor(255, 255, 255);
    AccessoryType accessoryType_ = AccessoryType::None;
    QPointer<View> accessoryView_;
    AccessoryType editingAccessoryType_ = AccessoryType::None;
    QPointer<View> editingAccessoryView_;
    View* builtInAccessory_ = nullptr;
    AccessoryType builtInAccessoryType_ = AccessoryType::None;
    SelectionStyle selectionStyle_ = SelectionStyle::Blue;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    EditingStyle editingStyle_ = EditingStyle::None;
    bool movable_ = false;
    bool showsReorderControl_ = false;
    bool shouldIndentWhileEditing_ = true;
    bool tableIndents_ = true;
    int indentationLevel_ = 0;
    qreal indentationWidth_ = 10;
    Control* editingControl_ = nullptr;
    Control* reorderControl_ = nullptr;
    Button* deleteConfirmation_ = nullptr;
    bool grouped_ = false;
    GroupPosition groupPosition_ = GroupPosition::Single;
    SeparatorStyle separator_ = SeparatorStyle::SingleLine;
    QColor separatorColor_;
    // Backgrounds taken away while highlighted, put back afterwards.
    QHash<View*, QColor> clearedBackgrounds_;
};

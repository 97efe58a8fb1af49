// PickerView: wheels side by side, one per component, each a column of rows
// of which the one in the middle band is selected. A finger drags a wheel,
// which settles on the nearest row when lifted; a tap above or below the band
// turns the wheel by one row. The data source gives components and rows,
// the delegate titles and widths, and hears of every row chosen by the user.
#pragma once

#include "View.h"
#include "Weak.h"

#include <QList>
#include <QString>

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView* picker) = 0;
    virtual int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString pickerViewTitleForRow(PickerView*, int /*row*/, int /*component*/) { return QString(); }
    // A negative answer shares the width equally.
    virtual qreal pickerViewWidthForComponent(PickerView*, int /*component*/) { return -1; }
    // Only for the user's choices, not for selectRow.
    virtual void pickerViewDidSelectRow(PickerView*, int /*row*/, int /*component*/) {}
};

class PickerView : public View {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 216;
    static constexpr qreal kRowHeight = 44;
    static constexpr qreal kInset = 9;

    explicit PickerView(const Rect& frame = Rect(0, 0, 320, kHeight));
    ~PickerView() override;

    PickerViewDataSource* dataSource() const { return dataSource_.get(); }
    void setDataSource(PickerViewDataSource* dataSource);
    PickerViewDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(PickerViewDelegate* delegate);

    int numberOfComponents() const { return int(wheels_.size()); }
    int numberOfRowsInComponent(int component) const;
    // -1 for a component without rows (or none at all).
    int selectedRowInComponent(int component) const;
    // A row out of range is clamped; nothing for a component that does not exist.
    void selectRow(int row, int component, bool animated);
    void reloadAllComponents();
    void reloadComponent(int component);

    // The rectangle of a component's wheel, in the picker's bounds.
    Rect rectForComponent(int component) const;
    // The title shown for a row (what the delegate gave when it was loaded).
    QString titleForRow(int row, int component) const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;
    bool isAccessibilityElement() const override { return true; }
    QString accessibilityValue() const override;

private:
    struct Wheel {
        QStringList titles;
        int selected = -1;
        qreal offset = 0;  // rows scrolled, fractional while dragged or settling
    };
    void ensureLoaded();
    void loadWheel(int component);
    int componentAt(const Point& point) const;
    void settle(int component, int row, bool animated, bool byUser);
    qreal bandTop() const;

    Weak<PickerViewDataSource> dataSource_;
    Weak<PickerViewDelegate> delegate_;
    QList<Wheel> wheels_;
    bool loaded_ = false;
    int dragComponent_ = -1;
    qreal dragStartY_ = 0;
    qreal dragStartOffset_ = 0;
    bool dragged_ = false;
};

/*
 * Caches the titles, selected row and scroll offset of each wheel and draws from that cache.
 * Setting a source or delegate only marks the cache stale; ensureLoaded refills it at the next
 * touch, draw or row query. The selected row changes at once, while the offset, counted in rows,
 * says where the wheel is drawn; settle brings the two together for selectRow and for finished
 * touches alike. While a wheel is held, dragComponent_ is its index, otherwise -1.
 */
#include "PickerView.h"

#include "Animation.h"
#include "Font.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPropWheelBase = 400;  // animation property of wheel i: base + i
constexpr double kSettleDuration = 0.2;
// Points a finger may stray vertically before the touch counts as a drag instead of a tap.
constexpr qreal kTapSlop = 4;
}

PickerView::PickerView(const Rect& frame) : View(frame)
{
    setBackgroundColor(QColor(205, 208, 216));
    setOpaque(true);
    setAccessibilityTraits(TraitAdjustable);
}

PickerView::~PickerView() = default;

void PickerView::setDataSource(PickerViewDataSource* dataSource)
{
    dataSource_.reset(dataSource);
    // Nothing is asked of the source yet, so source and delegate can be set in either order and
    // are then read in one load.
    loaded_ = false;
    setNeedsDisplay();
}

void PickerView::setDelegate(PickerViewDelegate* delegate)
{
    delegate_.reset(delegate);
    loaded_ = false;
    setNeedsDisplay();
}

void PickerView::ensureLoaded()
{
    if (!loaded_)
        reloadAllComponents();
}

void PickerView::reloadAllComponents()
{
    // Set before the source is asked, so a source or delegate that queries the picker from its
    // callback does not start another reload through ensureLoaded.
    loaded_ = true;
    PickerViewDataSource* source = dataSource_.get();
    const int components = source ? std::max(0, source->numberOfComponentsInPickerView(this)) : 0;
    const QList<Wheel> old = wheels_;
    wheels_.clear();
    for (int c = 0; c < components; ++c) {
        // A wheel that existed before keeps its selected row across the reload, and loadWheel then
        // fits it to the new row count. Added wheels start without a selection.
        wheels_.append(c < old.size() ? old[c] : Wheel());
        loadWheel(c);
    }
    setNeedsDisplay();
}

void PickerView::reloadComponent(int component)
{
    ensureLoaded();
    if (component < 0 || component >= wheels_.size())
        return;
    loadWheel(component);
    setNeedsDisplay();
}

void PickerView::loadWheel(int component)
{
    Wheel& wheel = wheels_[component];
    PickerViewDataSource* source = dataSource_.get();
    const int rows = source ? std::max(0, source->pickerViewNumberOfRowsInComponent(this, component)) : 0;
    wheel.titles.clear();
    for (int r = 0; r < rows; ++r)
        wheel.titles.append(delegate_ ? delegate_->pickerViewTitleForRow(this, r, component) : QString());
    if (rows == 0)
        wheel.selected = -1;
    else
        wheel.selected = std::clamp(wheel.selected, 0, rows - 1);
    // The offset jumps to the selected row without animation. An empty wheel has selected -1 but
    // rests at offset 0.
    wheel.offset = std::max(0, wheel.selected);
}

int PickerView::numberOfRowsInComponent(int component) const
{
    const_cast<PickerView*>(this)->ensureLoaded();
    return component >= 0 && component < wheels_.size() ? int(wheels_[component].titles.size()) : 0;
}

int PickerView::selectedRowInComponent(int component) const
{
    const_cast<PickerView*>(this)->ensureLoaded();
    return component >= 0 && component < wheels_.size() ? wheels_[component].selected : -1;
}

QString PickerView::titleForRow(int row, int component) const
{
    const_cast<PickerView*>(this)->ensureLoaded();
    if (component < 0 || component >= wheels_.size())
        return QString();
    // value() gives an empty string for a row out of range, including the -1 of an empty wheel.
    return wheels_[component].titles.value(row);
}

void PickerView::selectRow(int row, int component, bool animated)
{
    ensureLoaded();
    // settle clamps to 0 .. size - 1, which is no valid range for an empty wheel, so such a wheel
    // must be turned away here.
    if (component < 0 || component >= wheels_.size() || wheels_[component].titles.isEmpty())
        return;
    settle(component, row, animated, false);
}

// Selects the row at once and lets the offset follow, eased over kSettleDuration or with no
// duration when not animated. The wheel must exist and have rows. Only a change made by the user
// reaches the delegate.
void PickerView::settle(int component, int row, bool animated, bool byUser)
{
    Wheel& wheel = wheels_[component];
    const int target = std::clamp(row, 0, int(wheel.titles.size()) - 1);
    const bool changed = target != wheel.selected;
    wheel.selected = target;
    const qreal from = wheel.offset;
    Animation::Options o;
    o.duration = animated ? kSettleDuration : 0;
    o.curve = Animation::Curve::EaseOut;
    Animation::animate(o, [&] {
        QPointer<PickerView> self(this);
        if (!Animation::addTrack(this, kPropWheelBase + component, [self, component, from, target](double t) {
                // The picker may be gone or reloaded with fewer wheels by the time a step runs, so
                // the wheel is looked up again by index instead of through the reference above.
                if (self && component < self->wheels_.size()) {
                    self->wheels_[component].offset = from + (target - from) * t;
                    self->setNeedsDisplay();
                }
            })) {
            // Without a track nothing would move the offset, so it goes straight to the target.
            wheel.offset = target;
        }
    });
    setNeedsDisplay();
    // Told last, when the new selection is already stored. Settling back on the row that was
    // selected before is not reported.
    if (byUser && changed && delegate_)
        delegate_->pickerViewDidSelectRow(this, target, component);
}

Rect PickerView::rectForComponent(int component) const
{
    const int count = int(wheels_.size());
    if (component < 0 || component >= count)
        return Rect();
    const qreal available = bounds().width() - 2 * kInset;
    QList<qreal> widths;
    qreal given = 0;
    int shared = 0;
    for (int c = 0; c < count; ++c) {
        // The delegate is asked for every width on each call, since the share of one wheel depends
        // on all the others.
        const qreal w = delegate_ ? delegate_->pickerViewWidthForComponent(const_cast<PickerView*>(this), c) : -1;
        widths.append(w);
        if (w >= 0)
            given += w;
        else
            ++shared;
    }
    // In a 320 point picker 302 points are available. If one of three wheels asks for 100, the
    // other two get 101 each. When the fixed widths use up everything, the share is 0, not
    // negative.
    const qreal share = shared ? std::max<qreal>(0, available - given) / shared : 0;
    qreal x = kInset;
    for (int c = 0; c < component; ++c)
        x += widths[c] >= 0 ? widths[c] : share;
    const qreal w = widths[component] >= 0 ? widths[component] : share;
    return Rect(x, kInset, w, bounds().height() - 2 * kInset);
}

// The top of the middle row: (216 - 44) / 2 = 86 at the default height.
qreal PickerView::bandTop() const { return (bounds().height() - kRowHeight) / 2; }

int PickerView::componentAt(const Point& point) const
{
    for (int c = 0; c < wheels_.size(); ++c) {
        if (rectForComponent(c).contains(point))
            return c;
    }
    return -1;
}

void PickerView::touchesBegan(const TouchSet& touches, const Event&)
{
    ensureLoaded();
    Touch* touch = touches.anyObject();
    dragComponent_ = touch ? componentAt(touch->locationInView(this)) : -1;
    // A touch beside the wheels or on an empty one holds nothing, and the later touch methods then
    // return early.
    if (dragComponent_ < 0 || wheels_[dragComponent_].titles.isEmpty()) {
        dragComponent_ = -1;
        return;
    }
    // A wheel still settling is caught where it is. Its track would otherwise go on writing the
    // offset against the finger.
    Animation::cancelTrack(this, kPropWheelBase + dragComponent_);
    dragStartY_ = touch->locationInView(this).y();
    dragStartOffset_ = wheels_[dragComponent_].offset;
    dragged_ = false;
}

void PickerView::touchesMoved(const TouchSet& touches, const Event&)
{
    Touch* touch = touches.anyObject();
    if (dragComponent_ < 0 || !touch)
        return;
    const qreal dy = touch->locationInView(this).y() - dragStartY_;
    // Once set, this stays set for the touch, so a finger that returns to its starting point still
    // ends a drag, not a tap.
    if (std::abs(dy) > kTapSlop)
        dragged_ = true;
    Wheel& wheel = wheels_[dragComponent_];
    const qreal last = wheel.titles.size() - 1;
    // A finger moving down brings earlier rows into the band.
    wheel.offset = std::clamp(dragStartOffset_ - dy / kRowHeight, -0.5, last + 0.5);
    setNeedsDisplay();
}

void PickerView::touchesEnded(const TouchSet& touches, const Event&)
{
    Touch* touch = touches.anyObject();
    const int component = dragComponent_;
    dragComponent_ = -1;
    if (component < 0 || !touch)
        return;
    Wheel& wheel = wheels_[component];
    if (dragged_) {
        // An offset of 2.6 settles on row 3. At the pulled ends rounding can give -1 or one past
        // the last row, which settle clamps back.
        settle(component, int(std::lround(wheel.offset)), true, true);
        return;
    }
    // A tap turns the wheel towards the tapped row, one row at a time.
    const qreal y = touch->locationInView(this).y();
    // At the default height the band spans 86 to 130. On the first or last row the step outwards
    // is clamped to the same row, so the delegate hears nothing.
    if (y < bandTop())
        settle(component, wheel.selected - 1, true, true);
    else if (y > bandTop() + kRowHeight)
        settle(component, wheel.selected + 1, true, true);
}

void PickerView::touchesCancelled(const TouchSet&, const Event&)
{
    const int component = dragComponent_;
    dragComponent_ = -1;
    if (component >= 0)
        settle(component, wheels_[component].selected, true, false);
}

void PickerView::drawRect(QPainter& painter, const Rect&)
{
    ensureLoaded();
    const Font font = Font::boldSystemFontOfSize(20);
    painter.setFont(font.qfont());
    const qreal band = bandTop();
    for (int c = 0; c < wheels_.size(); ++c) {
        const Rect r = rectForComponent(c);
        QLinearGradient shade(r.topLeft(), r.bottomLeft());
        shade.setColorAt(0, QColor(160, 160, 168));
        shade.setColorAt(0.5, QColor(255, 255, 255));
        shade.setColorAt(1, QColor(160, 160, 168));
        painter.fillRect(r, shade);
        painter.save();
        // Rows partly outside the wheel are cut off at its edge. The restore below lifts the clip
        // again before the next wheel and the band are drawn.
        painter.setClipRect(r);
        const Wheel& wheel = wheels_[c];
        for (int row = 0; row < wheel.titles.size(); ++row) {
            // The row equal to the offset lies exactly in the band. With offset 2 and the band at
            // 86, row 3 starts at 86 + 44 = 130.
            const qreal top = band + (row - wheel.offset) * kRowHeight;
            if (top + kRowHeight < r.top() || top > r.bottom())
                continue;
            painter.setPen(QColor(0, 0, 0));
            painter.drawText(Rect(r.left() + 8, top, r.width() - 16, kRowHeight), Qt::AlignVCenter | Qt::AlignHCenter,
                             wheel.titles[row]);
        }
        painter.restore();
    }
    // The selection band across every wheel.
    painter.fillRect(Rect(kInset, band, bounds().width() - 2 * kInset, kRowHeight), QColor(120, 140, 200, 60));
    painter.setPen(QColor(110, 120, 150));
    painter.drawRect(Rect(kInset, band, bounds().width() - 2 * kInset, kRowHeight));
}

QString PickerView::accessibilityValue() const
{
    QStringList values;
    for (int c = 0; c < wheels_.size(); ++c)
        values.append(titleForRow(wheels_[c].selected, c));
    return values.join(QStringLiteral(", "));
}

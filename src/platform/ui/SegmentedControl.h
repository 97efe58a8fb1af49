// SegmentedControl: a row of titled segments of which at most one is chosen.
// A touch that ends inside a segment chooses it and sends value changed
// (again for the chosen one only in momentary mode); a disabled segment, or
// the whole control disabled, takes no touch.
#pragma once

#include "Control.h"

#include <QList>
#include <QStringList>

class SegmentedControl : public Control {
    Q_OBJECT
public:
    static constexpr int kNoSegment = -1;
    static constexpr qreal kHeight = 30;

    explicit SegmentedControl(const QStringList& titles = {}, const Rect& frame = Rect());

    int numberOfSegments() const { return int(segments_.size()); }
    // Placed at the index, kept within 0 .. the number of segments.
    void insertSegmentWithTitle(const QString& title, int index);
    void removeSegmentAtIndex(int index);
    void removeAllSegments();
    QString titleForSegmentAtIndex(int index) const;
    void setTitle(const QString& title, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    void setEnabled(bool enabled, int index);
    using Control::setEnabled;

    // kNoSegment when none is chosen; a choice outside the segments chooses none.
    // Set by code, it sends nothing.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    // Momentary: a touched segment lights only while touched, and none stays chosen.
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary);

    // The segment under a point of the control's bounds, or kNoSegment.
    int segmentAtPoint(const Point& point) const;
    Rect rectForSegmentAtIndex(int index) const;

    QString accessibilityValue() const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    bool beginTrackingWithTouch(const Touch& touch, const Event& event) override;
    bool continueTrackingWithTouch(const Touch& touch, const Event& event) override;
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;
    void cancelTrackingWithEvent(const Event& event) override;

private:
    struct Segment {
        QString title;
        bool enabled = true;
    };
    QList<Segment> segments_;
    int selected_ = kNoSegment;
    int touched_ = kNoSegment;  // lit while the finger is on it
    bool momentary_ = false;
};

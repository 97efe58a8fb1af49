// Control: a view that turns touches into control events (touch down, up
// inside, up outside, cancel, value changed, editing) and sends the actions
// registered for them; its state is normal, highlighted, disabled or selected.
#pragma once

#include "Action.h"
#include "View.h"

#include <QHash>

#include <vector>

class Control : public View {
    Q_OBJECT
public:
    enum Events : quint32 {
        TouchDown = 1u << 0,
        TouchDownRepeat = 1u << 1,
        TouchDragInside = 1u << 2,
        TouchDragOutside = 1u << 3,
        TouchDragEnter = 1u << 4,
        TouchDragExit = 1u << 5,
        TouchUpInside = 1u << 6,
        TouchUpOutside = 1u << 7,
        TouchCancel = 1u << 8,
        ValueChanged = 1u << 12,
        EditingDidBegin = 1u << 16,
        EditingChanged = 1u << 17,
        EditingDidEnd = 1u << 18,
        EditingDidEndOnExit = 1u << 19,
        AllTouchEvents = 0x00000FFFu,
        AllEditingEvents = 0x000F0000u,
        AllEvents = 0xFFFFFFFFu,
    };
    enum State : quint32 { Normal = 0, Highlighted = 1, Disabled = 2, Selected = 4 };
    enum class HorizontalAlignment { Center, Left, Right, Fill };
    enum class VerticalAlignment { Center, Top, Bottom, Fill };

    explicit Control(const Rect& frame = Rect());

    // The same target and function for an event are kept once.
    void addTarget(const Action& action, quint32 events);
    // Every action of the target for these events (none: of every target).
    void removeTarget(QObject* target, quint32 events = AllEvents);
    void removeTarget(const Action& action, quint32 events = AllEvents);
    QList<QObject*> allTargets() const;
    quint32 allControlEvents() const;
    int actionCount(quint32 events) const;
    void sendActionsForControlEvents(quint32 events, const Event* event = nullptr);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    quint32 state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    HorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(HorizontalAlignment a);
    VerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(VerticalAlignment a);

    // A finger this far outside the bounds still counts as inside.
    static constexpr qreal kTrackingSlop = 70;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Tracking hooks for subclasses; begin returning false ends the tracking at once.
    virtual bool beginTrackingWithTouch(const Touch& touch, const Event& event);
    virtual bool continueTrackingWithTouch(const Touch& touch, const Event& event);
    virtual void endTrackingWithTouch(const Touch& touch, const Event& event);
    virtual void cancelTrackingWithEvent(const Event& event);
    virtual void stateChanged() { setNeedsDisplay(); }

    // The value a per-state table holds for a state: its own, else that of
    // highlighted, selected or disabled (in that order) when the state has
    // that bit, else the normal one.
    template <typename T>
    static T valueForState(const QHash<quint32, T>& table, quint32 state)
    {
        if (auto it = table.constFind(state); it != table.constEnd())
            return *it;
        for (quint32 s : {quint32(Highlighted), quint32(Selected), quint32(Disabled)}) {
            if (!(state & s))
                continue;
            if (auto it = table.constFind(s); it != table.constEnd())
                return *it;
        }
        return table.value(Normal);
    }

private:
    struct Registration {
        Action action;
        quint32 events;
    };
    bool isInsideForTracking(const Point& p) const;
    std::vector<Registration> registrations_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    HorizontalAlignment hAlign_ = HorizontalAlignment::Center;
    VerticalAlignment vAlign_ = VerticalAlignment::Center;
};

/*
 * Keeps a list of actions, each with a mask of events, and turns the touch callbacks into masks
 * sent through that list. The callbacks update the touch flags and the highlight around the
 * tracking hooks, then make one send for the step. Changes of the enabled, selected and
 * highlighted flags do nothing unless the value differs, and end in stateChanged, where subclasses
 * can refresh. An action may delete the control, so code that uses members after a send checks a
 * QPointer first.
 */
#include "Control.h"

#include <algorithm>

Control::Control(const Rect& frame) : View(frame) { setIsAccessibilityElement(true); }

void Control::addTarget(const Action& action, quint32 events)
{
    if (!action.isValid() || events == 0)
        return;
    // Events merge into the mask of an equal action: registering for TouchDown (1) and then
    // TouchUpInside (64) leaves one entry with mask 65, at its first place in the sending order.
    for (auto& r : registrations_) {
        if (r.action.sameAs(action)) {
            r.events |= events;
            return;
        }
    }
    registrations_.push_back({action, events});
}

void Control::removeTarget(QObject* target, quint32 events)
{
    for (auto& r : registrations_) {
        // A null target matches every entry, so with the default mask it empties the list.
        if (!target || r.action.target() == target)
            r.events &= ~events;
    }
    // An entry goes only when its last event is cleared: mask 65 less TouchUpInside (64) stays as
    // 1.
    std::erase_if(registrations_, [](const Registration& r) { return r.events == 0; });
}

void Control::removeTarget(const Action& action, quint32 events)
{
    for (auto& r : registrations_) {
        if (r.action.sameAs(action))
            r.events &= ~events;
    }
    std::erase_if(registrations_, [](const Registration& r) { return r.events == 0; });
}

QList<QObject*> Control::allTargets() const
{
    QList<QObject*> out;
    for (const auto& r : registrations_) {
        if (r.action.isValid() && !out.contains(r.action.target()))
            out.append(r.action.target());
    }
    return out;
}

quint32 Control::allControlEvents() const
{
    quint32 all = 0;
    for (const auto& r : registrations_)
        all |= r.events;
    return all;
}

int Control::actionCount(quint32 events) const
{
    return int(std::count_if(registrations_.begin(), registrations_.end(),
                             [events](const Registration& r) { return (r.events & events) && r.action.isValid(); }));
}

void Control::sendActionsForControlEvents(quint32 events, const Event* event)
{
    // An action may add or remove registrations, or delete this control.
    const std::vector<Registration> snapshot = registrations_;
    QPointer<Control> self = this;
    for (const auto& r : snapshot) {
        // A matching action runs once per send, however many of the bits match.
        if (!(r.events & events))
            continue;
        // An earlier action may have deleted the control, so this is checked before each call. As
        // the loop walks the copy, a registration that an earlier action removed still runs in
        // this round.
        if (!self)
            return;
        r.action(this, event);
    }
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    setAccessibilityTraits(enabled ? (accessibilityTraits() & ~TraitNotEnabled) : (accessibilityTraits() | TraitNotEnabled));
    stateChanged();
}

void Control::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateChanged();
}

quint32 Control::state() const
{
    // The bits combine: highlighted and selected give 5, which valueForState looks up as it is
    // before it falls back to single bits.
    quint32 s = Normal;
    if (highlighted_)
        s |= Highlighted;
    if (!enabled_)
        s |= Disabled;
    if (selected_)
        s |= Selected;
    return s;
}

void Control::setContentHorizontalAlignment(HorizontalAlignment a)
{
    hAlign_ = a;
    setNeedsLayout();
}

void Control::setContentVerticalAlignment(VerticalAlignment a)
{
    vAlign_ = a;
    setNeedsLayout();
}

bool Control::isInsideForTracking(const Point& p) const
{
    // With bounds of 100 by 44 at the origin, x from -70 to 170 and y from -70 to 114 count as
    // inside.
    return bounds().adjusted(-kTrackingSlop, -kTrackingSlop, kTrackingSlop, kTrackingSlop).contains(p);
}

bool Control::beginTrackingWithTouch(const Touch&, const Event&) { return true; }
bool Control::continueTrackingWithTouch(const Touch&, const Event&) { return true; }
void Control::endTrackingWithTouch(const Touch&, const Event&) {}
void Control::cancelTrackingWithEvent(const Event&) {}

// A control keeps its touches: they never go on to the views behind it.
void Control::touchesBegan(const TouchSet& touches, const Event& event)
{
    Touch* t = touches.anyObject();
    if (!t || !enabled_)
        return;
    QPointer<Control> self = this;
    touchInside_ = true;
    setHighlighted(true);
    tracking_ = beginTrackingWithTouch(*t, event);
    if (!self)
        return;
    // A repeated tap sends both bits in one mask, 1 + 2 = 3, so an action registered for both runs
    // once.
    quint32 events = TouchDown;
    if (t->tapCount() > 1)
        events |= TouchDownRepeat;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event)
{
    Touch* t = touches.anyObject();
    if (!t || !enabled_)
        return;
    QPointer<Control> self = this;
    // The old flag tells a crossing from a plain move: leaving sends TouchDragOutside and
    // TouchDragExit together, 8 + 32 = 40.
    const bool wasInside = touchInside_;
    touchInside_ = isInsideForTracking(t->locationInView(this));
    setHighlighted(touchInside_);
    if (tracking_)
        tracking_ = continueTrackingWithTouch(*t, event);
    if (!self)
        return;
    quint32 events = touchInside_ ? TouchDragInside : TouchDragOutside;
    if (wasInside != touchInside_)
        events |= touchInside_ ? TouchDragEnter : TouchDragExit;
    sendActionsForControlEvents(events, &event);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event)
{
    Touch* t = touches.anyObject();
    if (!t || !enabled_)
        return;
    QPointer<Control> self = this;
    touchInside_ = isInsideForTracking(t->locationInView(this));
    if (tracking_)
        endTrackingWithTouch(*t, event);
    if (!self)
        return;
    // Tracking and highlight are off before the actions run, so they see a released control, while
    // isTouchInside still answers for this touch until they return.
    tracking_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(touchInside_ ? TouchUpInside : TouchUpOutside, &event);
    if (self)
        touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet&, const Event& event)
{
    if (!enabled_)
        return;
    QPointer<Control> self = this;
    if (tracking_)
        cancelTrackingWithEvent(event);
    if (!self)
        return;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    sendActionsForControlEvents(TouchCancel, &event);
}

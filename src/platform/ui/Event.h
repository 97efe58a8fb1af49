// Event: one delivery of touches, with its time on the shared clock.
#pragma once

#include "TouchSet.h"

class Event {
public:
    Event(double timestamp, TouchSet touches) : timestamp_(timestamp), touches_(std::move(touches)) {}
    double timestamp() const { return timestamp_; }
    const TouchSet& allTouches() const { return touches_; }
    TouchSet touchesForView(const View* view) const;

private:
    double timestamp_;
    TouchSet touches_;
};

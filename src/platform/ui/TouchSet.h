// TouchSet: the touches of one delivery (from the mouse, a single one).
#pragma once

#include "Touch.h"

#include <QList>

class TouchSet {
public:
    TouchSet() = default;
    // Needs a non-null touch, as it is appended without the check that add() makes.
    explicit TouchSet(TouchPtr touch) { touches_.append(std::move(touch)); }

    int count() const { return int(touches_.size()); }
    bool isEmpty() const { return touches_.isEmpty(); }
    // The pointer is borrowed: the set shares ownership of the touch, so keep a TouchPtr if the
    // touch must outlive this delivery.
    Touch* anyObject() const { return touches_.isEmpty() ? nullptr : touches_.first().get(); }
    bool containsObject(const Touch* t) const;
    const QList<TouchPtr>& all() const { return touches_; }
    QList<TouchPtr>::const_iterator begin() const { return touches_.begin(); }
    QList<TouchPtr>::const_iterator end() const { return touches_.end(); }
    void add(TouchPtr t);
    void remove(const Touch* t);

private:
    QList<TouchPtr> touches_;
};


/*
 * Keeps nulls and duplicates out of the list when adding, comparing touches by pointer identity
 * and not by identifier or position.
 */
#include "TouchSet.h"

bool TouchSet::containsObject(const Touch* t) const
{
    for (const auto& p : touches_) {
        if (p.get() == t)
            return true;
    }
    return false;
}

void TouchSet::add(TouchPtr t)
{
    if (t && !containsObject(t.get()))
        touches_.append(std::move(t));
}

void TouchSet::remove(const Touch* t)
{
    touches_.removeIf([t](const TouchPtr& p) { return p.get() == t; });
}

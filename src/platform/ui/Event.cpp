/*
 * Picks out the touches whose view is exactly the given one, not those on its subviews.
 */
#include "Event.h"

#include "View.h"

TouchSet Event::touchesForView(const View* view) const
{
    TouchSet out;
    for (const auto& t : touches_) {
        if (t->view() == view)
            out.add(t);
    }
    return out;
}

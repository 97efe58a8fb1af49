/*
 * Turns a touch's stored screen pixels into points of a given view, or of the window holding its
 * view, and returns them unconverted when neither exists.
 */
#include "Touch.h"

#include "View.h"
#include "Window.h"

View* Touch::view() const { return view_.data(); }

Window* Touch::window() const { return view_ ? view_->window() : nullptr; }

Point Touch::locationInView(const View* view) const
{
    if (!view)
        view = window();
    return view ? view->pointFromGlobalPixels(global_) : Point(global_);
}

Point Touch::previousLocationInView(const View* view) const
{
    if (!view)
        view = window();
    return view ? view->pointFromGlobalPixels(previousGlobal_) : Point(previousGlobal_);
}

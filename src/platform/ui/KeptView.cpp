/*
 * Settles ownership of a held view when it is handed in: only a parentless one gets deleted here.
 */
#include "KeptView.h"

#include "View.h"

KeptView::~KeptView() { release(); }

bool KeptView::reset(View* view)
{
    if (view_ == view)
        return false;
    release();
    view_ = view;
    owned_ = view && !view->parentWidget();
    return true;
}

void KeptView::release()
{
    if (owned_ && view_)
        delete view_.data();
}

/*
 * Keeps the pager's pages by weak pointer and speaks the current one's title. The pages have to be
 * set in the indicator's order, because the label looks them up by currentPage().
 */
#include "NPUIPager.h"

#include "ViewController.h"
#include "Weak.h"
#include "ZVNowPlayingPage.h"

NPUIPageControl::NPUIPageControl(const Rect& frame) : PageControl(frame) {}

QList<ViewController*> NPUIPageControl::pageViewControllers() const { return liveObjects(pages_); }

void NPUIPageControl::setPageViewControllers(const QList<ViewController*>& pages)
{
    pages_.clear();
    for (ViewController* p : pages)
        pages_.append(p);
}

QString NPUIPageControl::accessibilityLabel() const
{
    QString title = QStringLiteral("undefined");
    const int page = currentPage();
    if (page >= 0 && page < pages_.size()) {
        // A deleted page, or one that is no ZVNowPlayingPage, stays "undefined". Index 1 of 3 is
        // spoken as "Page 2 of 3".
        if (const auto* p = dynamic_cast<const ZVNowPlayingPage*>(pages_.at(page).data())) {
            title = p->pageTitle();
            if (title.isEmpty())
                title = p->pageName();
        }
    }
    return QStringLiteral("Page %1 of %2, %3").arg(page + 1).arg(numberOfPages()).arg(title);
}

QString NPUIPageControl::accessibilityHint() const
{
    return QStringLiteral("Doble tap and hold. Then move left or right to change the page");
}

NPUIPagesView::NPUIPagesView(const Rect& frame) : ScrollView(frame) {}

/*
 * Keeps a page count and a current index and draws them as a centred row of dots. The setters
 * clamp, so the index is 0 when there are no pages and otherwise stays below the count. They
 * redraw silently, while a tap that changes the page also sends ValueChanged.
 */
#include "PageControl.h"

#include "Color.h"

#include <QPainter>

#include <algorithm>

PageControl::PageControl(const Rect& frame) : Control(frame) {}

void PageControl::setNumberOfPages(int pages)
{
    pages_ = std::max(0, pages);
    current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
    applyHiding();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    const int clampedPage = std::clamp(page, 0, std::max(0, pages_ - 1));
    if (clampedPage == current_)
        return;
    current_ = clampedPage;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    hidesForSinglePage_ = hides;
    applyHiding();
}

void PageControl::applyHiding()
{
    if (hidesForSinglePage_)
        setHidden(pages_ <= 1);
}

Size PageControl::sizeForNumberOfPages(int pages) const
{
    // Gaps lie only between dots, so three pages need 3 * 7 + 2 * 9 = 39 points and zero pages
    // need none.
    const int n = std::max(0, pages);
    return Size(n * kDotSize + std::max(0, n - 1) * kDotSpacing, 36);
}

void PageControl::endTrackingWithTouch(const Touch& touch, const Event& event)
{
    Control::endTrackingWithTouch(touch, event);
    if (!isTouchInside() || pages_ <= 0)
        return;
    const qreal x = touch.locationInView(this).x();
    // A tap exactly on the middle counts as forward. A step past either end is dropped below
    // without an event.
    const int next = x < bounds().width() / 2 ? current_ - 1 : current_ + 1;
    if (next < 0 || next >= pages_)
        return;
    // Stored before the event goes out, so that a handler reading currentPage() gets the new page.
    current_ = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ValueChanged, &event);
}

void PageControl::drawRect(QPainter& painter, const Rect&)
{
    if (pages_ <= 0)
        return;
    const Size needed = sizeForNumberOfPages(pages_);
    const Rect b = bounds();
    qreal x = b.x() + (b.width() - needed.width()) / 2;
    const qreal y = b.y() + (b.height() - kDotSize) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < pages_; ++i) {
        painter.setBrush(i == current_ ? Color::white(1.0) : Color::white(1.0, 0.3));
        painter.drawEllipse(Rect(x, y, kDotSize, kDotSize));
        x += kDotSize + kDotSpacing;
    }
}

// PageControl: a row of dots, one per page, the current one lit. A tap left
// of the middle goes one page back, right of it one page on, and sends
// value-changed; the owner scrolls.
#pragma once

#include "Control.h"

class PageControl : public Control {
    Q_OBJECT
public:
    explicit PageControl(const Rect& frame = Rect());

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    // Kept within 0 .. numberOfPages - 1.
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);

    static constexpr qreal kDotSize = 7;
    static constexpr qreal kDotSpacing = 9;
    Size sizeForNumberOfPages(int pages) const;

    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    void endTrackingWithTouch(const Touch& touch, const Event& event) override;

private:
    void applyHiding();

    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
};

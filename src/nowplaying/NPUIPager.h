// The pager of the Now Playing screen and its page indicator: the pages view
// is a paging scroll view; the indicator speaks the page it shows.
#pragma once

#include "PageControl.h"
#include "ScrollView.h"

#include <QList>
#include <QPointer>

class ViewController;

class NPUIPageControl : public PageControl {
    Q_OBJECT
public:
    explicit NPUIPageControl(const Rect& frame = Rect());

    QList<ViewController*> pageViewControllers() const;
    void setPageViewControllers(const QList<ViewController*>& pages);

    bool isAccessibilityElement() const override { return true; }
    // "Page 2 of 3, Now Playing": the page's title, else its name, else "undefined".
    QString accessibilityLabel() const override;
    QString accessibilityHint() const override;

private:
    QList<QPointer<ViewController>> pages_;
};

class NPUIPagesView : public ScrollView {
    Q_OBJECT
public:
    explicit NPUIPagesView(const Rect& frame = Rect());
    bool isAccessibilityElement() const override { return true; }
};

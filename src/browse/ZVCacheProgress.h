// ZVCacheProgress: the overlay under the navigation bar that shows how far a
// master list has filled ("Synchronizing Cache..." and a progress bar). It
// never leaves by itself; dismissMe tells the delegate first, slides it out
// and frees it. It owns itself: make it with show().
#pragma once

#include "Label.h"
#include "ProgressView.h"
#include "Weak.h"
#include "ZVSlideIn.h"

#include <QPointer>

class ZVCacheProgress;

class ZVCacheProgressDelegate {
public:
    virtual ~ZVCacheProgressDelegate() = default;
    // Sent when the overlay starts to leave: forget it here.
    virtual void ZVCacheProgressWillDismiss(ZVCacheProgress* overlay) = 0;
};

class ZVCacheProgress : public ZVSlideIn {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 40;

    // initWithString:andOffsetPosition: a null text shows the localised
    // "Synchronizing Cache..."; the view slides in to the vertical offset.
    static ZVCacheProgress* show(const QString& text, qreal offset, View* into);

    void setProgressValue(float value);
    float progressValue() const;
    Label* label() const { return label_.data(); }
    ProgressView* progress() const { return progress_.data(); }

    // Not retained: a delegate that goes away is simply not told.
    ZVCacheProgressDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(ZVCacheProgressDelegate* delegate) { delegate_.reset(delegate); }

    void dismissMe();

    void loadView() override;

private:
    explicit ZVCacheProgress(const QString& text);

    QString text_;
    QPointer<Label> label_;
    QPointer<ProgressView> progress_;
    Weak<ZVCacheProgressDelegate> delegate_;
};

// ZVError: the banner a browse screen shows when its list failed: it slides
// in from the top with the error text and leaves by itself after 15 s (a tap
// sends it away earlier). It owns itself: make it with show().
#pragma once

#include "Label.h"
#include "ZVSlideIn.h"

#include <QPointer>

class ZVError : public ZVSlideIn {
    Q_OBJECT
public:
    static constexpr double kShownFor = 15.0;
    static constexpr qreal kHeight = 44;

    // initWithErrorString: made with the text, sliding in, timed; its view is
    // added to the given view (when one is given).
    static ZVError* show(const QString& text, View* into);

    Label* label() const { return label_.data(); }
    // Stops the timer and slides out; the banner is freed 0.7 s later.
    void dismissMe();

    void loadView() override;

protected:
    explicit ZVError(const QString& text);
    // Into the view (when one is given), sliding in, gone after 15 s.
    void start(View* into);

private:
    QString text_;
    QPointer<Label> label_;
};

/*
 * Builds the error strip, lays it over a given view and starts both the slide and the timer that
 * ends it. show constructs and then starts; a tap, the timer and an outside caller come together
 * in dismissMe, whose slide out also schedules the release. Since the object frees itself, a
 * caller must not delete it or use a raw pointer to it after the exit.
 */
#include "ZVError.h"

#include "Button.h"
#include "Color.h"
#include "Label.h"
#include "Scheduler.h"

namespace {
const QString kTimer = QStringLiteral("dismissMe");
}

ZVError::ZVError(const QString& text) : ZVSlideIn(kHeight), text_(text) {}

ZVError* ZVError::show(const QString& text, View* into)
{
    auto* banner = new ZVError(text);  // owns itself from here on
    banner->start(into);
    return banner;
}

void ZVError::start(View* into)
{
    // A null view is allowed: the strip slides and the timer runs all the same.
    if (into)
        into->addSubview(view());
    slideIn(0);
    Scheduler::instance().after(this, kTimer, kShownFor, [this] { dismissMe(); });
}

void ZVError::loadView()
{
    auto* strip = new View(Rect(0, 0, kPortraitWidth, kHeight));
    strip->setBackgroundColor(Color::rgb255(178, 34, 34, 0.92));
    auto* label = new Label(Rect(10, 2, kPortraitWidth - 20, kHeight - 4));
    label->setAutoresizingMask(View::FlexibleWidth);
    label->setTextColor(Color::white(1.0));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFontOfSize(14));
    label->setNumberOfLines(2);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(11);
    label->setTextAlignment(Label::TextAlignment::Center);
    label->setText(text_);
    strip->addSubview(label);
    // The whole strip is a button: a tap sends the banner away early.
    auto* close = new Button(strip->bounds());
    close->setAutoresizingMask(View::FlexibleWidth | View::FlexibleHeight);
    close->setAccessibilityLabel(text_);
    close->addTarget(Action(this, &ZVError::dismissMe), Control::TouchUpInside);
    strip->addSubview(close);
    label_ = label;
    setView(strip);
}

void ZVError::dismissMe()
{
    // After a tap the timer is still pending and has no more work to do.
    Scheduler::instance().cancel(this, kTimer);
    slideOut();
}

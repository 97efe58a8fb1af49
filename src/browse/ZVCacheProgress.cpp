/*
 * Shows a strip with a text and a progress bar that slides in and later out. show() makes the
 * overlay, sets the bar to zero and starts the slide; the caller then feeds setProgressValue and
 * ends with dismissMe, which tells the delegate first.
 */
#include "ZVCacheProgress.h"

#include "Color.h"
#include "Label.h"
#include "ProgressView.h"

#include <QCoreApplication>

// Only a null text gets the default; an empty, non-null one is kept and leaves the label blank.
ZVCacheProgress::ZVCacheProgress(const QString& text)
    : ZVSlideIn(kHeight),
      text_(text.isNull() ? QCoreApplication::translate("ZVCacheProgress", "Synchronizing Cache...") : text)
{
}

ZVCacheProgress* ZVCacheProgress::show(const QString& text, qreal offset, View* into)
{
    auto* overlay = new ZVCacheProgress(text);  // owns itself from here on
    if (into)
        into->addSubview(overlay->view());
    overlay->setProgressValue(0);
    overlay->slideIn(offset, View::FlexibleWidth);
    return overlay;
}

void ZVCacheProgress::loadView()
{
    auto* strip = new View(Rect(0, 0, kPortraitWidth, kHeight));
    strip->setBackgroundColor(Color::rgb255(30, 40, 55, 0.85));
    // Ten points stay free on either side, and the flexible width keeps these margins when the
    // strip widens.
    auto* label = new Label(Rect(10, 3, kPortraitWidth - 20, 18));
    label->setAutoresizingMask(View::FlexibleWidth);
    label->setTextColor(Color::white(1.0));
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::boldSystemFontOfSize(13));
    label->setTextAlignment(Label::TextAlignment::Center);
    label->setText(text_);
    strip->addSubview(label);
    auto* bar = new ProgressView(ProgressView::Style::Bar);
    bar->setFrame(Rect(20, 25, kPortraitWidth - 40, ProgressView::kHeight));
    bar->setAutoresizingMask(View::FlexibleWidth);
    strip->addSubview(bar);
    label_ = label;
    progress_ = bar;
    setView(strip);
}

void ZVCacheProgress::setProgressValue(float value)
{
    // Called for its effect: it makes sure loadView has run, which sets progress_.
    view();
    if (progress_)
        progress_->setProgress(value);
}

// Unlike the setter, this does not load the view; before loading it answers 0.
float ZVCacheProgress::progressValue() const { return progress_ ? progress_->progress() : 0.f; }

void ZVCacheProgress::dismissMe()
{
    // A repeated call during the slide out stops here, so the delegate is not told twice.
    if (isLeaving())
        return;
    // Told before the slide out starts, while the overlay still exists; without a delegate the
    // strip simply leaves.
    if (ZVCacheProgressDelegate* told = delegate_.get())
        told->ZVCacheProgressWillDismiss(this);
    slideOut();
}

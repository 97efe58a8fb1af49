/*
 * Draws a rounded track and, over it, a filled part whose width follows a progress value kept
 * between 0 and 1.
 */
#include "ProgressView.h"

#include "Color.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProgressView::ProgressView(Style style) : View(Rect(0, 0, 150, kHeight)), style_(style)
{
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::clear());
    setIsAccessibilityElement(true);
    setAccessibilityTraits(TraitUpdatesFrequently);
}

void ProgressView::setProgress(float progress)
{
    // NaN is caught first, because std::clamp would pass it through, and as it never equals itself
    // the check below would redraw each time.
    const float clamped = std::isnan(progress) ? 0.f : std::clamp(progress, 0.f, 1.f);
    if (clamped == progress_)
        return;
    progress_ = clamped;
    update();
}

QString ProgressView::accessibilityValue() const { return QStringLiteral("%1%").arg(std::lround(progress_ * 100)); }

void ProgressView::drawRect(QPainter& painter, const Rect&)
{
    // Half a point in on each side keeps the 1 point outline within the bounds. At a height of 9
    // this leaves 8, so the radius is 4.
    const Rect b = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = b.height() / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(style_ == Style::Bar ? Qt::NoPen : QPen(Color::rgb255(120, 130, 140), 1));
    painter.setBrush(style_ == Style::Bar ? Color::white(0.85) : Color::white(1.0));
    painter.drawRoundedRect(b, radius, radius);
    if (progress_ <= 0)
        return;
    Rect done = b;
    // Never narrower than high, so the ends stay round: 1% of 149 points would be 1.49, but 8 are
    // drawn.
    done.setWidth(std::max(b.height(), b.width() * progress_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::rgb255(40, 110, 210));
    painter.drawRoundedRect(done, radius, radius);
}

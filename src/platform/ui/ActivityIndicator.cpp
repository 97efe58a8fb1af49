/*
 * Draws a wheel of twelve spokes with a bright one that moves round while work is in progress.
 * Starting shows the view and sets a repeating Scheduler task that advances the phase, and drawing
 * turns that phase into the opacity of each spoke. Stopping cancels the task but keeps the phase,
 * so the next start goes on from the same spoke.
 */
#include "ActivityIndicator.h"

#include "Scheduler.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kSpokes = 12;
Size sizeFor(ActivityIndicator::Style s) { return s == ActivityIndicator::Style::WhiteLarge ? Size(37, 37) : Size(20, 20); }
}

ActivityIndicator::ActivityIndicator(Style style) : View(Rect(Point(), sizeFor(style))), style_(style)
{
    setUserInteractionEnabled(false);
    setHidden(true);
    setIsAccessibilityElement(true);
    setAccessibilityLabel(QStringLiteral("In progress"));
    setAccessibilityTraits(TraitUpdatesFrequently);
}

void ActivityIndicator::setStyle(Style style)
{
    style_ = style;
    setFrame(Rect(frame().topLeft(), sizeFor(style)));
    update();
}

void ActivityIndicator::startAnimating()
{
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    // Twelve steps of 1/12 second make one full turn a second.
    Scheduler::instance().every(this, QStringLiteral("spin"), 1.0 / kSpokes, [this] {
        phase_ = (phase_ + 1) % kSpokes;
        update();
    });
}

void ActivityIndicator::stopAnimating()
{
    animating_ = false;
    Scheduler::instance().cancel(this, QStringLiteral("spin"));
    if (hidesWhenStopped_)
        setHidden(true);
    update();
}

void ActivityIndicator::setHidesWhenStopped(bool hides)
{
    hidesWhenStopped_ = hides;
    if (!animating_)
        setHidden(hides);
}

void ActivityIndicator::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const qreal radius = std::min(b.width(), b.height()) / 2;
    const QColor base = style_ == Style::Gray ? QColor(100, 100, 100) : QColor(255, 255, 255);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(b.center());
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = base;
        // Adding kSpokes keeps the remainder from going negative. With phase 3, spoke 3 has age 0
        // and is opaque, while spoke 4 has age 11 and alpha 1 - 0.75 * 11 / 12, about 0.31.
        const int age = (phase_ - i + kSpokes) % kSpokes;
        c.setAlphaF(float(1.0 - 0.75 * age / kSpokes));
        p.setPen(QPen(c, radius * 0.22, Qt::SolidLine, Qt::RoundCap));
        const qreal a = 2 * M_PI * i / kSpokes - M_PI / 2;
        p.drawLine(QPointF(std::cos(a), std::sin(a)) * radius * 0.45, QPointF(std::cos(a), std::sin(a)) * radius * 0.9);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

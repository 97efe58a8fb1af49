/*
 * Draws a button shaped like an arrow pointing left and suggests a width for its title. The
 * outline is filled first and the base button then draws over it.
 */
#include "BackButtonView.h"

#include "BarLook.h"
#include "Label.h"

#include <QPainter>
#include <QPainterPath>

BackButtonView::BackButtonView(const QString& title, const QColor& tint) : Button(Rect(0, 0, 60, 30)), tint_(tint)
{
    titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    titleLabel()->setShadowColor(QColor(0, 0, 0, 120));
    titleLabel()->setShadowOffset(Size(0, -1));
    titleLabel()->setLineBreakMode(Label::LineBreakMode::TailTruncation);
    setTitle(title, Normal);
    // The 14 on the left keeps the title clear of the arrow's tip, which is 12 deep.
    setContentEdgeInsets(EdgeInsets{0, 14, 0, 6});
    setAccessibilityLabel(title);
}

qreal BackButtonView::preferredWidth() const
{
    // The 26 covers the 20 of side insets and 6 to spare. A title 40 wide gives 66, one of 10 is
    // raised to 50, and one of 120 is held at 110, where its tail is truncated.
    const qreal w = Font::boldSystemFontOfSize(12).widthOfText(titleForState(Normal)) + 26;
    return std::clamp<qreal>(w, 50, 110);
}

void BackButtonView::drawRect(QPainter& p, const Rect& rect)
{
    const Rect r = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const qreal tip = 12;
    const qreal radius = 5;
    path.moveTo(r.left(), r.center().y());
    path.lineTo(r.left() + tip, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom() - radius);
    path.quadTo(r.right(), r.bottom(), r.right() - radius, r.bottom());
    path.lineTo(r.left() + tip, r.bottom());
    path.closeSubpath();
    p.setRenderHint(QPainter::Antialiasing, true);
    BarLook::fillBordered(p, path, r, BarLook::buttonBase(tint_), isHighlighted());
    p.setRenderHint(QPainter::Antialiasing, false);
    Button::drawRect(p, rect);
}

/*
 * Shows a bar button item as a Button and sends its taps back to it. The item's changed() signal
 * runs refreshFromItem(), which copies the item's title, image, label and enabled state into the
 * Button, while a tap inside calls the item's trigger(). The item is held through a QPointer and
 * may be destroyed first, so methods that use it check it. isBordered() decides the width, the
 * fill and the kind of press feedback together.
 */
#include "BarButtonView.h"

#include "BarButtonItem.h"
#include "BarLook.h"
#include "Color.h"
#include "ImageView.h"
#include "Label.h"

#include <QPainter>
#include <QPainterPath>

BarButtonView::BarButtonView(BarButtonItem* item, Place place, const QColor& tint)
    : Button(Rect(0, 0, 50, kHeight)), item_(item), place_(place), tint_(tint)
{
    titleLabel()->setFont(Font::boldSystemFontOfSize(12));
    titleLabel()->setShadowColor(QColor(0, 0, 0, 120));
    titleLabel()->setShadowOffset(Size(0, -1));
    // The handler looks the item up at tap time, so a tap after the item is destroyed does
    // nothing.
    addTarget(Action(this, QStringLiteral("trigger"), [this](QObject*, const Event*) {
                  if (item_)
                      item_->trigger();
              }),
              TouchUpInside);
    if (item) {
        // Passing this as the context ends the connection when the view is destroyed. The tag is
        // copied just once, since BarItem::setTag() emits no changed().
        connect(item, &BarButtonItem::changed, this, [this] { refreshFromItem(); });
        setTag(item->tag());
    }
    refreshFromItem();
}

void BarButtonView::refreshFromItem()
{
    if (!item_)
        return;
    // A system item without a system title counts as a glyph, spaces included, though drawGlyph()
    // paints nothing for those. A glyph or an image suppresses the title.
    const bool glyph = item_->isSystemItem() && BarButtonItem::systemTitle(item_->systemItem()).isEmpty();
    setTitle(glyph || !item_->image().isNull() ? QString() : item_->title(), Normal);
    setImage(item_->image(), Normal);
    // A bordered button shows a press through its darker fill, so the glow is kept for borderless
    // ones.
    setShowsTouchWhenHighlighted(!isBordered());
    setEnabled(item_->isEnabled());
    setAccessibilityLabel(item_->accessibilityLabel());
    setNeedsDisplay();
    setNeedsLayout();
}

bool BarButtonView::isBordered() const
{
    if (!item_)
        return false;
    if (item_->isSystemItem()) {
        const auto s = item_->systemItem();
        // The style is not consulted for system items: the four with words are bordered in both
        // places, the icons just in a navigation bar.
        if (s == BarButtonItem::SystemItem::Done || s == BarButtonItem::SystemItem::Cancel || s == BarButtonItem::SystemItem::Edit
            || s == BarButtonItem::SystemItem::Save)
            return true;
        return place_ == Place::NavigationBar;
    }
    // In a navigation bar a plain item loses its border only if it has an image; a plain title is
    // still bordered. In a toolbar the style alone decides.
    if (place_ == Place::NavigationBar)
        return item_->style() != BarButtonItem::Style::Plain || item_->image().isNull();
    return item_->style() != BarButtonItem::Style::Plain;
}

qreal BarButtonView::preferredWidth() const
{
    if (!item_)
        return 0;
    // The first match wins: a set width, then the image, then the glyph, then the title.
    if (item_->width() > 0)
        return item_->width();
    // A 24-point image gives 24 + 16 = 40 bordered or 34 without a border; a 10-point one is
    // raised to 30.
    if (!item_->image().isNull())
        return std::max<qreal>(30, item_->image().size().width() + (isBordered() ? 16 : 10));
    if (item_->isSystemItem() && BarButtonItem::systemTitle(item_->systemItem()).isEmpty())
        return isBordered() ? 40 : 32;
    // The font must match the one the constructor gives the label, or the measured width won't fit
    // the text. A bordered title 20 points wide gives 40, raised to 48; one of 60 gives 80.
    return std::max<qreal>(isBordered() ? 48 : 30, Font::boldSystemFontOfSize(12).widthOfText(item_->title()) + 20);
}

Size BarButtonView::sizeInBar(const View* view)
{
    // The cast yields null for a custom view, which then keeps its own frame size.
    if (auto* ours = qobject_cast<const BarButtonView*>(view))
        return Size(ours->preferredWidth(), kHeight);
    const Size own = view->frame().size();
    return Size(own.width(), own.height() > 0 ? own.height() : kHeight);
}

QString BarButtonView::accessibilityLabel() const
{
    if (item_ && !item_->accessibilityLabel().isEmpty())
        return item_->accessibilityLabel();
    return item_ ? item_->title() : Button::accessibilityLabel();
}

void BarButtonView::drawGlyph(QPainter& p, const Rect& r) const
{
    if (!item_ || !item_->isSystemItem())
        return;
    // The glyphs are drawn as offsets from the centre, with negative y upwards, and their points
    // stay within 9 points of it on either axis.
    const QPointF c = r.center();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(255, 255, 255), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    using S = BarButtonItem::SystemItem;
    switch (item_->systemItem()) {
    case S::Add:
        p.drawLine(c + QPointF(-7, 0), c + QPointF(7, 0));
        p.drawLine(c + QPointF(0, -7), c + QPointF(0, 7));
        break;
    case S::Trash: {
        QPainterPath can;
        // The can's sides and bottom are one open path; the lid, the handle and two ribs follow as
        // separate lines.
        can.moveTo(c + QPointF(-6, -5));
        can.lineTo(c + QPointF(-5, 9));
        can.lineTo(c + QPointF(5, 9));
        can.lineTo(c + QPointF(6, -5));
        p.drawPath(can);
        p.drawLine(c + QPointF(-8, -7), c + QPointF(8, -7));
        p.drawLine(c + QPointF(-2, -9), c + QPointF(2, -9));
        p.drawLine(c + QPointF(-2, -3), c + QPointF(-2, 6));
        p.drawLine(c + QPointF(2, -3), c + QPointF(2, 6));
        break;
    }
    case S::Play: {
        QPainterPath tri;
        tri.moveTo(c + QPointF(-5, -8));
        tri.lineTo(c + QPointF(8, 0));
        tri.lineTo(c + QPointF(-5, 8));
        tri.closeSubpath();
        p.fillPath(tri, QColor(255, 255, 255));
        break;
    }
    case S::Pause:
        p.fillRect(Rect(c.x() - 6, c.y() - 8, 4, 16), QColor(255, 255, 255));
        p.fillRect(Rect(c.x() + 2, c.y() - 8, 4, 16), QColor(255, 255, 255));
        break;
    case S::Rewind:
    case S::FastForward: {
        // The sign mirrors both triangles. FastForward spans -8 to 0 and 0 to 8; Rewind starts at
        // 8 and 0 with its tips at 0 and -8.
        const qreal dir = item_->systemItem() == S::FastForward ? 1 : -1;
        for (int k = 0; k < 2; ++k) {
            QPainterPath tri;
            const qreal x0 = (k == 0 ? -8 : 0) * dir;
            tri.moveTo(c + QPointF(x0, -7));
            tri.lineTo(c + QPointF(x0 + 8 * dir, 0));
            tri.lineTo(c + QPointF(x0, 7));
            tri.closeSubpath();
            p.fillPath(tri, QColor(255, 255, 255));
        }
        break;
    }
    case S::Refresh:
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise: from 60 over 280
        // degrees to 340, leaving an 80-degree gap on the right. The short line crosses the arc's
        // start.
        p.drawArc(Rect(c.x() - 7, c.y() - 7, 14, 14), 60 * 16, 280 * 16);
        p.drawLine(c + QPointF(4, -8), c + QPointF(6, -4));
        break;
    case S::Stop:
        p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        p.drawLine(c + QPointF(6, -6), c + QPointF(-6, 6));
        break;
    case S::Search:
        p.drawEllipse(Rect(c.x() - 7, c.y() - 7, 10, 10));
        p.drawLine(c + QPointF(2, 2), c + QPointF(7, 7));
        break;
    case S::Action:
    case S::Reply:
        p.drawRect(Rect(c.x() - 7, c.y() - 2, 14, 10));
        p.drawLine(c + QPointF(0, 2), c + QPointF(0, -9));
        p.drawLine(c + QPointF(-3, -6), c + QPointF(0, -9));
        p.drawLine(c + QPointF(3, -6), c + QPointF(0, -9));
        break;
    case S::Compose:
        p.drawRect(Rect(c.x() - 8, c.y() - 6, 13, 13));
        p.drawLine(c + QPointF(-2, 3), c + QPointF(8, -7));
        break;
    case S::Bookmarks:
    case S::Organize:
        p.drawRect(Rect(c.x() - 7, c.y() - 7, 14, 14));
        p.drawLine(c + QPointF(-7, -2), c + QPointF(7, -2));
        break;
    case S::Camera:
        p.drawRoundedRect(Rect(c.x() - 9, c.y() - 5, 18, 12), 2, 2);
        p.drawEllipse(c + QPointF(0, 1), 3.5, 3.5);
        break;
    default:
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void BarButtonView::drawRect(QPainter& p, const Rect& rect)
{
    const Rect b = bounds();
    if (isBordered()) {
        // Half a point of inset keeps the 1-point outline, which is centred on the path, inside
        // the bounds.
        const Rect r = b.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool done = item_ && (item_->style() == BarButtonItem::Style::Done);
        const QColor base = done ? Color::rgb255(40, 100, 215) : BarLook::buttonBase(tint_);
        BarLook::fillBordered(p, path, r, base, isHighlighted());
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    // Set after the fill, so a disabled button keeps a full-strength border while the glyph and
    // what Button::drawRect() paints are faded.
    if (!isEnabled())
        p.setOpacity(0.45);
    drawGlyph(p, b);
    Button::drawRect(p, rect);
}

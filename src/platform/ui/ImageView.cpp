/*
 * Picks one of two images, works out the rectangle it takes in the bounds and paints it there,
 * darkened on request. Drawing, sizing and placement all go through current(), so they agree on
 * which image is showing. Setters store state and request a repaint; the rectangle is computed
 * afresh on each draw, so no stored geometry has to follow the bounds or the content mode.
 */
#include "ImageView.h"

#include <QPainter>

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

ImageView::ImageView(const Image& image) : View(Rect(Point(), image.size())), image_(image)
{
    setUserInteractionEnabled(false);
}

void ImageView::setImage(const Image& image)
{
    // Compares the shared image data, not pixels: an equal picture decoded separately counts as
    // new and repaints.
    if (image_.sameAs(image))
        return;
    image_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const Image& image)
{
    highlightedImage_ = image;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void ImageView::setDimmed(bool dimmed)
{
    if (dimmed_ == dimmed)
        return;
    dimmed_ = dimmed;
    setNeedsDisplay();
}

// A highlighted view without a highlighted image falls back to the normal one rather than going
// blank.
Image ImageView::current() const { return (highlighted_ && !highlightedImage_.isNull()) ? highlightedImage_ : image_; }

Size ImageView::sizeThatFits(const Size&) const { return current().size(); }

Rect ImageView::imageRect() const
{
    const Image img = current();
    const Rect b = bounds();
    const Size s = img.size();
    if (img.isNull() || s.isEmpty())
        return Rect();
    auto placed = [&](qreal x, qreal y) { return Rect(x, y, s.width(), s.height()); };
    switch (contentMode()) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const qreal fx = b.width() / s.width();
        const qreal fy = b.height() / s.height();
        // The smaller factor keeps the whole image inside, the larger covers the bounds. A 50x50
        // image in 100x50 bounds has factors 2 and 1: fit gives 50x50 at x 25, fill gives 100x100
        // at y -25.
        const qreal f = contentMode() == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        const Size d(s.width() * f, s.height() * f);
        return Rect(b.x() + (b.width() - d.width()) / 2, b.y() + (b.height() - d.height()) / 2, d.width(), d.height());
    }
    case ContentMode::Center:
        return placed(b.x() + (b.width() - s.width()) / 2, b.y() + (b.height() - s.height()) / 2);
    case ContentMode::Top:
        return placed(b.x() + (b.width() - s.width()) / 2, b.y());
    case ContentMode::Bottom:
        return placed(b.x() + (b.width() - s.width()) / 2, b.bottom() - s.height());
    case ContentMode::Left:
        return placed(b.x(), b.y() + (b.height() - s.height()) / 2);
    case ContentMode::Right:
        return placed(b.right() - s.width(), b.y() + (b.height() - s.height()) / 2);
    case ContentMode::TopLeft:
        return placed(b.x(), b.y());
    case ContentMode::TopRight:
        return placed(b.right() - s.width(), b.y());
    case ContentMode::BottomLeft:
        return placed(b.x(), b.bottom() - s.height());
    case ContentMode::BottomRight:
        return placed(b.right() - s.width(), b.bottom() - s.height());
    }
    return b;
}

void ImageView::drawRect(QPainter& p, const Rect&)
{
    const Image img = current();
    if (img.isNull())
        return;
    const Rect r = imageRect();
    // Unscaled modes overflow too when the image is larger than the bounds, hence the test on the
    // rectangle.
    const bool clip = contentMode() == ContentMode::ScaleAspectFill || !bounds().contains(r);
    if (clip) {
        p.save();
        p.setClipRect(bounds());
    }
    if (!dimmed_) {
        img.drawInRect(p, r);
    } else {
        // Darkened where the image is drawn only, not over its transparent parts.
        const qreal scale = std::max<qreal>(1.0, p.worldTransform().m11());
        QImage layer(QSize(int(std::ceil(r.width() * scale)), int(std::ceil(r.height() * scale))), QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner block ends this painter before the layer is drawn. SourceAtop keeps the
            // layer's alpha, so black at 110 of 255 darkens opaque pixels by about 43% and leaves
            // transparent ones clear.
            QPainter lp(&layer);
            lp.scale(scale, scale);
            img.drawInRect(lp, Rect(Point(), r.size()));
            lp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            lp.fillRect(Rect(Point(), r.size()), QColor(0, 0, 0, 110));
        }
        p.drawImage(r, layer);
    }
    if (clip)
        p.restore();
}

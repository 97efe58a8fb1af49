/*
 * Finds, decodes and draws images that come from an SVG, a bitmap or a desktop theme icon. named()
 * looks an image up once and keeps the result by name, while fromImage and fromData make images
 * outside that cache. Drawing goes through toQImage, which renders the source at the wanted pixel
 * size, and drawInRect keeps the last rendering in the image's Data. Images with caps are drawn in
 * nine slices from one rendering at their own size. A null image has no Data, and the methods
 * answer it with empty values or draw nothing.
 */
#include "Image.h"

#include "Log.h"
#include "Screen.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>

// A usable image has at least one of svg, icon and bitmap. The size is in points, and
// pixelsPerPoint relates it to the pixels of a bitmap.
struct Image::Data {
    QString name;
    std::shared_ptr<QSvgRenderer> svg;
    QIcon icon;
    QImage bitmap;
    qreal pixelsPerPoint = 1.0;
    Size size;
    int leftCap = 0;
    int topCap = 0;
    // Rendering of the last size asked for, so that a row redraw costs a blit.
    mutable QSize cachedPixels;
    // Valid only for cachedPixels, so the two must change together. There is a single slot: an
    // image drawn by turns at two sizes is rendered again each time.
    mutable QPixmap cached;
};

namespace {
QHash<QString, Image>& cache()
{
    // Built on first use rather than at program start, so it does not depend on the order in which
    // static objects are set up.
    static QHash<QString, Image> c;
    return c;
}
// Names the desktop theme has a standard icon for; ours draw where it has none.
QHash<QString, QString>& themeNames()
{
    static QHash<QString, QString> t = {
        {QStringLiteral("settings"), QStringLiteral("preferences-system")},
        {QStringLiteral("info"), QStringLiteral("help-about")},
        {QStringLiteral("SearchMore"), QStringLiteral("edit-find")},
    };
    return t;
}
QString baseName(const QString& name)
{
    QString base = name;
    for (const char* ext : {".png", ".svg", ".jpg", ".gif"}) {
        if (base.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) {
            // Each listed extension has four characters with its dot, and one at most is removed:
            // "info.png" and "info" both give "info".
            base.chop(4);
            break;
        }
    }
    return base;
}
}

void Image::setThemeIcon(const QString& name, const QString& themeIconName)
{
    themeNames().insert(baseName(name), themeIconName);
    // Without this, a result already kept under the name, even a null one, would hide the new
    // theme icon.
    cache().remove(name);
}

void Image::clearCache() { cache().clear(); }

Image Image::named(const QString& name)
{
    if (name.isEmpty())
        return Image();
    const auto hit = cache().constFind(name);
    if (hit != cache().constEnd())
        return *hit;

    const QString base = baseName(name);
    auto d = std::make_shared<Data>();
    d->name = name;

    const QString svgPath = QStringLiteral(":/images/%1.svg").arg(base);
    const QString pngPath = QStringLiteral(":/images/%1.png").arg(base);
    // The SVG is preferred, and the PNG is tried only when there is no valid SVG. A theme icon is
    // looked up in either case, since it takes precedence when the image is drawn.
    if (QFile::exists(svgPath)) {
        auto svg = std::make_shared<QSvgRenderer>(svgPath);
        if (svg->isValid()) {
            d->svg = svg;
            d->size = svg->viewBoxF().size();
            // An SVG without a view box falls back to the renderer's default size.
            if (d->size.isEmpty())
                d->size = svg->defaultSize();
        }
    }
    if (!d->svg && QFile::exists(pngPath)) {
        QImage img(pngPath);
        if (!img.isNull()) {
            d->bitmap = img;
            d->size = Size(img.width(), img.height());
        }
    }
    const QString theme = themeNames().value(base);
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) {
        d->icon = QIcon::fromTheme(theme);
        // The application's own art sets the size even when the theme icon is drawn, so layout
        // does not change with the theme; 30 by 30 serves only when there is no such art.
        if (d->size.isEmpty())
            d->size = Size(30, 30);
    }
    if (!d->svg && d->bitmap.isNull() && d->icon.isNull()) {
        Log::line(QStringLiteral("image \"%1\" is not among the application's images").arg(name));
        // The miss is kept too, so a missing name is searched for and logged once, not at each
        // redraw, until its entry is dropped.
        cache().insert(name, Image());
        return Image();
    }
    Image image(d);
    cache().insert(name, image);
    return image;
}

Image Image::fromImage(const QImage& image, qreal pixelsPerPoint)
{
    if (image.isNull())
        return Image();
    auto d = std::make_shared<Data>();
    d->bitmap = image;
    d->pixelsPerPoint = pixelsPerPoint > 0 ? pixelsPerPoint : 1.0;
    // A bitmap of 200 by 100 pixels at 2 pixels per point measures 100 by 50 points.
    d->size = Size(image.width() / d->pixelsPerPoint, image.height() / d->pixelsPerPoint);
    return Image(d);
}

Image Image::fromData(const QByteArray& data, qreal pixelsPerPoint)
{
    if (data.isEmpty())
        return Image();
    // The format is told from the content, as there is no file name. Leading white space is
    // skipped, and data that looks like XML but is no valid SVG goes on to the bitmap reader.
    const QByteArray head = data.left(256).trimmed();
    if (head.startsWith("<svg") || head.startsWith("<?xml")) {
        auto svg = std::make_shared<QSvgRenderer>(data);
        if (svg->isValid()) {
            auto d = std::make_shared<Data>();
            d->svg = svg;
            d->size = svg->viewBoxF().size();
            return Image(d);
        }
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    // Refuse absurd dimensions before decoding: a cover is never this large.
    const QSize declared = reader.size();
    // The limit is 67108864 pixels: 8192 by 8192 just passes. The width is widened first because
    // the product of two large ints could overflow.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > 64LL * 1024 * 1024)
        return Image();
    // A failed read gives a null QImage, which fromImage turns into a null Image.
    return fromImage(reader.read(), pixelsPerPoint);
}

QString Image::name() const { return d_ ? d_->name : QString(); }
Size Image::size() const { return d_ ? d_->size : Size(); }
qreal Image::scale() const { return d_ ? d_->pixelsPerPoint : 1.0; }
int Image::leftCapWidth() const { return d_ ? d_->leftCap : 0; }
int Image::topCapHeight() const { return d_ ? d_->topCap : 0; }

Image Image::stretchableImage(int leftCapWidth, int topCapHeight) const
{
    if (!d_)
        return Image();
    // Works on a copy of the Data, so the caps do not show up in this image or in the one kept by
    // named(). The copy starts without a rendering.
    auto d = std::make_shared<Data>(*d_);
    d->cached = QPixmap();
    d->cachedPixels = QSize();
    d->leftCap = std::max(0, leftCapWidth);
    d->topCap = std::max(0, topCapHeight);
    return Image(d);
}

QImage Image::toQImage(const Size& size, qreal pixelsPerPoint) const
{
    if (!d_ || size.isEmpty())
        return QImage();
    // Rounded up and at least 1 on each side: 10.2 points at 1.5 pixels per point is 15.3, so 16
    // pixels.
    const QSize px(std::max(1, int(std::ceil(size.width() * pixelsPerPoint))), std::max(1, int(std::ceil(size.height() * pixelsPerPoint))));
    // The icon comes before the SVG and the bitmap. QIcon may return a pixmap smaller than asked
    // for, so callers must go by the size they get.
    if (!d_->icon.isNull())
        return d_->icon.pixmap(px).toImage();
    if (!d_->bitmap.isNull() && !d_->svg)
        return d_->bitmap.size() == px ? d_->bitmap : d_->bitmap.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // With no icon and no bitmap to use, the SVG is the only source left.
    d_->svg->render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    return out;
}

QImage Image::toQImage() const { return toQImage(size(), d_ ? d_->pixelsPerPoint : 1.0); }

void Image::drawAtPoint(QPainter& painter, const Point& point, qreal opacity) const
{
    drawInRect(painter, Rect(point, size()), opacity);
}

void Image::drawInRect(QPainter& painter, const Rect& rect, qreal opacity) const
{
    if (!d_ || rect.isEmpty() || opacity <= 0)
        return;
    // Device pixels per point: a painter scaled by 2 on a device with a ratio of 1.5 gives 3. A
    // painter that shrinks still counts as 1.
    const qreal deviceScale = std::max<qreal>(1.0, std::abs(painter.worldTransform().m11())) * painter.device()->devicePixelRatioF();
    const qreal oldOpacity = painter.opacity();
    // Multiplies with the painter's own opacity, 0.5 in 0.5 giving 0.25; both ways out below must
    // restore the old value.
    painter.setOpacity(oldOpacity * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    if (!isStretchable()) {
        const QSize px(std::max(1, int(std::ceil(rect.width() * deviceScale))), std::max(1, int(std::ceil(rect.height() * deviceScale))));
        if (d_->cachedPixels != px || d_->cached.isNull()) {
            // toQImage takes points, so the pixel size is divided back by the scale.
            d_->cached = QPixmap::fromImage(toQImage(Size(px.width() / deviceScale, px.height() / deviceScale), deviceScale));
            d_->cachedPixels = px;
        }
        // The source rectangle is the pixmap's real size, not px, so a smaller theme pixmap still
        // fills the whole rect.
        painter.drawPixmap(rect, d_->cached, QRectF(QPointF(0, 0), QSizeF(d_->cached.size())));
        painter.setOpacity(oldOpacity);
        return;
    }

    // Nine slices: the image is rendered once at its own size; the caps keep
    // their size and the middle column and row stretch.
    const Size natural = size();
    // The key depends on the natural size and the scale, not on the rect, so resizing a stretched
    // background needs no new rendering.
    const QSize px(std::max(1, int(std::ceil(natural.width() * deviceScale))), std::max(1, int(std::ceil(natural.height() * deviceScale))));
    if (d_->cachedPixels != px || d_->cached.isNull()) {
        d_->cached = QPixmap::fromImage(toQImage(natural, deviceScale));
        d_->cachedPixels = px;
    }
    // Turns source edges from points into pixels of the pixmap, measured on its real size.
    const qreal sx = d_->cached.width() / natural.width();
    const qreal sy = d_->cached.height() / natural.height();

    // Source edges in points: [0, l) cap, [l, l+1) stretch, [l+1, w) cap (0 cap: whole stretches).
    auto edges = [](qreal total, int cap, qreal target) {
        struct E { qreal s0, s1, s2, s3, t0, t1, t2, t3; };
        // With no cap, or none of the total left to stretch, the first and last slices are empty
        // and the middle one covers everything.
        if (cap <= 0 || cap + 1 > total)
            return E{0, 0, total, total, 0, 0, target, target};
        // A total of 30 with a cap of 14 leaves a far cap of 15. At a target of 100 the edges fall
        // at 0, 14, 85 and 100, so one source point stretches over 71. At a target of 20 the caps
        // shrink by 20/29 to about 9.7 and 10.3, and the middle vanishes.
        const qreal c1 = cap;
        const qreal c2 = std::min(total, c1 + 1);
        const qreal rightCap = total - c2;
        qreal tl = c1, tr = rightCap;
        if (tl + tr > target) {  // narrower than both caps: shrink them evenly
            const qreal f = target / (tl + tr);
            tl *= f;
            tr *= f;
        }
        return E{0, c1, c2, total, 0, tl, target - tr, target};
    };
    const auto h = edges(natural.width(), d_->leftCap, rect.width());
    const auto v = edges(natural.height(), d_->topCap, rect.height());
    const qreal sxs[4] = {h.s0, h.s1, h.s2, h.s3};
    const qreal txs[4] = {h.t0, h.t1, h.t2, h.t3};
    const qreal sys[4] = {v.s0, v.s1, v.s2, v.s3};
    const qreal tys[4] = {v.t0, v.t1, v.t2, v.t3};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRectF src(sxs[col] * sx, sys[row] * sy, (sxs[col + 1] - sxs[col]) * sx, (sys[row + 1] - sys[row]) * sy);
            const QRectF dst(rect.x() + txs[col], rect.y() + tys[row], txs[col + 1] - txs[col], tys[row + 1] - tys[row]);
            // Skips the empty slices that edges makes for an axis without caps or for a target
            // narrower than both caps.
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            painter.drawPixmap(dst, d_->cached, src);
        }
    }
    painter.setOpacity(oldOpacity);
}

void Image::drawShapeInRect(QPainter& painter, const Rect& rect, const QColor& color) const
{
    if (!d_ || rect.isEmpty())
        return;
    const qreal scale = std::max<qreal>(1.0, std::abs(painter.worldTransform().m11())) * painter.device()->devicePixelRatioF();
    QImage mask(QSize(int(std::ceil(rect.width() * scale)), int(std::ceil(rect.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // This painter must end before the mask is drawn, hence the block of its own.
        QPainter mp(&mask);
        mp.scale(scale, scale);
        // The scale set on mp gives drawInRect the same device scale as the target painter, so the
        // shape is as sharp as a direct drawing.
        drawInRect(mp, Rect(Point(), rect.size()));
        // SourceIn keeps the image's alpha and replaces its colours, so a half-transparent edge
        // stays half-transparent in the new colour.
        mp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        mp.fillRect(Rect(Point(), rect.size()), color);
    }
    painter.drawImage(rect, mask);
}

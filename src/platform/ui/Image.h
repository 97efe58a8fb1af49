// Image: a picture in points: one of the application's images by name (our
// SVGs, or a desktop theme icon where one is mapped), or decoded bytes; may be
// stretchable, drawn as nine slices around a one-point middle.
#pragma once

#include "Geometry.h"

#include <QImage>
#include <QString>

#include <memory>

class QPainter;

class Image {
public:
    Image() = default;

    // "HandleGr.png" is read as ":/images/HandleGr.svg", else ":/images/HandleGr.png";
    // a name mapped to a theme icon takes the theme's icon when the theme has it.
    // Images are cached by name. An unknown name gives a null image (and one logged line).
    static Image named(const QString& name);
    // Theme icon to prefer for a name, with our own as fallback.
    static void setThemeIcon(const QString& name, const QString& themeIconName);
    static void clearCache();

    // A bitmap with pixelsPerPoint pixels to a point (2 for a double-resolution image).
    static Image fromImage(const QImage& image, qreal pixelsPerPoint = 1.0);
    // Decoded PNG, JPEG, GIF or SVG bytes; null when they do not decode.
    static Image fromData(const QByteArray& data, qreal pixelsPerPoint = 1.0);

    bool isNull() const { return !d_; }
    QString name() const;
    Size size() const;
    qreal scale() const;  // pixels per point of a bitmap

    // stretchableImageWithLeftCapWidth:topCapHeight: the column after the left
    // cap and the row after the top cap stretch; a cap of 0 stretches that way whole.
    Image stretchableImage(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const;
    int topCapHeight() const;
    bool isStretchable() const { return leftCapWidth() > 0 || topCapHeight() > 0; }

    // Draws into a rectangle in the painter's coordinates (points), nine-sliced when stretchable.
    void drawInRect(QPainter& painter, const Rect& rect, qreal opacity = 1.0) const;
    void drawAtPoint(QPainter& painter, const Point& point, qreal opacity = 1.0) const;
    // Only the image's shape (its alpha), filled with one colour: how bars draw their icons.
    void drawShapeInRect(QPainter& painter, const Rect& rect, const QColor& color) const;
    // Rendered at a size in points and a number of pixels per point.
    QImage toQImage(const Size& size, qreal pixelsPerPoint) const;
    QImage toQImage() const;

    bool sameAs(const Image& other) const { return d_ == other.d_; }
    bool operator==(const Image& other) const { return sameAs(other); }

    struct Data;

private:
    explicit Image(std::shared_ptr<Data> d) : d_(std::move(d)) {}
    std::shared_ptr<Data> d_;
};

// ImageView: shows an image by content mode (scale to fill, aspect fit and
// fill, or placed without scaling); a stretchable image fills as nine slices.
// Touches pass through it by default.
#pragma once

#include "Image.h"
#include "View.h"

class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(const Rect& frame = Rect());
    // The frame takes the image's size.
    explicit ImageView(const Image& image);

    Image image() const { return image_; }
    void setImage(const Image& image);
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image& image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    // Drawn darker (a highlighted button without its own highlighted image).
    void setDimmed(bool dimmed);

    // Where the image lands in the bounds for the content mode.
    Rect imageRect() const;

    Size sizeThatFits(const Size& size) const override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    Image current() const;
    Image image_;
    Image highlightedImage_;
    bool highlighted_ = false;
    bool dimmed_ = false;
};

// NPUIArtworkView: one image drawn aspect-fitted into a square, upright or
// upside down (the reflection under the cover). Inside a table a finger held
// still for 0.75 s plays the row under it directly, and no tap follows.
#pragma once

#include "Control.h"
#include "Image.h"
#include "TouchSet.h"

class NPUIArtworkView : public Control {
    Q_OBJECT
public:
    static constexpr double kHoldDelay = 0.75;

    explicit NPUIArtworkView(const Rect& frame = Rect());

    Image image() const { return image_; }
    void setImage(const Image& image);
    bool flipped() const { return flipped_; }
    void setFlipped(bool flipped);
    Rect rect() const { return rect_; }
    void setRect(const Rect& rect);
    void setFrame(const Rect& frame) override;

    // Where the image lands in the view (empty without an image).
    Rect drawnRect() const;
    bool scaled() const { return scaled_; }

    void directPlay(const TouchSet& touches);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    void cancelDirectPlay();

    Image image_;
    bool flipped_ = false;
    Rect rect_;
    bool scaled_ = false;
    qreal scaleX_ = 1, scaleY_ = 1, offsetX_ = 0, offsetY_ = 0;
    TouchSet touchStore_;
};

/*
 * Draws an image centred in rect_ with its proportions kept, and turns a held finger into a direct
 * play of the table row beneath. setImage works out the scale and offset, drawnRect applies them
 * and drawRect paints the result, mirrored if asked. A single touch starts a delayed call that a
 * move, lift or cancel stops. Once the call has run, touchStore_ remembers its touches so that the
 * lift is passed on as a cancel.
 */
#include "NPUIArtworkView.h"

#include "BVBaseDelegate.h"
#include "Scheduler.h"
#include "TableView.h"

#include <QPainter>

namespace {
const QString kDirectPlay = QStringLiteral("directPlay");
}

NPUIArtworkView::NPUIArtworkView(const Rect& frame) : Control(frame)
{
    setBackgroundColor(QColor(0, 0, 0, 0));
    // Set here because a virtual setFrame call inside the base constructor would not reach this
    // class's override.
    rect_ = bounds();
}

void NPUIArtworkView::setImage(const Image& image)
{
    image_ = image;
    scaled_ = false;
    if (!image.isNull()) {
        const qreal w = image.size().width();
        const qreal h = image.size().height();
        if (w > 0 && h > 0 && w != h) {
            scaled_ = true;
            // The longer side fills rect_ and the shorter one is centred; the formulas rely on
            // rect_ being square. A 200 by 100 image in a 100 by 100 rect gets scaleY_ 0.5 and
            // offsetY_ (100 / 200) * 100 / 2 = 25, so it covers y 25 to 75.
            if (w > h) {
                scaleX_ = 1;
                scaleY_ = h / w;
                offsetX_ = 0;
                offsetY_ = (rect_.height() / w) * (w - h) / 2;
            } else {
                scaleX_ = w / h;
                scaleY_ = 1;
                offsetX_ = (rect_.width() / h) * (h - w) / 2;
                offsetY_ = 0;
            }
        }
    }
    setNeedsDisplay();
}

void NPUIArtworkView::setFlipped(bool flipped)
{
    flipped_ = flipped;
    setNeedsDisplay();
}

void NPUIArtworkView::setRect(const Rect& rect)
{
    rect_ = rect;
    // The offsets are in units of the old rect, so the fit is computed again for the same image.
    setImage(image_);
}

void NPUIArtworkView::setFrame(const Rect& frame)
{
    Control::setFrame(frame);
    // The fit follows the size.
    setRect(bounds());
}

Rect NPUIArtworkView::drawnRect() const
{
    if (image_.isNull())
        return Rect();
    if (!scaled_)
        return rect_;
    return Rect(rect_.x() + offsetX_, rect_.y() + offsetY_, rect_.width() * scaleX_, rect_.height() * scaleY_);
}

void NPUIArtworkView::drawRect(QPainter& painter, const Rect&)
{
    if (image_.isNull())
        return;
    const Rect r = drawnRect();
    painter.save();
    if (flipped_) {
        // Upside down about the middle of the square.
        painter.translate(0, rect_.y() * 2 + rect_.height());
        // Together with the shift, y becomes 2 * rect_.y() + height - y. In a rect from 0 to 100,
        // a line at 25 lands at 75.
        painter.scale(1, -1);
    }
    image_.drawInRect(painter, r);
    painter.restore();
}

// --- Hold to play -------------------------------------------------------------------

void NPUIArtworkView::cancelDirectPlay() { Scheduler::instance().cancel(this, kDirectPlay); }

void NPUIArtworkView::touchesBegan(const TouchSet& touches, const Event& event)
{
    cancelDirectPlay();
    if (touches.count() == 1) {
        // Copied so the delayed call owns its set; the reference parameter may be gone by then.
        const TouchSet held = touches;
        Scheduler::instance().after(this, kDirectPlay, kHoldDelay, [this, held] { directPlay(held); });
    }
    Control::touchesBegan(touches, event);
}

void NPUIArtworkView::touchesMoved(const TouchSet& touches, const Event& event)
{
    cancelDirectPlay();
    Control::touchesMoved(touches, event);
}

void NPUIArtworkView::directPlay(const TouchSet& touches)
{
    TableView* table = nullptr;
    for (View* v = superview(); v && !table; v = v->superview())
        table = qobject_cast<TableView*>(v);
    Touch* touch = touches.anyObject();
    if (!table || !touch)
        return;
    const IndexPath row = table->indexPathForRowAtPoint(touch->locationInView(table));
    table->deselectRowAtIndexPath(row, true);
    // Stored even when no row lies under the finger, so that hold does not end as a tap either.
    // Without a table or a touch the method has already returned, and the lift stays an ordinary
    // one.
    for (const TouchPtr& t : touches) {
        if (!touchStore_.containsObject(t.get()))
            touchStore_.add(t);
    }
    if (row.isEmpty())
        return;
    if (auto* player = dynamic_cast<BVDirectPlay*>(table->delegate()))
        player->directPlayWithIndexPath(row);
}

void NPUIArtworkView::touchesEnded(const TouchSet& touches, const Event& event)
{
    cancelDirectPlay();
    bool played = false;
    for (const TouchPtr& t : touches) {
        if (touchStore_.containsObject(t.get())) {
            touchStore_.remove(t.get());
            played = true;
        }
    }
    // After a direct play no tap follows the hold.
    if (played) {
        Control::touchesCancelled(touches, event);
        return;
    }
    Control::touchesEnded(touches, event);
}

void NPUIArtworkView::touchesCancelled(const TouchSet& touches, const Event& event)
{
    cancelDirectPlay();
    // Forgets touches that will not reach touchesEnded, so none stays marked as played.
    for (const TouchPtr& t : touches)
        touchStore_.remove(t.get());
    Control::touchesCancelled(touches, event);
}

// View: a rectangle of the screen with a frame in points, a tag, subviews in
// back-to-front order, a look (hidden, alpha, background, border), touches
// and accessibility. The base of every widget of the layer; a view owns its
// subviews. A view taken out of its superview belongs to whoever took it.
#pragma once

#include "Geometry.h"
#include "Event.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

class QPainter;
class QGraphicsOpacityEffect;
class ViewController;
class Window;

class View : public QWidget {
    Q_OBJECT
public:
    enum Autoresizing : int {
        AutoresizingNone = 0,
        FlexibleLeftMargin = 1,
        FlexibleWidth = 2,
        FlexibleRightMargin = 4,
        FlexibleTopMargin = 8,
        FlexibleHeight = 16,
        FlexibleBottomMargin = 32,
    };
    enum class ContentMode {
        ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center,
        Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight,
    };
    enum AccessibilityTrait : quint32 {
        TraitNone = 0, TraitButton = 1, TraitLink = 2, TraitImage = 4, TraitSelected = 8,
        TraitPlaysSound = 16, TraitKeyboardKey = 32, TraitStaticText = 64, TraitSummaryElement = 128,
        TraitNotEnabled = 256, TraitUpdatesFrequently = 512, TraitSearchField = 1024, TraitAdjustable = 4096,
    };

    explicit View(const Rect& frame = Rect());
    ~View() override;

    // Geometry, in points; the frame is in the superview's bounds.
    Rect frame() const { return frame_; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return Rect(boundsOrigin(), frame_.size()); }
    void setBounds(const Rect& bounds);  // the size changes about the centre
    Point center() const { return frame_.center(); }
    void setCenter(const Point& center);
    // Where the bounds start: content offset for scrolling views, else (0, 0).
    virtual Point boundsOrigin() const { return Point(); }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant with the tag, depth first.
    View* viewWithTag(int tag) const;

    // Hierarchy.
    View* superview() const;
    QList<View*> subviews() const;
    // Adds on top; a view that is already a subview moves to the front.
    virtual void addSubview(View* view);
    void insertSubview(View* view, int index);
    void insertSubviewBelowSubview(View* view, View* sibling);
    void insertSubviewAboveSubview(View* view, View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    void exchangeSubviewAtIndex(int index1, int index2);
    bool isDescendantOfView(const View* view) const;
    Window* window() const;
    virtual void didAddSubview(View* subview);
    virtual void willRemoveSubview(View* subview);
    virtual void willMoveToSuperview(View* newSuperview);
    virtual void didMoveToSuperview();
    // The controller whose root view this is, if any.
    ViewController* viewController() const;

    // Depth first, pre-order, in subview order: each subview is returned when it
    // is a T (or derives from it), else searched before its next sibling. Never this view.
    template <typename T>
    T* findSubviewOfClass() const
    {
        for (View* v : subviews()) {
            if (T* hit = dynamic_cast<T*>(v))
                return hit;
            if (T* inner = v->findSubviewOfClass<T>())
                return inner;
        }
        return nullptr;
    }

    // Look.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    QColor backgroundColor() const { return background_; }
    virtual void setBackgroundColor(const QColor& color);
    bool isOpaque() const { return opaque_; }
    virtual void setOpaque(bool opaque);
    void setBorderWidth(qreal width);
    void setBorderColor(const QColor& color);
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return borderWidth_; }
    qreal cornerRadius() const { return cornerRadius_; }
    ContentMode contentMode() const { return contentMode_; }
    virtual void setContentMode(ContentMode mode);
    int autoresizingMask() const { return autoresizing_; }
    virtual void setAutoresizingMask(int mask) { autoresizing_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Drawing and layout.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const Rect& rect);
    void setNeedsLayout();
    // Runs layoutSubviews where it is pending, in this view and below.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(const Size& size) const;
    void sizeToFit();
    // Custom drawing, in the bounds' coordinates; the background is already filled.
    virtual void drawRect(QPainter& painter, const Rect& rect);

    // Interaction.
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled);
    // The deepest visible, interactive view under the point (in this view's bounds), or none.
    virtual View* hitTest(const Point& point, const Event* event = nullptr);
    virtual bool pointInside(const Point& point, const Event* event = nullptr) const;
    // To or from another view's bounds; none means the window.
    Point convertPointToView(const Point& point, const View* view) const;
    Point convertPointFromView(const Point& point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    Point pointFromGlobalPixels(const QPointF& global) const;
    QPointF globalPixelsFromPoint(const Point& point) const;

    // Touches: the default hands them to the next responder (the controller of
    // a root view, else the superview).
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // First responder, one per window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Makes the first responder inside this view resign; force ignores its refusal.
    bool endEditing(bool force);

    // Accessibility, on every view and control.
    virtual bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool on) { accessibilityElement_ = on; }
    virtual QString accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(const QString& label);
    virtual QString accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(const QString& hint);
    virtual QString accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(const QString& value);
    virtual quint32 accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(quint32 traits) { accessibilityTraits_ = traits; }
    static void postAccessibilityLayoutChanged();

    // While an animation moves the view to its frame.
    bool isFrameAnimating() const;

    // Views with a pending layout somewhere in the process (layout passes skip work when none).
    static int pendingLayoutCount();

protected:
    // Extra room around the frame that the view may draw into and place
    // subviews in (a cell's content view reaches into its indentation).
    void setOverhang(const QMarginsF& overhang);
    QMarginsF overhang() const { return overhang_; }
    // Moves every subview to its frame again (after the bounds origin moved).
    void applySubviewGeometry();
    // The widget geometry for the shown frame (also during an animation).
    void applyGeometry();
    Rect shownFrame() const { return shownFrame_; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class ViewController;
    void resizeSubviews(const Size& oldSize);
    void applyAlpha();
    void updateMouseTransparency();
    void setFrameInternal(const Rect& frame);
    View* nextResponderView() const;

    Rect frame_;
    Rect shownFrame_;
    int tag_ = 0;
    bool hidden_ = false;
    qreal alpha_ = 1.0;
    qreal shownAlpha_ = 1.0;
    QColor background_;
    QColor shownBackground_;
    bool opaque_ = false;
    qreal borderWidth_ = 0;
    QColor borderColor_ = QColor(Qt::black);
    qreal cornerRadius_ = 0;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int autoresizing_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool userInteraction_ = true;
    bool needsLayout_ = false;
    QMarginsF overhang_;
    QPointer<ViewController> controller_;
    QGraphicsOpacityEffect* opacityEffect_ = nullptr;
    bool accessibilityElement_ = false;
    QString accessibilityLabel_;
    QString accessibilityHint_;
    QString accessibilityValue_;
    quint32 accessibilityTraits_ = TraitNone;
};

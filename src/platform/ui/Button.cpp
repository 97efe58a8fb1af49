/*
 * Resolves titles, colours and images stored per control state into what the button shows now. The
 * setters for those values and stateChanged() lead to refresh(), which pushes the current values
 * into the label and image view and asks for layout and drawing. layoutSubviews() then places the
 * image and title side by side, and drawRect() paints the background, system icon and press glow.
 * The image view is created when first needed, so code that uses it directly checks for null.
 */
#include "Button.h"

#include "Color.h"
#include "ImageView.h"
#include "Label.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {
// These types share the fixed size in buttonWithType(), the glow on press and an icon painted by
// code. A type added here also needs a case in drawSystemIcon().
bool isSystemIcon(Button::Type t)
{
    return t == Button::Type::DetailDisclosure || t == Button::Type::InfoLight || t == Button::Type::InfoDark
           || t == Button::Type::ContactAdd;
}
}

Button::Button(const Rect& frame, Type type) : Control(frame), type_(type)
{
    setAccessibilityTraits(TraitButton);
    if (type == Type::RoundedRect) {
        setTitleColor(Color::rgb255(50, 79, 133), Normal);
        setTitleColor(QColor(255, 255, 255), Highlighted);
        // titleLabel() creates the label at this point in either branch. The colour setters above
        // have already run refresh() without one, which is why refresh() tests for it.
        titleLabel()->setFont(Font::boldSystemFontOfSize(15));
    } else {
        setTitleColor(QColor(255, 255, 255), Normal);
        titleLabel()->setFont(Font::boldSystemFontOfSize(Font::buttonFontSize()));
    }
    if (isSystemIcon(type))
        setShowsTouchWhenHighlighted(true);
}

Button* Button::buttonWithType(Type type)
{
    Rect frame;
    if (isSystemIcon(type))
        frame = Rect(0, 0, 29, 31);
    // The new button has no superview yet; the caller has to add it to one or delete it.
    return new Button(frame, type);
}

void Button::setTitle(const QString& title, quint32 state)
{
    // A later call for the same state replaces the earlier value. The refresh shows it at once if
    // the current state resolves to it.
    titles_.insert(state, title);
    refresh();
}

QString Button::titleForState(quint32 state) const { return valueForState(titles_, state); }

void Button::setTitleColor(const QColor& color, quint32 state)
{
    titleColors_.insert(state, color);
    refresh();
}

QColor Button::titleColorForState(quint32 state) const { return valueForState(titleColors_, state); }

void Button::setTitleShadowColor(const QColor& color, quint32 state)
{
    shadowColors_.insert(state, color);
    refresh();
}

QColor Button::titleShadowColorForState(quint32 state) const { return valueForState(shadowColors_, state); }

void Button::setImage(const Image& image, quint32 state)
{
    images_.insert(state, image);
    refresh();
}

Image Button::imageForState(quint32 state) const { return valueForState(images_, state); }

void Button::setBackgroundImage(const Image& image, quint32 state)
{
    backgrounds_.insert(state, image);
    refresh();
}

Image Button::backgroundImageForState(quint32 state) const { return valueForState(backgrounds_, state); }

Label* Button::titleLabel()
{
    if (!titleLabel_) {
        titleLabel_ = new Label();
        titleLabel_->setTextAlignment(Label::TextAlignment::Center);
        titleLabel_->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
        // The button reports the title through its own accessibilityLabel(), so the label is kept
        // from being a second element with the same text.
        titleLabel_->setIsAccessibilityElement(false);
        addSubview(titleLabel_);
    }
    return titleLabel_;
}

ImageView* Button::imageView()
{
    if (!imageView_) {
        imageView_ = new ImageView();
        addSubview(imageView_);
        // The image view is usually added after the label, so the label is raised again; otherwise
        // the image would cover the title where edge insets make them overlap.
        if (titleLabel_)
            bringSubviewToFront(titleLabel_);
    }
    return imageView_;
}

void Button::setShowsTouchWhenHighlighted(bool glow)
{
    glow_ = glow;
    setNeedsDisplay();
}

void Button::setAdjustsImageWhenHighlighted(bool adjust)
{
    adjustHighlighted_ = adjust;
    refresh();
}

void Button::setAdjustsImageWhenDisabled(bool adjust)
{
    adjustDisabled_ = adjust;
    refresh();
}

void Button::setContentEdgeInsets(const EdgeInsets& insets)
{
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets)
{
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets)
{
    imageInsets_ = insets;
    setNeedsLayout();
}

QString Button::accessibilityLabel() const
{
    const QString own = View::accessibilityLabel();
    // A label set explicitly wins; otherwise the title of the current state is reported, so it can
    // change with the state.
    return own.isEmpty() ? currentTitle() : own;
}

void Button::stateChanged() { refresh(); }

void Button::refresh()
{
    const quint32 s = state();
    const QString title = titleForState(s);
    // An existing label is updated even when the title is empty, or it would go on showing the
    // previous state's text. The image view below follows the same rule.
    if (!title.isEmpty() || titleLabel_) {
        Label* l = titleLabel();
        l->setText(title);
        QColor c = titleColorForState(s);
        // An invalid colour means none was found for the state, and white stands in for it.
        l->setTextColor(c.isValid() ? c : QColor(255, 255, 255));
        l->setShadowColor(titleShadowColorForState(s));
    }
    const Image img = imageForState(s);
    if (!img.isNull() || imageView_) {
        ImageView* iv = imageView();
        iv->setImage(img);
        // An image given for the highlighted state is already the pressed look, so it is not
        // dimmed on a press. Dimming for the disabled state makes no such exception.
        const bool ownHighlighted = images_.contains(Highlighted);
        iv->setDimmed((isHighlighted() && adjustHighlighted_ && !ownHighlighted) || (!isEnabled() && adjustDisabled_));
    }
    setNeedsLayout();
    setNeedsDisplay();
}

Size Button::sizeThatFits(const Size&) const
{
    // The proposed size is ignored and the normal state is measured, so a press does not change
    // the answer.
    const Image img = imageForState(Normal);
    qreal w = img.size().width();
    qreal h = img.size().height();
    const QString title = titleForState(Normal);
    if (!title.isEmpty()) {
        const Font f = titleLabel_ ? titleLabel_->font() : Font::boldSystemFontOfSize(Font::buttonFontSize());
        w += f.widthOfText(title);
        h = std::max(h, f.lineHeight());
    }
    const Image bg = backgroundImageForState(Normal);
    // The background image acts as a minimum size. An image of 20 by 20 beside a title 45.3 wide
    // and 18 high, with insets of 5, gives 75.3 by 30, rounded up to 76 by 30; a background of 60
    // by 40 makes it 76 by 40.
    w = std::max(w + contentInsets_.left + contentInsets_.right, bg.size().width());
    h = std::max(h + contentInsets_.top + contentInsets_.bottom, bg.size().height());
    return Size(std::ceil(w), std::ceil(h));
}

void Button::layoutSubviews()
{
    const Rect content = contentInsets_.inset(bounds());
    const Image img = imageForState(state());
    const Size imgSize = img.isNull() ? Size() : img.size();
    Size titleSize;
    if (titleLabel_ && !titleLabel_->text().isEmpty()) {
        titleSize = titleLabel_->sizeThatFits(Size());
        // The image keeps its full width and the title gets the rest: with 100 points of content
        // and a 30-point image, at most 70. The inner maximum keeps this from going negative when
        // the image is wider than the content.
        titleSize.setWidth(std::min(titleSize.width(), std::max<qreal>(0, content.width() - imgSize.width())));
        titleSize.setHeight(std::min(titleSize.height(), content.height()));
    }
    const qreal total = imgSize.width() + titleSize.width();
    qreal x = content.left();
    switch (contentHorizontalAlignment()) {
    case HorizontalAlignment::Center:
    case HorizontalAlignment::Fill:
        // The image and title are centred as one block. In 100 points, an image of 20 and a title
        // of 40 leave 40 over, so the image starts at 20 and the title at 40. A block wider than
        // the content sticks out equally on both sides.
        x += (content.width() - total) / 2;
        break;
    case HorizontalAlignment::Right:
        x = content.right() - total;
        break;
    case HorizontalAlignment::Left:
        break;
    }
    // Image and title are aligned vertically each by its own height: centred in 30 points, a
    // height of 18 starts at 6.
    auto yFor = [&](qreal h) {
        switch (contentVerticalAlignment()) {
        case VerticalAlignment::Top:
            return content.top();
        case VerticalAlignment::Bottom:
            return content.bottom() - h;
        default:
            return content.top() + (content.height() - h) / 2;
        }
    };
    if (imageView_) {
        Rect r(x, yFor(imgSize.height()), imgSize.width(), imgSize.height());
        // Fill stretches the image over the whole content area when there is no title to share it
        // with; beside a title it is placed as for Center.
        if (contentHorizontalAlignment() == HorizontalAlignment::Fill && titleSize.isEmpty())
            r = content;
        // The insets are applied after placement, so moving the image does not push the title, and
        // the other way round.
        imageView_->setFrame(imageInsets_.inset(r));
    }
    if (titleLabel_)
        titleLabel_->setFrame(titleInsets_.inset(Rect(x + imgSize.width(), yFor(titleSize.height()), titleSize.width(), titleSize.height())));
}

void Button::drawSystemIcon(QPainter& p, const Rect& bounds) const
{
    // The icon is a 21-point circle centred in the bounds; at the standard 29 by 31 points that
    // leaves 4 points at the sides and 5 above and below.
    const qreal d = 21;
    const Rect c(bounds.center().x() - d / 2, bounds.center().y() - d / 2, d, d);
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (type_) {
    case Type::DetailDisclosure: {
        // The gradient's centre lies 4 points above the circle's, which puts the lightest blue in
        // the upper part.
        QRadialGradient g(c.center() - QPointF(0, 4), d);
        g.setColorAt(0, Color::rgb255(86, 150, 230));
        g.setColorAt(1, Color::rgb255(30, 90, 200));
        p.setPen(QPen(QColor(255, 255, 255), 2));
        p.setBrush(g);
        p.drawEllipse(c);
        QPainterPath chevron;
        chevron.moveTo(c.center() + QPointF(-2, -5));
        chevron.lineTo(c.center() + QPointF(3, 0));
        chevron.lineTo(c.center() + QPointF(-2, 5));
        p.setPen(QPen(QColor(255, 255, 255), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath() would fill even an open path with the current brush, here the circle's
        // gradient.
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
        break;
    }
    case Type::InfoLight:
    case Type::InfoDark: {
        const QColor ink = type_ == Type::InfoLight ? QColor(255, 255, 255) : QColor(60, 60, 60);
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        // One point of inset puts the outer edge of the 2-point ring exactly on the 21-point
        // square.
        p.drawEllipse(c.adjusted(1, 1, -1, -1));
        QFont f = Font::boldSystemFontOfSize(14).qfont();
        f.setItalic(true);
        p.setFont(f);
        p.drawText(c, Qt::AlignCenter, QStringLiteral("i"));
        break;
    }
    case Type::ContactAdd: {
        p.setPen(Qt::NoPen);
        p.setBrush(Color::rgb255(40, 110, 220));
        p.drawEllipse(c);
        p.setPen(QPen(QColor(255, 255, 255), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c.center() + QPointF(-5, 0), c.center() + QPointF(5, 0));
        p.drawLine(c.center() + QPointF(0, -5), c.center() + QPointF(0, 5));
        break;
    }
    default:
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void Button::drawRect(QPainter& p, const Rect&)
{
    const Rect b = bounds();
    const Image bg = currentBackgroundImage();
    // A background image takes the place of the rounded rectangle; the icon and glow are drawn
    // over either.
    if (!bg.isNull()) {
        bg.drawInRect(p, b, !isEnabled() && adjustDisabled_ ? 0.5 : 1.0);
    } else if (type_ == Type::RoundedRect) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        if (isHighlighted()) {
            QLinearGradient g(b.topLeft(), b.bottomLeft());
            g.setColorAt(0, Color::rgb255(5, 140, 245));
            g.setColorAt(1, Color::rgb255(1, 93, 230));
            p.fillPath(path, g);
        } else {
            p.fillPath(path, QColor(255, 255, 255));
        }
        p.strokePath(path, QPen(Color::rgb255(150, 150, 150), 1));
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    if (isSystemIcon(type_))
        drawSystemIcon(p, b);
    // Painted last so that it lies over the background and icon. It fades to nothing 20 points
    // from the centre, whatever the button's size.
    if (glow_ && isHighlighted()) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const qreal r = 20;
        QRadialGradient g(b.center(), r);
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(b.center(), r, r);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
}

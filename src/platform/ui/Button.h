// Button: a control showing a title and image per state over a background
// image per state (custom), or one of the system looks (rounded rectangle,
// detail disclosure, info, add). A state without its own value shows the normal one.
#pragma once

#include "Control.h"
#include "Image.h"

#include <QHash>

class ImageView;
class Label;

class Button : public Control {
    Q_OBJECT
public:
    enum class Type { Custom, RoundedRect, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

    explicit Button(const Rect& frame = Rect(), Type type = Type::Custom);
    // A new button of a type; the system icons come at their own size (29 by 31 points), the others empty.
    static Button* buttonWithType(Type type);

    Type buttonType() const { return type_; }

    void setTitle(const QString& title, quint32 state);
    QString titleForState(quint32 state) const;
    void setTitleColor(const QColor& color, quint32 state);
    QColor titleColorForState(quint32 state) const;
    void setTitleShadowColor(const QColor& color, quint32 state);
    QColor titleShadowColorForState(quint32 state) const;
    void setImage(const Image& image, quint32 state);
    Image imageForState(quint32 state) const;
    void setBackgroundImage(const Image& image, quint32 state);
    Image backgroundImageForState(quint32 state) const;

    QString currentTitle() const { return titleForState(state()); }
    Image currentImage() const { return imageForState(state()); }
    Image currentBackgroundImage() const { return backgroundImageForState(state()); }
    QColor currentTitleColor() const { return titleColorForState(state()); }

    Label* titleLabel();
    ImageView* imageView();

    bool showsTouchWhenHighlighted() const { return glow_; }
    void setShowsTouchWhenHighlighted(bool glow);
    bool adjustsImageWhenHighlighted() const { return adjustHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjust);
    bool adjustsImageWhenDisabled() const { return adjustDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjust);
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    QString accessibilityLabel() const override;
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;
    void drawRect(QPainter& painter, const Rect& rect) override;

protected:
    void stateChanged() override;

private:
    void refresh();
    void drawSystemIcon(QPainter& p, const Rect& r) const;

    Type type_;
    QHash<quint32, QString> titles_;
    QHash<quint32, QColor> titleColors_;
    QHash<quint32, QColor> shadowColors_;
    QHash<quint32, Image> images_;
    QHash<quint32, Image> backgrounds_;
    Label* titleLabel_ = nullptr;
    ImageView* imageView_ = nullptr;
    bool glow_ = false;
    bool adjustHighlighted_ = true;
    bool adjustDisabled_ = true;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
};

/*
 * An image button with one picture at rest and one while pressed, centred both ways, that reads
 * itself out as Now Playing.
 */
#include "ZVPlumexButton.h"

#include "AppDelegate.h"

std::unique_ptr<ZVPlumexButton> ZVPlumexButton::createButton() { return std::make_unique<ZVPlumexButton>(); }

ZVPlumexButton::ZVPlumexButton(const Rect& frame) : Button(frame, Type::Custom)
{
    setImage(Image::named(QStringLiteral("kalvex_dots_on.png")), Normal);
    setImage(Image::named(QStringLiteral("kalvex_dots_off.png")), Highlighted);
    setContentVerticalAlignment(VerticalAlignment::Center);
    setContentHorizontalAlignment(HorizontalAlignment::Center);
}

QString ZVPlumexButton::accessibilityLabel() const
{
    // Looked up at each call, so a string table loaded later still takes effect.
    return AppDelegate::shared().globalDictString(QStringLiteral("NOW_PLAYING"), QStringLiteral("Now Playing"));
}

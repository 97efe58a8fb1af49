/*
 * Centres an image over stretchable backgrounds for the normal and highlighted states; the 12
 * point left cap keeps its width as the button widens.
 */
#include "NPUIBackButton.h"

NPUIBackButton::NPUIBackButton(const Rect& frame) : Button(frame)
{
    setContentVerticalAlignment(VerticalAlignment::Center);
    setContentHorizontalAlignment(HorizontalAlignment::Center);
    setBackgroundImage(Image::named(QStringLiteral("backButton.png")).stretchableImage(12, 0), Normal);
    setBackgroundImage(Image::named(QStringLiteral("backButtonPressed.png")).stretchableImage(12, 0), Highlighted);
    setImage(Image::named(QStringLiteral("left.png")), Normal);
}

#include "ZVShowBriefly.h"

ZVShowBriefly* ZVShowBriefly::initWithString(const QString& text, const Image&)
{
    auto* message = new ZVShowBriefly(text);  // owns itself from here on
    message->start(nullptr);
    return message;
}

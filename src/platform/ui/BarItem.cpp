/*
 * Stores what an item shows, then emits changed(), even for an equal value, so that listeners read
 * the new state.
 */
#include "BarItem.h"

BarItem::BarItem(const QString& title, const Image& image, int tag, QObject* parent)
    : QObject(parent), title_(title), image_(image), tag_(tag)
{
}

void BarItem::setTitle(const QString& title)
{
    title_ = title;
    Q_EMIT changed();
}

void BarItem::setImage(const Image& image)
{
    image_ = image;
    Q_EMIT changed();
}

void BarItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    Q_EMIT changed();
}

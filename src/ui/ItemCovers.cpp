/*
 * Default cover lookups: they return a null image or null text and log through one shared message,
 * whichever was asked.
 */
#include "ItemCovers.h"

#include "Log.h"

namespace {
void notThere() { Log::once(QStringLiteral("Cover service: not there")); }
}

QImage ItemCovers::artworkWithID(const Value&)
{
    notThere();
    return QImage();
}

QImage ItemCovers::artworkWithIDorURL(const QString&, bool, bool, bool)
{
    notThere();
    return QImage();
}

QString ItemCovers::album4Track(const QString&)
{
    notThere();
    return QString();
}

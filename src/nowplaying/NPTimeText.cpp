/*
 * Formats seconds as clock text: 75 gives 1:15, 3600 still gives 60:00, 3661 gives 1:01:01.
 */
#include "NPTimeText.h"

namespace NPTimeText {

QString text(int64_t t)
{
    if (t < 0)
        t = 0;
    if (t <= 3600)
        return QStringLiteral("%1:%2").arg(t / 60).arg(t % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(t / 3600).arg((t / 60) % 60, 2, 10, QLatin1Char('0')).arg(t % 60, 2, 10, QLatin1Char('0'));
}

}

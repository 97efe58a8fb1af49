/*
 * Converts between time-of-day text and either seconds since midnight or a QDateTime. Both reading
 * methods go through parseLeniently, which tries the locale's short format before a fixed list of
 * forms. Both writing methods print in the locale's short format.
 */
#include "ZVTimeFormatter.h"

#include <QLocale>
#include <QStringList>
#include <QTime>

namespace {
QString shortFormat() { return QLocale().timeFormat(QLocale::ShortFormat); }

QTime parseLeniently(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QTime();
    QTime time = QLocale().toTime(t, QLocale::ShortFormat);
    if (time.isValid())
        return time;
    // Lenient: accept the common forms whatever the locale prefers.
    static const QStringList forms = {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss"), QStringLiteral("h:mm AP"),
                                      QStringLiteral("h:mm ap"), QStringLiteral("h:mmAP"), QStringLiteral("h:mm:ss AP"),
                                      QStringLiteral("H.mm")};
    // The first form that matches wins. Each match must cover the whole trimmed text, so "7:30:15"
    // fails "H:mm" and is taken by "H:mm:ss".
    for (const auto& f : forms) {
        time = QTime::fromString(t, f);
        if (time.isValid())
            return time;
    }
    return QTime();
}
}

int ZVTimeFormatter::secondsFromTimeString(const QString& text)
{
    const QTime time = parseLeniently(text);
    // Unreadable text gives the same 0 as midnight; dateFromString tells the two apart by
    // returning an invalid date.
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 1000 % 86400;
}

QString ZVTimeFormatter::stringFromSeconds(long long seconds)
{
    // The remainder keeps the sign of the count, hence the correction below: -60 stays -60 and
    // becomes 86340, which is 23:59, while 90000 becomes 3600, which is 1:00.
    long long s = seconds % 86400;
    if (s < 0)
        s += 86400;
    return QLocale().toString(QTime(0, 0).addSecs(int(s)), shortFormat());
}

QDateTime ZVTimeFormatter::dateFromString(const QString& text)
{
    const QTime time = parseLeniently(text);
    if (!time.isValid())
        return QDateTime();
    // The day is only a carrier for the time; stringFromDate ignores it.
    return QDateTime(QDate(1970, 1, 1), time);
}

QString ZVTimeFormatter::stringFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    return QLocale().toString(date.time(), shortFormat());
}

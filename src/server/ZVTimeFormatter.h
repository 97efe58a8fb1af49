// ZVTimeFormatter: seconds since local midnight to and from the locale's short time text.
#pragma once

#include <QDateTime>
#include <QString>

class ZVTimeFormatter {
public:
    // Parsed time of day in seconds (0..86399); 0 for a text that does not parse.
    static int secondsFromTimeString(const QString& text);
    // Short time text; counts beyond a day or below zero wrap to the time of day.
    static QString stringFromSeconds(long long seconds);
    static QDateTime dateFromString(const QString& text);
    static QString stringFromDate(const QDateTime& date);
};

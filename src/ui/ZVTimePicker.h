// ZVTimePicker: the picker panel with a time-of-day wheel ("TimePicker").
#pragma once

#include "ZVPicker.h"

#include <QDateTime>
#include <QPointer>

class DatePicker;

class ZVTimePicker : public ZVPicker {
    Q_OBJECT
public:
    static QString NIBName() { return QStringLiteral("TimePicker"); }

    // initWithDate:andMode: the view slides in; the wheel shows the date in
    // the default time zone. The mode is not used.
    ZVTimePicker(const QDateTime& date, int mode, QObject* parent = nullptr);

    QDateTime date() const;
    // Animated, and the wheel is laid out again.
    void setDate(const QDateTime& date);
    DatePicker* picker();

protected:
    View* makePickerContent(qreal width) override;

private:
    QPointer<DatePicker> picker_;
    QDateTime initial_;
};

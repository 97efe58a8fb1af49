/*
 * Shows a time of day on the wheels of a PickerView, for which it is both data source and
 * delegate. The wheels themselves hold the time; only the day and the zone are stored here, and
 * date() joins the three. showTime turns a time into rows and shownTime turns rows back, both by
 * way of minuteInterval_ and twelveHours_. A setter that changes either field must therefore read
 * the time first, change the field, and then show the time again.
 */
#include "DatePicker.h"

#include <QLocale>

namespace {
enum Component { Hour = 0, Minute = 1, HalfOfDay = 2 };

bool localeUsesTwelveHours()
{
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    return format.contains(QStringLiteral("AP"), Qt::CaseInsensitive);
}
}

DatePicker::DatePicker(const Rect& frame)
    : Control(frame), picker_(new PickerView(Rect(0, 0, frame.width(), frame.height()))),
      day_(QDate::currentDate()), zone_(QTimeZone::systemTimeZone()), twelveHours_(localeUsesTwelveHours())
{
    picker_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    picker_->setDataSource(this);
    picker_->setDelegate(this);
    addSubview(picker_);
    showTime(QDateTime::currentDateTime().toTimeZone(zone_).time(), false);
}

DatePicker::~DatePicker()
{
    // The picker is not deleted here, so it must let go of this object before the DatePicker part
    // is gone.
    picker_->setDataSource(nullptr);
    picker_->setDelegate(nullptr);
}

void DatePicker::setFrame(const Rect& frame)
{
    Control::setFrame(frame);
    picker_->setFrame(Rect(0, 0, frame.width(), frame.height()));
}

int DatePicker::pickerViewNumberOfRowsInComponent(PickerView*, int component)
{
    switch (component) {
    case Hour:
        return twelveHours_ ? 12 : 24;
    case Minute:
        // An interval of 15 gives 4 rows, for 00, 15, 30 and 45.
        return 60 / minuteInterval_;
    case HalfOfDay:
        return twelveHours_ ? 2 : 0;
    }
    return 0;
}

QString DatePicker::pickerViewTitleForRow(PickerView*, int row, int component)
{
    switch (component) {
    case Hour:
        // On a twelve-hour wheel row 0 stands for midnight or noon and reads 12; the other rows
        // read as their own number.
        return QString::number(twelveHours_ ? (row == 0 ? 12 : row) : row);
    case Minute:
        return QStringLiteral("%1").arg(row * minuteInterval_, 2, 10, QLatin1Char('0'));
    case HalfOfDay:
        return row == 0 ? QLocale().amText() : QLocale().pmText();
    }
    return QString();
}

void DatePicker::pickerViewDidSelectRow(PickerView*, int, int) { sendActionsForControlEvents(ValueChanged); }

QTime DatePicker::shownTime() const
{
    // A negative row counts as row 0, so the QTime is built from usable numbers.
    int hour = std::max(0, picker_->selectedRowInComponent(Hour));
    if (twelveHours_ && picker_->selectedRowInComponent(HalfOfDay) == 1)
        hour += 12;
    const int minute = std::max(0, picker_->selectedRowInComponent(Minute)) * minuteInterval_;
    return QTime(hour, minute);
}

void DatePicker::showTime(const QTime& time, bool animated)
{
    picker_->reloadAllComponents();
    const int hour = time.hour();
    // With twelve hours and an interval of 15, 15:47 selects hour row 3, minute row 3 and half-day
    // row 1, which shownTime reads back as 15:45. Seconds are dropped.
    picker_->selectRow(twelveHours_ ? hour % 12 : hour, Hour, animated);
    picker_->selectRow(time.minute() / minuteInterval_, Minute, animated);
    if (twelveHours_)
        picker_->selectRow(hour >= 12 ? 1 : 0, HalfOfDay, animated);
}

QDateTime DatePicker::date() const { return QDateTime(day_, shownTime(), zone_); }

void DatePicker::setDate(const QDateTime& date, bool animated)
{
    if (!date.isValid())
        return;
    const QDateTime local = date.toTimeZone(zone_);
    day_ = local.date();
    showTime(local.time(), animated);
}

void DatePicker::setMinuteInterval(int minutes)
{
    // Only a divisor of 60 fills the hour with equal steps; 7 would leave a remainder.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0 || minutes == minuteInterval_)
        return;
    const QTime time = shownTime();
    minuteInterval_ = minutes;
    showTime(time, false);
}

void DatePicker::setTimeZone(const QTimeZone& zone)
{
    if (!zone.isValid())
        return;
    // Taken in the old zone, so the instant is kept and the wheels move: 23:30 in UTC becomes
    // 01:30 of the next day in a zone two hours ahead.
    const QDateTime current = date();
    zone_ = zone;
    setDate(current, false);
}

void DatePicker::setUsesTwelveHours(bool twelve)
{
    if (twelve == twelveHours_)
        return;
    const QTime time = shownTime();
    twelveHours_ = twelve;
    showTime(time, false);
}

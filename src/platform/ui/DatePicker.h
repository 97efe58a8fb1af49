// DatePicker: the time-of-day picker: wheels for the hour, the minute (in
// steps of the minute interval) and, where the locale writes times with
// AM and PM, the half of the day. Its date keeps the day it was given, in
// its time zone; a change by the user sends ValueChanged.
#pragma once

#include "Control.h"
#include "PickerView.h"

#include <QDateTime>
#include <QTimeZone>

class DatePicker : public Control, public PickerViewDataSource, public PickerViewDelegate {
    Q_OBJECT
public:
    explicit DatePicker(const Rect& frame = Rect(0, 0, 320, PickerView::kHeight));
    ~DatePicker() override;

    QDateTime date() const;
    // The minute is rounded down to the interval.
    void setDate(const QDateTime& date, bool animated = false);
    int minuteInterval() const { return minuteInterval_; }
    // 1 to 30, a divisor of 60; others are ignored.
    void setMinuteInterval(int minutes);
    QTimeZone timeZone() const { return zone_; }
    void setTimeZone(const QTimeZone& zone);
    // Whether the wheels count 12 hours and the half of the day (from the locale).
    bool usesTwelveHours() const { return twelveHours_; }
    void setUsesTwelveHours(bool twelve);

    PickerView* pickerView() const { return picker_; }

    int numberOfComponentsInPickerView(PickerView*) override { return twelveHours_ ? 3 : 2; }
    int pickerViewNumberOfRowsInComponent(PickerView*, int component) override;
    QString pickerViewTitleForRow(PickerView*, int row, int component) override;
    void pickerViewDidSelectRow(PickerView*, int row, int component) override;
    void setFrame(const Rect& frame) override;

private:
    void showTime(const QTime& time, bool animated);
    QTime shownTime() const;

    PickerView* picker_;
    QDate day_;
    QTimeZone zone_;
    int minuteInterval_ = 1;
    bool twelveHours_ = false;
};

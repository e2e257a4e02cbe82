#pragma once
// Date-times as days since 1899-12-30 (fraction = time of day), and their texts.

#include "core/base/kavtypes.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace kav {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// False for a calendar-invalid date or time (month 13, hour 25, 31 February...).
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, double& out);
bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out);
// Throws KavError with the conversion message when invalid.
TDateTime EncodeDateTime(const DateTimeParts& p);

// Splits into calendar fields; milliseconds are rounded to the nearest millisecond.
DateTimeParts DecodeDateTime(TDateTime t);

// The wall time as stored, as a QDateTime in Qt::UTC: no zone, so no hour is skipped or doubled.
QDateTime ToQDateTime(TDateTime t);
// The date and time fields of dt as they read in dt's own zone.
TDateTime FromQDateTime(const QDateTime& dt);
// The machine's local wall clock.
TDateTime NowDateTime();

// The locale's short date, a blank and the locale's long time (without a time-zone name);
// the time is left out when the time of day is exactly 00:00:00.
QString DefaultDateTimeText(TDateTime t);
// The same for many stamps (on one thread each): the default locale and its time format taken
// once, the date text made once a day.
class TDefaultDateTimeTexts {
public:
    TDefaultDateTimeTexts();
    QString operator()(TDateTime t) const;

private:
    QLocale m_locale;
    QString m_timeFormat;
    bool m_plainTime;
    mutable QDate m_day;  // the day of m_dayText
    mutable QString m_dayText;
};
// The locale's short date with the year in four digits ("17.10.2012", "17/10/2012").
QString FullDateText(const QDate& date);
QString FullDateText(TDateTime t);
// The locale's long time format without its time-zone part.
QString LongTimeText(TDateTime t);
// "YYYY-MM-DDTHH:MM:SS.zzz", the form the command-line tool prints.
QString IsoDateTimeText(TDateTime t);

}  // namespace kav

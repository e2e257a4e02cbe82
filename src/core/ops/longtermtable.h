#pragma once
// The long-term figures of one channel as a table of texts: one row per night and one over all
// nights, one column per figure, in a language's number and date format. The window shows it,
// copies it as delimited text, and the report prints it.

#include "core/view/dailywindow.h"

#include <QLocale>
#include <QStringList>

#include <vector>

namespace kav {

struct LongTermTable {
    QStringList Header;
    std::vector<QStringList> Rows;  // the nights, then the row over all of them
    // Whether a row's night had a clock change (its first cell ends with " *").
    std::vector<bool> ClockChange;
    // The rows as text for spreadsheets: cells joined by `separator`, CR LF after each row.
    QString Text(QChar separator = u'\t') const;
};

// The date of a night (its evening) with its weekday: "Mo. 21.10.24".
QString NightDateText(qint64 day, const QLocale& locale);

// A measured value with the display form's decimals (3 below 1, 2 below 10, 1 below 100, none
// from there) in the locale's format, without group separators; empty for NaN.
QString LongTermValueText(double v, const QLocale& locale);

// Hours and minutes of a duration in seconds: "3:07".
QString HoursMinutesText(double seconds);

// The bounds of an evaluation class (0..3) of a quantity: "< 20 nT", "20 – 100 nT", "> 500 nT".
QString LevelClassText(char unitCode, const QString& unitText, int level, const QLocale& locale);

// The note under the figures: the median sample interval they are weighted by, and that a night
// holds a clock change when one does.
QString LongTermNotesText(double medianIntervalMs, bool clockChange, const QLocale& locale);

// The figures' columns name the channel's unit unless `unitInHeader` is off (a page that says it
// above the table).
LongTermTable BuildLongTermTable(const ChannelWindowFigures& figures, const TKanal& ch, const DailyWindow& window,
                                 const QLocale& locale, bool unitInHeader = true);

}  // namespace kav

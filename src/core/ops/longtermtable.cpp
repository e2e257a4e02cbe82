/*
 * Formats the figures of each night and of the whole period into text cells; the figures
 * themselves arrive computed. BuildLongTermTable writes the header first and then passes each set
 * of figures through one row function, whose cells must follow the header's column order. Which
 * level and class columns exist is decided once, from the figures over all nights, so that nights
 * with fewer figures still line up. The small text functions format single cells and notes.
 */
#include "core/ops/longtermtable.h"

#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QDate>

#include <cmath>

namespace kav {

QString LongTermTable::Text(QChar separator) const {
    QString out;
    const auto line = [&](const QStringList& cells) { out += cells.join(separator) + QStringLiteral("\r\n"); };
    line(Header);
    for (const QStringList& r : Rows) line(r);
    return out;
}

QString NightDateText(qint64 day, const QLocale& locale) {
    // Day 0 is 30 December 1899, as in TDateTime: day 45586 is 21 October 2024.
    const QDate d = QDate(1899, 12, 30).addDays(day);
    return locale.toString(d, QStringLiteral("ddd")) + u' ' + locale.toString(d, QLocale::ShortFormat);
}

QString LongTermValueText(double v, const QLocale& locale) {
    if (!std::isfinite(v)) return {};
    QLocale loc = locale;
    // With group separators a German locale would write 20000 as "20.000", which reads like a
    // decimal fraction.
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    const double a = std::fabs(v);
    // The decimals follow the value before rounding, so 9.996 becomes "10.00" and not "10.0".
    return loc.toString(v, 'f', a < 1 ? 3 : a < 10 ? 2 : a < 100 ? 1 : 0);
}

QString HoursMinutesText(double seconds) {
    // Rounding to whole minutes comes before the split, so 3599 s give "1:00" and never "0:60".
    // Negative durations count as 0, and so does NaN, because std::max returns its first argument
    // when the comparison fails. Hours run on past 24.
    const qint64 minutes = qint64(std::llround(std::max(0.0, seconds) / 60));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QString LevelClassText(char unitCode, const QString& unitText, int level, const QLocale& locale) {
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // Three limits, k = 0 to 2, bound the four classes; a level outside 0..2 is shown as the
    // topmost class.
    const auto n = [&](int k) { return loc.toString(EvaluationLimit(unitCode, k), 'g', 6); };
    const QString unit = unitText.isEmpty() ? QString() : u' ' + unitText;
    switch (level) {
    case 0: return QStringLiteral("< ") + n(0) + unit;
    case 1: return n(0) + QStringLiteral(" – ") + n(1) + unit;
    case 2: return n(1) + QStringLiteral(" – ") + n(2) + unit;
    default: return QStringLiteral("> ") + n(2) + unit;
    }
}

QString LongTermNotesText(double medianIntervalMs, bool clockChange, const QLocale& locale) {
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString note = Tr(TextId::LongTermNotes).arg(loc.toString(medianIntervalMs / 1000.0, 'g', 6));
    if (clockChange) note += u' ' + Tr(TextId::LongTermClockChangeNote);
    return note;
}

LongTermTable BuildLongTermTable(const ChannelWindowFigures& figures, const TKanal& ch, const DailyWindow& window,
                                 const QLocale& locale, bool unitInHeader) {
    LongTermTable t;
    const bool nights = window.CrossesMidnight();
    const QString unit = ch.UnitText.isEmpty() || !unitInHeader ? QString() : u' ' + ch.UnitText;
    t.Header << Tr(nights ? TextId::LongTermNight : TextId::LongTermDay) << Tr(TextId::LongTermFirst)
             << Tr(TextId::LongTermLast) << Tr(TextId::LongTermHours) << Tr(TextId::LongTermSamples)
             << Msg(MsgId::Minimum) + unit << Msg(MsgId::Maximum) + unit << Msg(MsgId::Average) + unit
             << Tr(TextId::LongTermMedian) + unit << Tr(TextId::LongTermGeometricMean) + unit
             << Msg(MsgId::N95thPercentile) + unit << Tr(TextId::LongTermTimeWeightedMean) + unit;
    const std::vector<double>& levels = figures.All.Levels;
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    for (double l : levels) t.Header << Tr(TextId::LongTermTimeAbove).arg(loc.toString(l, 'g', 6) + unit);
    // The class titles carry the channel's unit even when unitInHeader is off, since their bounds
    // are part of the title.
    const bool classes = figures.All.HasLevels;
    if (classes)
        for (int k = 0; k < 4; ++k)
            t.Header << Tr(TextId::LongTermShareOf).arg(LevelClassText(ch.UnitCode, ch.UnitText, k, locale));

    const auto time = [&](TDateTime x) {
        const DateTimeParts p = DecodeDateTime(x);
        return QStringLiteral("%1:%2").arg(p.hour, 2, 10, QChar(u'0')).arg(p.minute, 2, 10, QChar(u'0'));
    };
    // A night's first and last sample by their time of day; over all nights with their dates.
    const auto dated = [&](TDateTime x) {
        return locale.toString(QDate(1899, 12, 30).addDays(DayOfMs(WallMs(x))), QLocale::ShortFormat) + u' ' + time(x);
    };
    const auto row = [&](const LongTermFigures& f, const QString& first, bool all) {
        QStringList r;
        // A night without samples keeps its row: its times and class shares stay blank, while
        // hours and sample count are still written. The value columns go blank only where the
        // figure is not finite.
        const bool any = f.Samples > 0;
        const auto when = [&](TDateTime x) { return !any ? QString() : all ? dated(x) : time(x); };
        r << first << when(f.First) << when(f.Last) << loc.toString(f.Hours(), 'f', 2) << QString::number(f.Samples)
          << LongTermValueText(f.Minimum, locale) << LongTermValueText(f.Maximum, locale)
          << LongTermValueText(f.Mean, locale) << LongTermValueText(f.Median, locale)
          << LongTermValueText(f.GeometricMean, locale) << LongTermValueText(f.Percentile95, locale)
          << LongTermValueText(f.TimeWeightedMean, locale);
        // A night with fewer times than there are levels gets "0:00" in the remaining columns,
        // which keeps the later cells under their titles.
        for (std::size_t j = 0; j < levels.size(); ++j) r << HoursMinutesText(j < f.TimeAbove.size() ? f.TimeAbove[j] : 0);
        if (classes)
            for (double s : f.ShareByLevel) r << (any ? loc.toString(100 * s, 'f', 1) + QStringLiteral(" %") : QString());
        return r;
    };
    for (const LongTermFigures& f : figures.Nights) {
        t.Rows.push_back(row(f, NightDateText(f.Date, locale) + (f.ClockChange ? QStringLiteral(" *") : QString()), false));
        // Pushed together with the row, so that one index serves Rows and ClockChange.
        t.ClockChange.push_back(f.ClockChange);
    }
    t.Rows.push_back(row(figures.All, Tr(nights ? TextId::LongTermAllNights : TextId::LongTermAllDays), true));
    // The closing row is never marked, even when one of its nights had a clock change.
    t.ClockChange.push_back(false);
    return t;
}

}  // namespace kav

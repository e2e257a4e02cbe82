#include "core/model/datetime.h"
#include "core/text/texts.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>
#include <cstdio>

namespace kav {
namespace {

constexpr qint64 kMsPerDay = 86400000;

qint64 EpochJulianDay() {
    static const qint64 jd = QDate(1899, 12, 30).toJulianDay();
    return jd;
}

// Drops the time-zone designators from a Qt time format ("HH:mm:ss t" -> "HH:mm:ss").
QString WithoutZone(QString fmt) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt.at(i);
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out.append(c);
    }
    // Spanish writes the zone in brackets ("H:mm:ss (t)"): they go with it.
    out.replace(QStringLiteral("()"), QString());
    return out.trimmed();
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999) return false;
    const QDate d(year, month, day);
    if (!d.isValid()) return false;
    out = double(d.toJulianDay() - EpochJulianDay());
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    out = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(kMsPerDay);
    return true;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out) {
    double d = 0, t = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, d) || !TryEncodeTime(p.hour, p.minute, p.second, p.msec, t)) return false;
    out = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    TDateTime t = 0;
    if (!TryEncodeDateTime(p, t)) throw KavError(Tr(TextId::InvalidDateEncode));
    return t;
}

DateTimeParts DecodeDateTime(TDateTime t) {
    DateTimeParts p;
    if (!std::isfinite(t)) return p;
    // Whole milliseconds since the epoch; for negative values the fraction still counts forwards
    // from midnight of the (negative) day, as the time of day.
    double days = std::trunc(t);
    double frac = std::fabs(t - days);
    qint64 ms = qint64(std::llround(frac * double(kMsPerDay)));
    qint64 day = qint64(days);
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += t >= 0 ? 1 : -1;
    }
    // A time axis decodes the same day many times over: the calendar is asked once per day.
    struct LastDay {
        qint64 day = std::numeric_limits<qint64>::min();
        int year = 0, month = 0, dayOfMonth = 0;
    };
    thread_local LastDay last;
    if (last.day != day) {
        const QDate d = QDate::fromJulianDay(EpochJulianDay() + day);
        last = {day, d.year(), d.month(), d.day()};
    }
    p.year = last.year;
    p.month = last.month;
    p.day = last.dayOfMonth;
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.msec = int(ms % 1000);
    return p;
}

QDateTime ToQDateTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    // UTC serves as a zone-less wall clock: the analyser's clock knows no daylight saving, so
    // the spring hour must not vanish nor the autumn hour turn ambiguous. It also spares the
    // zone lookup that a local-time value makes for every time stamp.
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec), Qt::UTC);
}

TDateTime FromQDateTime(const QDateTime& dt) {
    DateTimeParts p;
    p.year = dt.date().year();
    p.month = dt.date().month();
    p.day = dt.date().day();
    p.hour = dt.time().hour();
    p.minute = dt.time().minute();
    p.second = dt.time().second();
    p.msec = dt.time().msec();
    TDateTime out = 0;
    TryEncodeDateTime(p, out);
    return out;
}

TDateTime NowDateTime() { return FromQDateTime(QDateTime::currentDateTime()); }

// Plain QDate and QTime: the texts show the wall time as stored, never through the machine's zone.
QString LongTimeText(TDateTime t) {
    const QLocale loc;
    const DateTimeParts p = DecodeDateTime(t);
    return loc.toString(QTime(p.hour, p.minute, p.second, p.msec), WithoutZone(loc.timeFormat(QLocale::LongFormat)));
}

QString FullDateText(const QDate& date) {
    const QLocale loc;
    QString format = loc.dateFormat(QLocale::ShortFormat);
    // A two-digit year reads as a birthday, not as the date of a survey.
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return loc.toString(date, format);
}

QString FullDateText(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return FullDateText(QDate(p.year, p.month, p.day));
}

TDefaultDateTimeTexts::TDefaultDateTimeTexts()
    : m_timeFormat(WithoutZone(m_locale.timeFormat(QLocale::LongFormat))),
      m_plainTime(m_timeFormat == u"HH:mm:ss" || m_timeFormat == u"hh:mm:ss") {}

QString TDefaultDateTimeTexts::operator()(TDateTime t) const {
    // Qt's date and time texts wait on its calendars' lock, from every thread: the date text is
    // made once a day, and the usual "HH:mm:ss" by hand.
    const DateTimeParts p = DecodeDateTime(t);
    const QTime time(p.hour, p.minute, p.second, p.msec);
    const QDate date(p.year, p.month, p.day);
    if (date != m_day || m_dayText.isNull()) {
        m_day = date;
        m_dayText = m_locale.toString(date, QLocale::ShortFormat);
    }
    QString s = m_dayText;
    if (time == QTime(0, 0)) return s;
    if (!m_plainTime || !time.isValid()) return s + u' ' + m_locale.toString(time, m_timeFormat);
    const char16_t text[] = {u' ', char16_t(u'0' + p.hour / 10),   char16_t(u'0' + p.hour % 10),
                             u':', char16_t(u'0' + p.minute / 10), char16_t(u'0' + p.minute % 10),
                             u':', char16_t(u'0' + p.second / 10), char16_t(u'0' + p.second % 10)};
    s.append(QStringView(text, 9));
    return s;
}

QString DefaultDateTimeText(TDateTime t) { return TDefaultDateTimeTexts()(t); }

QString IsoDateTimeText(TDateTime t) {
    // By hand: a time axis of many thousand stamps goes through here.
    const DateTimeParts p = DecodeDateTime(t);
    char buf[32];
    const int len = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                                  p.minute, p.second, p.msec);
    return QString::fromLatin1(buf, len);
}

}  // namespace kav

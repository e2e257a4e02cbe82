/*
 * Turns numbers and durations into text. FormatFixed formats with snprintf and then swaps the
 * point for the separator of the default QLocale. DurationText splits a duration into one or two
 * units by its length and has Amount word each part with names from the message table, so its
 * result also depends on the current language.
 */
#include "core/text/numtext.h"

#include "core/text/messages.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kav {

QString DecimalSeparator() { return QLocale().decimalPoint(); }

QString FormatFixed(double v, int decimals) { return FormatFixed(v, 0, decimals); }

QString FormatFixed(double v, int width, int decimals) {
    // Infinities and NaN return at once and are not padded to width.
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : (v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF"));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    QString s = QString::fromLatin1(buf);
    const QString sep = DecimalSeparator();
    if (sep != u".") s.replace(u'.', sep);
    return s;
}

QString FormatInt(long long v, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*lld", width, v);
    return QString::fromLatin1(buf);
}

namespace {

// Unit index -1..3: seconds (one decimal), seconds, minutes, hours, days.
double UnitLength(int u) {
    switch (u) {
    case 1: return 60;
    case 2: return 3600;
    case 3: return 86400;
    default: return 1;
    }
}
QString PluralName(int u) {
    switch (u) {
    case 1: return Msg(MsgId::Minutes);
    case 2: return Msg(MsgId::Hours);
    case 3: return Msg(MsgId::Days);
    default: return Msg(MsgId::Seconds);
    }
}
QString SingularName(int u) {
    switch (u) {
    case 1: return Msg(MsgId::OneMinute);
    case 2: return Msg(MsgId::OneHour);
    case 3: return Msg(MsgId::OneDay);
    default: return Msg(MsgId::OneSecond);
    }
}

// An amount below 0.01 gives an empty text, which drops a zero second part and makes a zero
// duration empty. Within 0.01 of 1 the singular name stands without a number.
QString Amount(double x, int u) {
    if (std::fabs(x) < 0.01) return {};
    if (std::fabs(x - 1) < 0.01) return SingularName(u);
    if (u != -1) return FormatInt((long long)std::nearbyint(x)) + u' ' + PluralName(u);
    return FormatFixed(x, 1) + u' ' + PluralName(0);
}

}  // namespace

QString DurationText(double days) {
    const double s = days * 86400.0;
    int a = -1, b = -1;
    // The limits are exclusive: exactly 3600 s is still worded as 60 minutes.
    if (s > 86400) {
        a = 3;
        b = 2;
    } else if (s > 3600) {
        a = 2;
        b = 1;
    } else if (s > 300) {
        a = 1;
        b = 0;
    } else if (s > 60) {
        a = 1;
        b = -1;
    }
    if (a == -1) return Amount(s, -1);
    // Rounded to what the second unit shows before the split, so that 299.99 s carries into
    // "5 Minutes" instead of reading "4 Minutes 60.0 Seconds".
    const double step = b == -1 ? 0.1 : UnitLength(b);
    // For 90.5 s the step is 0.1, so there are 905 steps at 600 per minute: n is 1 and rest is
    // 30.5.
    const double steps = std::nearbyint(s / step);
    const double perMain = std::nearbyint(UnitLength(a) / step);
    const double n = std::trunc(steps / perMain);
    const double rest = (steps - n * perMain) * step;  // whole numbers: exact
    return (Amount(n, a) + u' ' + Amount(rest / UnitLength(b), b)).trimmed();
}

double FloatAsPrintedDouble(float v) {
    char text[32];
    // to_chars gives the shortest digits that identify the float and, like from_chars, ignores the
    // locale, so a decimal comma cannot upset the reading back.
    const auto written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    std::from_chars(text, written.ptr, d);
    return d;
}

}  // namespace kav

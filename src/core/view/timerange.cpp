/*
 * Converts between sample positions and typed date-time texts and moves the view to the chosen
 * times. The text overload of SelectTimeRange parses both fields and passes the times to the other
 * one, which looks up the nearest samples, widens a narrow choice and limits it to the recording.
 * The search bisects on an ascending time axis and compares every sample otherwise; both ways
 * prefer the earliest of equally near samples.
 */
#include "core/view/timerange.h"

#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kav {
namespace {

QString Pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QChar(u'0')); }

// Characters [pos, pos + len) as a decimal number of digits only.
std::optional<int> Field(const QString& s, int pos, int len) {
    // A text that ends before the field does counts as invalid, which also keeps at() within the
    // string.
    if (s.size() < pos + len) return std::nullopt;
    int v = 0;
    for (int i = pos; i < pos + len; ++i) {
        const QChar c = s.at(i);
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Narrowest window the dialog gives: half of it on each side of the end sample.
constexpr int kMinWindow = 100;

}  // namespace

QString FormatMaskDateTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return Pad(p.year, 4) + u'-' + Pad(p.month, 2) + u'-' + Pad(p.day, 2) + u' ' + Pad(p.hour, 2) + u':' + Pad(p.minute, 2) +
           u':' + Pad(p.second, 2);
}

bool TryParseMaskDateTime(const QString& text, TDateTime& out) {
    // Positions count from 0 here: in "2024-03-05 06:07:08" the month is at 5, the day at 8 and
    // the hour at 11.
    const auto year = Field(text, 0, 4), month = Field(text, 5, 2), day = Field(text, 8, 2);
    const auto hour = Field(text, 11, 2), minute = Field(text, 14, 2), second = Field(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return false;
    DateTimeParts p;
    p.year = *year;
    p.month = *month;
    p.day = *day;
    p.hour = *hour;
    p.minute = *minute;
    p.second = *second;
    p.msec = 0;
    return TryEncodeDateTime(p, out);
}

TDateTime ParseMaskDateTime(const QString& text) {
    TDateTime t = 0;
    if (!TryParseMaskDateTime(text, t)) throw KavError(Tr(TextId::InvalidDateAndTime).arg(text));
    return t;
}

int NearestSample(const DoubleVec& axis, TDateTime t, int fallback) {
    if (axis.empty()) return fallback;
    constexpr double kFar = 2147483647.0;
    // First sample at or after t; the nearest is it or the one before.
    const auto hi = std::lower_bound(axis.begin(), axis.end(), t);
    // axis.size() means that nothing has been found yet and leads to the fallback at the end.
    std::size_t best = axis.size();
    double bestD = kFar;
    if (hi != axis.begin()) {
        // Of equally near samples the earliest: step back over runs of equal times (and over
        // earlier times whose rounded distance comes out the same).
        auto first = std::lower_bound(axis.begin(), hi, *(hi - 1));
        const double d = std::fabs(*first - t);
        // Example: axis 1, 1, 3 and t = 2. The sample before hi is the second 1, the search steps
        // back to the first, and the result is index 0.
        while (first != axis.begin() && std::fabs(*(first - 1) - t) == d)
            first = std::lower_bound(axis.begin(), first, *(first - 1));
        if (d < bestD) {
            bestD = d;
            best = std::size_t(first - axis.begin());
        }
    }
    if (hi != axis.end()) {
        const double d = std::fabs(*hi - t);
        // Strictly less, so on a tie the earlier sample found above wins: in the example 3 is also
        // 1 away and is not taken.
        if (d < bestD) best = std::size_t(hi - axis.begin());
    }
    return best < axis.size() ? int(best) : fallback;
}

int NearestSampleScan(const DoubleVec& axis, TDateTime t, int fallback) {
    double best = 2147483647.0;
    int k = fallback;
    for (std::size_t i = 0; i < axis.size(); ++i) {
        const double d = std::fabs(axis[i] - t);
        // Strictly less keeps the first of equal distances, matching NearestSample.
        if (d < best) {
            best = d;
            k = int(i);
        }
    }
    return k;
}

bool CanSelectTimeRange(const TRecording& rec) { return rec.SampleCount() > 0; }

void TimeRangeOfView(const TRecording& rec, const TViewState& view, TDateTime& from, TDateTime& to) {
    from = to = 0;
    if (!CanSelectTimeRange(rec)) return;
    const int last = rec.LastIndex();
    // The view's ends may lie outside the recording, so they are limited before they index the
    // time axis.
    from = rec.TimeAxis[std::size_t(std::clamp(view.ViewFrom, 0, last))];
    to = rec.TimeAxis[std::size_t(std::clamp(view.ViewTo, 0, last))];
}

bool SelectTimeRange(const TRecording& rec, TViewState& view, TDateTime from, TDateTime to) {
    if (!CanSelectTimeRange(rec)) return false;
    const int last = rec.LastIndex();
    // Bisection needs time stamps that never decrease; otherwise every sample is looked at.
    auto nearest = [&](TDateTime t, int fallback) {
        return rec.TimeAxisAscending ? NearestSample(rec.TimeAxis, t, fallback)
                                     : NearestSampleScan(rec.TimeAxis, t, fallback);
    };
    // If no sample is near enough, the view's present end stands in for the typed one.
    int a = nearest(from, view.ViewFrom);
    int b = nearest(to, view.ViewTo);
    if (b < a) std::swap(a, b);
    // Example: a = 480, b = 500 are only 20 apart, so the window becomes 450..550, centred on the
    // later sample.
    if (b - a < kMinWindow) {
        a = b - kMinWindow / 2;
        b = b + kMinWindow / 2;
    }
    // Limiting comes after widening, so near an edge the window can be narrower than kMinWindow: b
    // = 20 gives -30..70 and then 0..70.
    a = std::max(a, 0);
    b = std::min(b, last);
    const bool changed = a != view.ViewFrom || b != view.ViewTo;
    view.ViewFrom = a;
    view.ViewTo = b;
    return changed;
}

bool SelectTimeRange(const TRecording& rec, TViewState& view, const QString& fromText, const QString& toText) {
    TDateTime from = 0, to = 0;
    // Each field has its own try block so that the error carries the name of the field that
    // failed.
    try {
        from = ParseMaskDateTime(fromText);
    } catch (const KavError& e) {
        throw e.withContext(Msg(MsgId::From));
    }
    try {
        to = ParseMaskDateTime(toText);
    } catch (const KavError& e) {
        throw e.withContext(Msg(MsgId::To));
    }
    return SelectTimeRange(rec, view, from, to);
}

}  // namespace kav

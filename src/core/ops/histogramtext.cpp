/*
 * Turns the bins already counted in the view's statistics into text, channel by channel, without
 * reading any samples. HistogramDataLines makes the lines, and HistogramDataText joins them with
 * the platform's line break.
 */
#include "core/ops/histogramtext.h"

#include "core/base/delimited.h"
#include "core/text/numtext.h"

namespace kav {

QStringList HistogramDataLines(const TRecording& rec, const TViewState& view, const TViewStats& stats) {
    QStringList lines;
    for (int c = 0; c < rec.ChannelCount() && c < kMaxChannels; ++c) {
        if (!view.Shown(c)) continue;
        const TKanal& k = *rec.Channel(c);
        // The text is pasted into spreadsheets: a name such as "=HYPERLINK(...)" stays text.
        lines.append(SpreadsheetText(k.DisplayName()));
        const TKanalstats* s = stats.StatsOf(c);
        if (!s || s->Histogram.empty()) continue;
        const auto& hist = s->Histogram;
        // Bins are equally wide: a minimum of 0 and a maximum of 10 in 5 bins give w = 2 and the
        // edges 0, 2, 4 and so on.
        const double w = (s->Maximum - s->Minimum) / double(hist.size());
        double lo = s->Minimum;
        double hi = lo + w;
        long long cum = 0;
        for (const std::int32_t count : hist) {
            cum += count;
            lines.append(FormatFixed(lo, 10, 2) + u' ' + FormatFixed(hi, 10, 2) + u' ' + FormatInt(count, 10) + u' ' +
                         FormatInt(cum, 10));
            // Taking over the upper edge makes neighbouring bins print the same number where they
            // meet.
            lo = hi;
            hi = lo + w;
        }
    }
    return lines;
}

QString HistogramDataText(const TRecording& rec, const TViewState& view, const TViewStats& stats) {
#ifdef Q_OS_WIN
    const QString lineBreak = QStringLiteral("\r\n");
#else
    const QString lineBreak = QStringLiteral("\n");
#endif
    QString text;
    for (const QString& line : HistogramDataLines(rec, view, stats)) text += line + lineBreak;
    return text;
}

}  // namespace kav

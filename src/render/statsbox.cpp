// The statistics box of a channel (figures, colour strip, histogram) and the status strip.
#include "render/graphpainter.h"

#include "core/model/datetime.h"
#include "core/model/units.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"

#include <QFont>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

using namespace paint;

// Stands in for the box when there is nothing to compute from: the channel does not exist or the
// recording has fewer than two samples.
void Cross(QPainter& p, const TRect& r) {
    Fill(p, r, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(r.Left, r.Top, r.Right, r.Bottom);
    p.drawLine(r.Right, r.Top, r.Left, r.Bottom);
}

// The level is shifted by one to index the table: -1 gives blue, 0 green and 3 magenta.
// EvaluationLevel must stay within -1 ... 3; a further level needs a further colour here.
QColor LevelColor(char code, double v) {
    static const QColor colours[] = {QColor(0, 0, 255), QColor(0, 255, 0), QColor(255, 255, 0), QColor(255, 0, 0),
                                     QColor(255, 0, 255)};
    return colours[EvaluationLevel(code, v) + 1];  // -1: no levels
}

// The histogram of the range from Minimum (left) to Maximum (right): marks for 0, the mean and
// mean +- one standard deviation, then the bars coloured by the evaluation levels.
void DrawHistogram(QPainter& p, const TRect& h, const TKanal& k, const TKanalstats& s, bool shown) {
    const double spread = s.Maximum - s.Minimum;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The marks divide by spread, so a nearly flat channel gets none. The bars below do not divide
    // by it and are drawn either way, also when shown is false.
    if (shown && spread >= 0.01) {
        struct Mark {
            double v;
            const char16_t* label;
            Qt::PenStyle style;
        };
        const Mark marks[] = {{0.0, u"0", Qt::SolidLine},
                              {s.Mean, u"\u2300", Qt::SolidLine},
                              {s.Mean - s.StdDev, u"\u03c3", Qt::DashLine},
                              {s.Mean + s.StdDev, u"\u03c3", Qt::DashLine}};
        for (const Mark& m : marks) {
            const int x = RoundPx((m.v - s.Minimum) / spread * (h.Right - h.Left) + h.Left);
            // A mark outside the range is left out, such as 0 when all values are positive, or the
            // mean less one deviation when that falls below the minimum. With a range of 10 ... 30
            // on pixels 100 ... 300, a mean of 15 lands on 150.
            if (x < h.Left || x > h.Right) continue;
            p.setPen(QPen(Qt::black, 1, m.style));
            p.drawLine(x, h.Top, x, h.Bottom);
            const QString label = QString::fromUtf16(m.label);
            p.setPen(QPen(Qt::black, 1));
            TextOut(p, x - TextWidth(p, label) / 2, h.Top, label);
        }
    }

    // The bars go over the marks. A histogram that does not fit the channel's figures draws
    // nothing; the rest of the box stays.
    const auto& hist = s.Histogram;
    const int bins = int(hist.size());
    const int columns = h.Right - h.Left + 1;
    if (bins < 2 || columns <= 0 || h.Bottom <= h.Top) return;
    // The check above ensures there is an element to find, and the floor of 1 avoids a division by
    // zero when every bin is empty.
    const std::int32_t peak = std::max<std::int32_t>(1, *std::max_element(hist.begin(), hist.end()));
    for (int x = h.Left; x <= h.Right; ++x) {
        const double frac = double(x - h.Left) / columns;
        // The clamp is needed at the right end: with 10 bins on 100 columns the last column gives
        // 9.9, which would round to bin 10, one past the end.
        const int bin = std::clamp(RoundPx(frac * bins), 0, bins - 1);
        // The colour follows the value at this pixel column, not the bin, so it can change within
        // one wide bin.
        const double v = frac * spread + s.Minimum;
        const std::int32_t count = hist[std::size_t(bin)];
        int height = RoundPx(double(count) * (h.Bottom - h.Top) / peak);
        // A rare value stays visible: 1 count against a peak of 1000 in a box 100 high would round
        // to no bar at all.
        if (count > 0 && height < 1) height = 1;
        if (height <= 0) continue;
        p.fillRect(QRect(x, h.Bottom - height + 1, 1, height), LevelColor(k.UnitCode, v));
    }
}

QString Figure(double v, const TKanal& k) { return FormatFixed(v, 2) + u' ' + k.UnitText; }

}  // namespace

// Shows the criterion set in the channel; the overload below takes any other.
std::vector<std::pair<QString, QString>> StatsBoxRows(const TKanal& k, const TKanalstats& s) {
    return StatsBoxRows(k, s, k.Criterion);
}

// Gives seven rows in fixed order, or eight when there is a mean peak. The criterion's row is
// present even when blank. StatsBoxLayout makes one line of each row and the histogram starts
// below the last, so an added row takes its height from the histogram.
std::vector<std::pair<QString, QString>> StatsBoxRows(const TKanal& k, const TKanalstats& s,
                                                      const TEdgeCriterion& criterion) {
    auto label = [](int row) { return Msg(row) + u':'; };
    std::vector<std::pair<QString, QString>> rows;
    rows.emplace_back(label(3), Figure(s.Minimum, k));
    rows.emplace_back(label(4), Figure(s.Maximum, k));
    rows.emplace_back(label(5), Figure(s.Mean, k));
    rows.emplace_back(label(6), Figure(s.StdDev, k));
    QString p95 = Figure(s.Percentile95, k);
    // The bin width is added as a tolerance once it exceeds a tenth of the figure: with a width of
    // 0.5, a percentile of 4.2 gets "(+-0.5)" and one of 5 or more does not.
    if (s.Percentile95 < 10 * s.BinWidth) p95 += QStringLiteral(" (+-") + FormatFixed(s.BinWidth, 1) + u')';
    rows.emplace_back(label(7), p95);
    rows.emplace_back(label(8), FormatFixed(s.EdgesPerHour, 1) + QStringLiteral(" /h"));
    const double t = criterion.Threshold;
    // The kind decides label and unit alike: the threshold is a bare number for fs_relAnst, a rate
    // per second for fs_steigung and a value in the channel's unit for the other two.
    switch (criterion.Kind) {
    case fs_absAnst: rows.emplace_back(label(9), Figure(t, k)); break;
    case fs_relAnst: rows.emplace_back(label(10), FormatFixed(t, 1)); break;
    case fs_steigung: rows.emplace_back(label(11), Figure(t, k) + QStringLiteral("/s")); break;
    case fs_schwelle: rows.emplace_back(label(12), Figure(t, k)); break;
    default: rows.emplace_back(QString(), QString()); break;  // a criterion this program does not know
    }
    if (s.MeanPeak > 0) rows.emplace_back(label(305), Figure(s.MeanPeak, k));
    return rows;
}

namespace {

// The widest row: label, gap and value side by side.
int WidestRow(const std::vector<std::pair<QString, QString>>& rows, const QFontMetrics& fm, int gap) {
    int need = 0;
    // A row without a value needs no gap either, so it counts with its label alone.
    for (const auto& [label, value] : rows)
        need = std::max(need, fm.horizontalAdvance(label) + (value.isEmpty() ? 0 : gap + fm.horizontalAdvance(value)));
    return need;
}

int Gap(const QFontMetrics& fm) { return std::max(6, fm.horizontalAdvance(QStringLiteral("  "))); }

// The font scaled by f (pixel or point size, whichever it is given in).
QFont Scaled(const QFont& font, double f) {
    QFont scaled = font;
    // A QFont reports -1 for the size it was not given in, which picks the branch. Rounding down
    // makes sure that a small pixel font really shrinks (13 * 0.95 gives 12), and the floor of 1
    // keeps the size valid.
    if (font.pixelSize() > 0) scaled.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * f))));
    else if (font.pointSizeF() > 0) scaled.setPointSizeF(font.pointSizeF() * f);
    return scaled;
}

}  // namespace

StatsBoxGeometry StatsBoxLayout(const TKanal& k, const TKanalstats& s, const TRect& r, const QFont& font,
                                const QPaintDevice* device) {
    return StatsBoxLayout(StatsBoxRows(k, s), r, font, device);
}

// Makes the rows fit the width in three stages, each used only when the one before is not enough:
// a narrower colour strip, a smaller font, then texts cut with an ellipsis. The result holds the
// font and places to draw with, so DrawStatsBox does no fitting of its own.
StatsBoxGeometry StatsBoxLayout(const std::vector<std::pair<QString, QString>>& rows, const TRect& r, const QFont& font,
                                const QPaintDevice* device) {
    const int right = r.Right - 4;
    // Text widths depend on the resolution of the device painted on, so its metrics are used when
    // it is given.
    auto metrics = [device](const QFont& f) { return device ? QFontMetrics(f, device) : QFontMetrics(f); };
    const QFontMetrics base = metrics(font);
    const int need = WidestRow(rows, base, Gap(base));
    StatsBoxGeometry g;
    // A narrower colour strip is the cheapest room: it only tells the channel's colour.
    g.column = std::clamp(right - need, r.Left + 12, r.Left + 30);
    // With r.Left 0 and right 200, a need of 150 leaves the strip at its full 30 and one of 180
    // narrows it to 20. A need of 195 stops at 12, which leaves a room of 188, and the font has to
    // shrink.
    const int room = std::max(0, right - g.column);
    g.font = font;
    if (need > room && need > 0) {
        // Then a slightly smaller font, in steps, until the widest row fits or four fifths are reached.
        for (double f = 0.95; f >= 0.8 - 1e-9; f -= 0.05) {
            // Each step scales the original font, so roundings do not add up. The small tolerance
            // in the loop's condition lets the step at 0.8 run despite floating point error; if
            // that does not fit either, its font is kept and the texts are cut.
            g.font = Scaled(font, f);
            const QFontMetrics fm = metrics(g.font);
            if (WidestRow(rows, fm, Gap(fm)) <= room) break;
        }
    }
    const QFontMetrics fm = metrics(g.font);
    const int gap = Gap(fm);
    // The row height comes from the unscaled font on purpose: DrawStatsBox places the histogram by
    // its own font's height times the number of lines, so a smaller font must not move the rows.
    const int lh = base.height();
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto& [label, value] = rows[std::size_t(i)];
        StatsBoxLine line;
        const int y = r.Top + i * lh;
        // The value is placed first and cut only when it alone exceeds the room; the label gets
        // what remains. With the column at 12, right at 200, a value 100 wide and a gap of 6, the
        // label has 82 pixels.
        line.value = fm.horizontalAdvance(value) > room ? fm.elidedText(value, Qt::ElideRight, room) : value;
        const int vw = fm.horizontalAdvance(line.value);
        line.valueRect = QRect(right - vw, y, vw, lh);
        const int labelRoom = std::max(0, right - vw - (vw > 0 ? gap : 0) - g.column);
        line.label = fm.horizontalAdvance(label) > labelRoom ? fm.elidedText(label, Qt::ElideRight, labelRoom) : label;
        line.labelRect = QRect(g.column, y, fm.horizontalAdvance(line.label), lh);
        g.lines.push_back(line);
    }
    return g;
}

namespace {

// The box of k for statistics s with the criterion shown in its rows.
void DrawStatsBox(QPainter& p, const TRect& r, const TKanal& k, const TKanalstats& s, const TEdgeCriterion& criterion,
                  bool shown) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    Fill(p, r, Qt::white);
    p.setPen(Qt::black);
    // Must be measured before the fitted font is set, since the layout spaces its rows by the
    // unscaled one.
    const int lh = TextHeight(p);
    const StatsBoxGeometry g = StatsBoxLayout(StatsBoxRows(k, s, criterion), r, p.font(), p.device());
    const int x = g.column;
    const QFont boxFont = p.font();
    p.setFont(g.font);
    for (const StatsBoxLine& line : g.lines) {
        TextOut(p, line.labelRect.left(), line.labelRect.top(), line.label);
        TextOut(p, line.valueRect.left(), line.valueRect.top(), line.value);
    }
    // The marks' labels in the histogram use the box's own font, not the one shrunk for the rows.
    p.setFont(boxFont);

    Fill(p, TRect{r.Left, r.Top, x - 4, r.Bottom - 4}, ToQColor(k.Color));
    const TRect h{x, r.Top + int(g.lines.size()) * lh + 4, r.Right - 4, r.Bottom - 4};
    Fill(p, TRect{h.Left - 1, h.Top - 1, h.Right + 1, h.Bottom + 1}, QColor(170, 255, 255));
    QFont normal = p.font();
    normal.setBold(false);
    p.setFont(normal);
    // An exception from the histogram ends here, so the rows already drawn stay and restore()
    // below still matches the save() above.
    try {
        DrawHistogram(p, h, k, s, shown);
    } catch (...) {
    }
    p.restore();
}

}  // namespace

void DrawStatsBox(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view, const TViewStats& stats,
                  int channel) {
    const TKanal* k = rec.Channel(channel);
    if (!k || rec.SampleCount() < 2) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        Cross(p, r);
        p.restore();
        return;
    }
    // Without statistics for this channel the box is still drawn, with the figures of a default
    // TKanalstats.
    const TKanalstats* s = stats.StatsOf(channel);
    DrawStatsBox(p, r, *k, s ? *s : TKanalstats(), k->Criterion, view.Shown(channel));
}

// Takes the criterion from the parameters kept in the statistics, not from the channel, whose own
// setting may differ.
void DrawStatsBox(QPainter& p, const TRect& r, const TKanal& k, const TKanalstats& s, bool shown) {
    DrawStatsBox(p, r, k, s, s.Params.Criterion(), shown);
}

// The time at the cursor comes first, then one text for each shown channel that has a sample
// there. The list is empty when the view has no extent or the cursor is off the time axis.
// PaintStatusBox finds the channel of each text by repeating these tests in the same order, so a
// change here must be made there too.
QStringList StatusBoxTexts(const TRecording& rec, const TViewState& view) {
    QStringList texts;
    const int i = view.CursorSample;
    if (!(view.ViewTo > view.ViewFrom && i >= 0 && i <= rec.LastIndex())) return texts;
    texts.append(DefaultDateTimeText(rec.TimeAxis[std::size_t(i)]));
    for (int c = 0; c < rec.ChannelCount() && c < kMaxChannels; ++c) {
        if (!view.ChannelShown[std::size_t(c)]) continue;
        const TKanal& k = *rec.Channel(c);
        // A channel can hold fewer samples than the time axis; it has no value to show here.
        if (i >= k.SampleCount()) continue;
        texts.append(k.DisplayName() + QStringLiteral(": ") + FormatValue(k.Values()[std::size_t(i)]) + k.UnitText);
    }
    return texts;
}

void PaintStatusBox(QPainter& p, const TRect& r, const TRecording& rec, const TViewState& view, const QColor& buttonFace,
                    const QColor& buttonText) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    Fill(p, r, buttonFace);
    Frame(p, r, buttonFace);
    p.setBrush(Qt::NoBrush);
    const QStringList texts = StatusBoxTexts(rec, view);
    if (!texts.isEmpty()) {
        const int y = r.Top + (r.Height() - TextHeight(p)) / 2;
        int x = r.Left + 8;
        p.setPen(buttonText);
        TextOut(p, x, y, texts.first());
        x += TextWidth(p, texts.first()) + 8;
        // Entry 0 is the time, so the channels' texts start at 1. t moves on only for channels
        // that pass the test below, which keeps text and colour paired.
        int t = 1;
        for (int c = 0; c < rec.ChannelCount() && c < kMaxChannels && t < texts.size(); ++c) {
            if (!view.ChannelShown[std::size_t(c)] || view.CursorSample >= rec.Channel(c)->SampleCount()) continue;
            const QString& text = texts[t++];
            // With x at 100 and a text 50 wide the chip spans 100 ... 154 and the next one starts
            // at 156.
            const TRect chip{x, r.Top, x + TextWidth(p, text) + 4, r.Bottom};
            const QColor color = ToQColor(rec.Channel(c)->Color);
            Fill(p, chip, color);
            Frame(p, chip, color);
            // The black copy, one pixel right and down, goes under the white one, so the text
            // stands out on light channel colours as well.
            p.setPen(Qt::black);
            TextOut(p, x + 3, y + 1, text);
            p.setPen(Qt::white);
            TextOut(p, x + 2, y, text);
            x = chip.Right + 2;
        }
    }
    p.restore();
}

}  // namespace kav

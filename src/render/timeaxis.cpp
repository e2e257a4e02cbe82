// The time grid under the curves and its labels along the lower edge of the plot.
#include "render/graphpainter.h"

#include "core/model/datetime.h"
#include "render/paintutil.h"

#include <QDate>
#include <QLocale>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace kav {
namespace {

struct GridLevel {
    std::int64_t step;  // tenths of a second
    int labelWidth;     // in widths of "0"
};

// Day, hour, quarter hour, minute, fifteen seconds, second. Each step divides the one above.
constexpr GridLevel kLevels[6] = {{864000, 8}, {36000, 2}, {9000, 5}, {600, 5}, {150, 8}, {10, 8}};

std::int64_t Tenths(double days) { return std::int64_t(std::nearbyint(days * 24 * 3600 * 10)); }

// The label of a tick t tenths of a second after midnight of day0; a day's carries its date
// (and the short name of the day) when the view shows a weekday twice: the name alone would
// not tell which.
QString TickLabel(int level, double day0, std::int64_t t, bool dated) {
    const std::int64_t dayTenths = 864000;
    const std::int64_t days = t / dayTenths;
    const std::int64_t inDay = t % dayTenths;
    const int h = int(inDay / 36000), n = int(inDay / 600 % 60), s = int(inDay / 10 % 60);
    switch (level) {
    case 0: {
        const QDate d = ToQDateTime(day0 + double(days)).date();
        const QLocale locale;
        if (!dated) return locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
        return locale.dayName(d.dayOfWeek(), QLocale::ShortFormat) + u' ' + locale.toString(d, QLocale::ShortFormat);
    }
    case 1: return QString::asprintf("%02d", h);
    case 2:
    case 3: return QString::asprintf("%02d:%02d", h, n);
    default: return QString::asprintf("%02d:%02d:%02d", h, n, s);
    }
}

// The labels that do not run into each other, coarser levels first (a day's name beats the hours
// beside it), then left to right, with two pixels between neighbours. Returned left to right.
std::vector<TimeTick> WithoutOverlaps(std::vector<TimeTick> ticks, const QFontMetrics& fm, int gap) {
    std::vector<std::size_t> order(ticks.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ticks[a].level < ticks[b].level; });
    std::vector<std::pair<int, int>> taken;
    std::vector<bool> keep(ticks.size(), false);
    for (std::size_t i : order) {
        const int w = fm.horizontalAdvance(ticks[i].label);
        const int left = ticks[i].x - w / 2, right = left + w;
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const std::pair<int, int>& r) {
            return left < r.second + gap && r.first < right + gap;
        });
        if (!free) continue;
        taken.emplace_back(left, right);
        keep[i] = true;
    }
    std::vector<TimeTick> out;
    for (std::size_t i = 0; i < ticks.size(); ++i)
        if (keep[i]) out.push_back(std::move(ticks[i]));
    return out;
}

}  // namespace

int TimeGridGrey(int level) { return int(std::nearbyint(level / 6.0 * 255)); }

std::vector<TimeTick> TimeAxisTicks(const TRect& q, int mode, TDateTime t0, TDateTime t1, const QFontMetrics& fm) {
    std::vector<TimeTick> ticks;
    const int width = q.Right - q.Left;
    if (width <= 0 || !(t1 > t0) || !std::isfinite(t1 - t0)) return ticks;
    const double s = (t1 - t0) * 86400 / width;  // seconds per pixel

    const std::int64_t scan = s > 300 ? 300 : s > 60 ? 60 : s > 30 ? 30 : s > 20 ? 20 : s > 10 ? 10 : 1;
    // Only levels whose ticks lie more than 16 pixels apart are drawn; they are the coarsest
    // ones, and every tick of them is a multiple of the finest drawn step.
    int finest = -1;
    for (int l = 0; l < 6; ++l)
        if (double(kLevels[l].step) / 10 / s > 16) finest = l;
    if (finest < 0) return ticks;

    const double day0 = std::floor(t0);
    const bool dated = std::floor(t1) - day0 >= 7;
    const std::int64_t first = Tenths(t0 - day0), last = Tenths(t1 - day0);
    // The scan visits the multiples of `scan` from (first div scan) * scan to (last div scan) *
    // scan; the drawn ticks among them are the multiples of both steps.
    const std::int64_t stride = std::lcm(scan, kLevels[finest].step);
    const std::int64_t lo = first / scan * scan, hi = last / scan * scan;
    const int zeroWidth = fm.horizontalAdvance(QStringLiteral("0"));
    for (std::int64_t t = (lo + stride - 1) / stride * stride; t <= hi; t += stride) {
        int level = 0;
        while (t % kLevels[level].step != 0) ++level;
        const double apart = double(kLevels[level].step) / 10 / s;
        TimeTick tick;
        tick.level = level;
        tick.x = paint::RoundPx(double(t - first) / s / 10);
        if (mode == TimeAxisLabels) {
            if (!(apart > double(kLevels[level].labelWidth) * zeroWidth)) continue;
            const QString text = TickLabel(level, day0, t, dated);
            const int w = fm.horizontalAdvance(text);
            if (level == 0 && !(apart > w + zeroWidth)) continue;  // a dated day needs more room
            // Whole within the plot: a label cut at either edge reads as another time.
            if (tick.x - w / 2 > 0 && tick.x - w / 2 + w < width) tick.label = text;
            else continue;
        }
        ticks.push_back(tick);
    }
    if (mode == TimeAxisLabels) ticks = WithoutOverlaps(std::move(ticks), fm, 2);
    return ticks;
}

void DrawTimeAxis(QPainter& p, const TRect& q, int mode, TDateTime t0, TDateTime t1, bool light) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    const QFontMetrics fm = p.fontMetrics();
    const int textTop = q.Bottom - fm.height();
    for (const TimeTick& t : TimeAxisTicks(q, mode, t0, t1, fm)) {
        const int x = q.Left + t.x;
        if (mode == TimeAxisLines) {
            // Light: the same steps of grey, lifted towards white.
            const int g = light ? 160 + TimeGridGrey(t.level) * 95 / 255 : TimeGridGrey(t.level);
            p.setPen(QPen(QColor(g, g, g), 1));
            p.drawLine(x, q.Top, x, q.Bottom - 1);
        } else {
            // In white one pixel up and left, then in black: the label stands out from a curve
            // without a box that would hide the curve's lowest values.
            const int left = x - fm.horizontalAdvance(t.label) / 2;
            p.setPen(Qt::white);
            paint::TextOut(p, left - 1, textTop - 1, t.label);
            p.setPen(Qt::black);
            paint::TextOut(p, left, textTop, t.label);
        }
    }
    p.restore();
}

}  // namespace kav

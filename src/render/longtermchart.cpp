/*
 * Draws a title, a percent grid, one stacked bar per night and a legend of the four level classes
 * into the given rectangle. The space is divided first, from the painter's font: title on top,
 * dates and legend at the bottom, percent labels at the left, and the plot gets what remains.
 * Without evaluation levels only the title and a notice appear; if the plot would be under 10
 * pixels either way, only the title does. The painter's state is saved on entry and restored on
 * each way out.
 */
#include "render/longtermchart.h"

#include "core/model/units.h"
#include "core/ops/longtermtable.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "render/graphpainter.h"

#include <QDate>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace kav {

void PaintShareChart(QPainter& p, const QRect& r, const ChannelWindowFigures& figures, const TKanal& ch) {
    p.save();
    // No clip of its own: the report replays the picture inside a clip of its place.
    p.fillRect(r, Qt::white);
    const QFontMetrics fm(p.font(), p.device());
    const int th = fm.height();
    const int margin = 6;
    const QLocale loc = LanguageLocale(CurrentLanguage());
    const QString name = NameWithUnit(ch.DisplayName(), ch.UnitText);
    p.setPen(Qt::black);
    const QString title = Tr(TextId::LongTermShareChartTitle).arg(name);
    p.drawText(QRect(r.left() + margin, r.top() + margin, r.width() - 2 * margin, th), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(title, Qt::ElideRight, r.width() - 2 * margin));
    if (!figures.All.HasLevels) {
        p.drawText(r.adjusted(margin, margin + th, -margin, -margin), Qt::AlignCenter, Tr(TextId::HeatMapNoLevels));
        p.restore();
        return;
    }
    // Plot: percent labels on the left, dates below, the legend at the bottom.
    const int left = r.left() + margin + fm.horizontalAdvance(QStringLiteral("100 %")) + 6;
    const int top = r.top() + margin + th + th / 2;
    // QRect::bottom() is the last row inside the rectangle, so the 1 turns it into the edge below;
    // right is worked out the same way.
    const int legendTop = r.bottom() + 1 - margin - th;
    const int bottom = legendTop - 6 - th - 4;
    const int right = r.right() + 1 - margin;
    if (bottom - top < 10 || right - left < 10) {
        p.restore();
        return;
    }
    for (int pc = 0; pc <= 100; pc += 25) {
        const int y = bottom - (bottom - top) * pc / 100;
        p.setPen(QColor(210, 210, 210));
        p.drawLine(left, y, right, y);
        p.setPen(Qt::black);
        p.drawText(QRect(r.left() + margin, y - th / 2, left - 6 - r.left() - margin, th), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %").arg(pc));
    }
    // With no nights the slot count is still 1, which keeps the division below defined; grid and
    // legend are then drawn without bars.
    const int n = std::max<int>(1, int(figures.Nights.size()));
    const double slot = double(right - left) / n;
    const int barWidth = std::max(2, int(slot * 0.7));
    // Date labels where they fit: every night, or every k-th.
    const auto label = [&](qint64 day) { return loc.toString(QDate(1899, 12, 30).addDays(day), QStringLiteral("ddd d.M.")); };
    int widest = 1;
    for (const LongTermFigures& f : figures.Nights) widest = std::max(widest, fm.horizontalAdvance(label(f.Date)) + 6);
    // Labels 60 pixels wide on slots of 25 give ceil(2.4) = 3: every third night is labelled.
    const int every = std::max(1, int(std::ceil(widest / std::max(1.0, slot))));
    for (int i = 0; i < int(figures.Nights.size()); ++i) {
        const LongTermFigures& f = figures.Nights[std::size_t(i)];
        const int x = left + int(std::lround(i * slot + (slot - barWidth) / 2));
        double from = 0;
        for (int k = 0; k < 4; ++k) {
            // Both edges come from the running sum, not from a rounded height, so stacked pieces
            // meet without gaps. In a plot 200 high, shares of 0.25 and 0.5 span 0 to 50 and 50 to
            // 150 above the base line. A sum over 1 is cut at the top.
            const double to = from + f.ShareByLevel[std::size_t(k)];
            const int y0 = bottom - int(std::lround((bottom - top) * std::min(1.0, to)));
            const int y1 = bottom - int(std::lround((bottom - top) * std::min(1.0, from)));
            if (y1 > y0) {
                p.fillRect(QRect(x, y0, barWidth, y1 - y0), EvaluationBandColor(k));
                p.setPen(QColor(150, 150, 150));
                p.drawRect(QRect(x, y0, barWidth - 1, y1 - y0 - 1));
            }
            from = to;
        }
        if (i % every == 0) {
            p.setPen(Qt::black);
            const QString text = label(f.Date) + (f.ClockChange ? QStringLiteral(" *") : QString());
            // The box is two label widths wide and centred on the slot, which leaves room for the
            // star that widest does not count.
            p.drawText(QRect(int(left + i * slot + slot / 2) - widest, bottom + 4, 2 * widest, th),
                       Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    p.setPen(Qt::black);
    p.drawLine(left, bottom, right, bottom);
    int x = left;
    for (int k = 0; k < 4; ++k) {
        const QString text = LevelClassText(ch.UnitCode, ch.UnitText, k, loc);
        const QRect box(x, legendTop, th, th);
        p.fillRect(box, EvaluationBandColor(k));
        p.setPen(QColor(150, 150, 150));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(QRect(x + th + 4, legendTop, fm.horizontalAdvance(text) + 2, th), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += th + 4 + fm.horizontalAdvance(text) + 14;
    }
    p.restore();
}

}  // namespace kav

/*
 * Paints one channel's hourly figures as a table of days by hours and maps a position back to its
 * cell. The layout is computed first, from a rectangle, the grid and font metrics, and the painter
 * takes its cell edges and legend line from it. A caller that wants the cell under a position must
 * build the layout from the same three inputs, or the answer belongs to another picture. Painting
 * goes from the white ground through title, hour labels and rows to the legend; the band colours
 * are those of the time graph.
 */
#include "render/heatmap.h"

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
namespace {

QString CellText(double v) { return LongTermValueText(v, LanguageLocale(CurrentLanguage())); }

}  // namespace

// Works inwards from the edges of r: the widest day label sets the left side, title and hour line
// the top, the legend line the bottom, and the cells share what remains. Rows is at least 1, so an
// empty grid does not divide by zero. Cells are at least one pixel each way, so in a very small r
// the grid can reach beyond it.
HeatMapLayout::HeatMapLayout(const QRect& r, const HeatMapGrid& grid, const QFontMetrics& fm) {
    const int th = fm.height();
    const int margin = 8;
    int labelWidth = 0;
    for (qint64 d : grid.Days) labelWidth = std::max(labelWidth, fm.horizontalAdvance(HeatMapDayText(d)));
    const int left = r.left() + margin + labelWidth + 8;
    const int top = r.top() + margin + th + 4 + th;  // under the title and the hour labels
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge below
    // it.
    LegendTop = r.bottom() + 1 - margin - th - 4;
    Rows = std::max<int>(1, int(grid.Days.size()));
    CellWidth = std::max(1.0, double(r.right() + 1 - margin - left) / 24.0);
    RowHeight = std::max(1.0, double(LegendTop - 8 - top) / Rows);
    Grid = QRect(left, top, int(std::lround(24 * CellWidth)), int(std::lround(Rows * RowHeight)));
}

// Rounds both edges from the unrounded cell size, so neighbours share an edge and no gap or drift
// builds up. With a CellWidth of 10.4 the first edges are 0, 10, 21 and 31, giving widths of 10,
// 11 and 10.
QRect HeatMapLayout::Cell(int row, int hour) const {
    const int x0 = Grid.left() + int(std::lround(hour * CellWidth)),
              x1 = Grid.left() + int(std::lround((hour + 1) * CellWidth));
    const int y0 = Grid.top() + int(std::lround(row * RowHeight)), y1 = Grid.top() + int(std::lround((row + 1) * RowHeight));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// In an empty grid the single blank row still answers as row 0, so check the row against the
// grid's days before using it as an index.
std::pair<int, int> HeatMapLayout::CellAt(QPoint pos) const {
    if (!Grid.contains(pos)) return {-1, -1};
    const int hour = std::clamp(int((pos.x() - Grid.left()) / CellWidth), 0, 23);
    const int row = std::clamp(int((pos.y() - Grid.top()) / RowHeight), 0, Rows - 1);
    return {row, hour};
}

QString HeatMapDayText(qint64 day) { return NightDateText(day, LanguageLocale(CurrentLanguage())); }

// The 16 pixels beside the sample date are the layout's left margin and its gap before the cells;
// the last 8 are the right margin.
QSize HeatMapDefaultSize(const HeatMapGrid& grid) {
    const QFontMetrics fm{QFont()};
    const int rows = std::max<int>(1, int(grid.Days.size()));
    const int cell = fm.horizontalAdvance(QStringLiteral("0000")) + 8;
    const int left = fm.horizontalAdvance(QStringLiteral("Mo. 00.00.0000")) + 16;
    return QSize(left + 24 * cell + 8, 4 * fm.height() + 24 + rows * (fm.height() * 3 / 2));
}

void PaintHeatMap(QPainter& p, const QRect& r, const HeatMapGrid& grid, const TKanal& ch, HeatMapValue value) {
    p.save();
    // No clip of its own: the report replays the picture inside a clip of its place.
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    // Measured for the painter's device, since the same font can have other pixel sizes on a
    // printer or picture.
    const QFontMetrics fm(p.font(), p.device());
    const int th = fm.height();
    const int margin = 8;
    const QString name = NameWithUnit(ch.DisplayName(), ch.UnitText);
    const QString title = value == HeatMapValue::Maximum ? Tr(TextId::HeatMapHourlyMaximum).arg(name)
                                                         : Tr(TextId::HeatMapHourlyMean).arg(name);
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRect(r.left() + margin, r.top() + margin, r.width() - 2 * margin, th), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(bold).elidedText(title, Qt::ElideRight, r.width() - 2 * margin));
    p.setFont(normal);

    const HeatMapLayout layout(r, grid, fm);
    const int top = layout.Grid.top();
    const int legendTop = layout.LegendTop;
    const double cw = layout.CellWidth;
    const auto cellRect = [&](int row, int hour) { return layout.Cell(row, hour); };

    // Hour labels over the columns, every one where they fit, else every second or third.
    const int hourStep = fm.horizontalAdvance(QStringLiteral("00")) + 4 <= cw
                             ? 1
                             : (2 * cw >= fm.horizontalAdvance(QStringLiteral("00")) + 4 ? 2 : 3);
    for (int h = 0; h < 24; h += hourStep) {
        const QRect c = cellRect(0, h);
        p.drawText(QRect(c.left(), top - th - 2, c.width(), th), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')));
    }

    const char code = ch.UnitCode;
    // A unit without a first limit has no bands, so its cells get one neutral colour and the
    // legend a single entry for it.
    const bool levels = EvaluationLimit(code, 0) > 0;
    // A value that does not fit in the normal font may fit in a smaller one.
    QFont smaller = normal;
    // pointSizeF() is -1 for a font set in pixels, so that case scales the pixel size instead: 12
    // becomes 9, and nothing goes below 6.
    if (smaller.pointSizeF() > 0) smaller.setPointSizeF(smaller.pointSizeF() * 0.8);
    else smaller.setPixelSize(std::max(6, smaller.pixelSize() * 4 / 5));
    const QFont& small = smaller;
    // Rows and Days run in parallel, and each row must hold 24 cells.
    for (int row = 0; row < int(grid.Rows.size()); ++row) {
        const QRect first = cellRect(row, 0);
        p.setPen(Qt::black);
        p.drawText(QRect(r.left() + margin, first.top(), layout.Grid.left() - r.left() - margin, first.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, HeatMapDayText(grid.Days[std::size_t(row)]));
        for (int h = 0; h < 24; ++h) {
            const HeatMapCell& cell = grid.Rows[std::size_t(row)][std::size_t(h)];
            const QRect c = cellRect(row, h);
            // An hour without samples is not filled and keeps the white ground, which the legend's
            // last chip explains.
            if (cell.Count > 0) {
                const double v = cell.Value(value);
                p.fillRect(c, levels ? EvaluationBandColor(EvaluationLevel(code, v)) : QColor(230, 236, 245));
                const QString text = CellText(v);
                // The first font that fits wins; if neither does, the cell shows its colour alone.
                // The normal font is set again because the next day label relies on it.
                for (const QFont* f : {&normal, &small}) {
                    const QFontMetrics m(*f, p.device());
                    if (m.horizontalAdvance(text) + 2 <= c.width() && m.height() <= c.height()) {
                        p.setFont(*f);
                        p.setPen(Qt::black);
                        p.drawText(c, Qt::AlignCenter, text);
                        p.setFont(normal);
                        break;
                    }
                }
            }
            p.setPen(QColor(200, 200, 200));
            // A one pixel outline reaches one pixel past the rectangle's width and height, so it
            // is shrunk to stay inside the cell.
            p.drawRect(c.adjusted(0, 0, -1, -1));
        }
    }

    // The legend: the four bands with their bounds, and the blank of an hour without samples.
    p.setPen(Qt::black);
    int x = layout.Grid.left();
    // Each call moves x on by the box, the text and the gaps, so the order of calls is the order
    // in the legend. With a line height of 16 and a text 50 wide, the next chip starts 86 pixels
    // further right.
    const auto chip = [&](const QColor& fill, const QString& text) {
        const QRect box(x, legendTop, th, th);
        p.fillRect(box, fill);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(QRect(x + th + 4, legendTop, fm.horizontalAdvance(text) + 2, th), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += th + 4 + fm.horizontalAdvance(text) + 16;
    };
    if (levels) {
        for (int k = 0; k < 4; ++k)
            chip(EvaluationBandColor(k), LevelClassText(code, ch.UnitText, k, LanguageLocale(CurrentLanguage())));
    } else {
        chip(QColor(230, 236, 245), Tr(TextId::HeatMapNoLevels));
    }
    chip(Qt::white, Tr(TextId::HeatMapNoSamples));
    p.restore();
}

}  // namespace kav

#pragma once
// The week picture: a grid of days (rows, labelled with their dates) by hours of the day, each
// cell in the colour of the evaluation band of its hour's maximum or mean, with the value
// written where it fits; hours without samples stay blank.

#include "core/model/kanal.h"
#include "core/view/heatmapgrid.h"

#include <QPainter>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>

#include <utility>

namespace kav {

// Where the picture puts its cells in r for text of these metrics.
struct HeatMapLayout {
    HeatMapLayout(const QRect& r, const HeatMapGrid& grid, const QFontMetrics& fm);
    QRect Grid;  // all the cells
    double CellWidth = 1, RowHeight = 1;
    int Rows = 1;
    int LegendTop = 0;
    QRect Cell(int row, int hour) const;
    // The row and hour of the cell at pos; -1, -1 outside the cells.
    std::pair<int, int> CellAt(QPoint pos) const;
};

// Draws the picture of grid, the figures of channel ch, into r with the painter's font; dates
// and numbers in the current language's locale.
void PaintHeatMap(QPainter& p, const QRect& r, const HeatMapGrid& grid, const TKanal& ch, HeatMapValue value);

// The date label of a row ("Mo 21.10.24").
QString HeatMapDayText(qint64 day);

// A size that shows every cell's value for grid in the default font: 24 columns wide enough for
// a value, rows of a text line and a half.
QSize HeatMapDefaultSize(const HeatMapGrid& grid);

}  // namespace kav

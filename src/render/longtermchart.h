#pragma once
// The long-term figures' bar chart: per night a bar of the shares of the time in the four
// classes of the evaluation levels, stacked from the lowest, in the bands' colours.

#include "core/model/kanal.h"
#include "core/view/dailywindow.h"

#include <QPainter>
#include <QRect>

namespace kav {

// Draws the chart of `figures` (the nights of channel ch) into r with the painter's font.
void PaintShareChart(QPainter& p, const QRect& r, const ChannelWindowFigures& figures, const TKanal& ch);

}  // namespace kav

#pragma once
// The charts of a multi-point measurement: a plan of the measuring points coloured by the
// values between them, the value at each point and a colour legend. Each data set keeps its
// rendered chart and later draws only copy it.

#include "core/base/kavtypes.h"
#include "core/multipoint/mpdataset.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

#include <vector>

namespace kav {

// The colour of a value on the data set's scale (only the magnitude counts): eight thresholds
// from the three limits, blended logarithmically between them. A NaN has no place on the
// scale and gets light grey. A quantity without levels gets grey shades by value.
TColorRGB LevelColor(double v, const TMPDataSet& ds);

// False for a quantity without evaluation levels (limits of 0): its chart is drawn in shades of
// grey from 0 to its largest value, and its legend says that there are no levels.
bool MPHasLevels(const TMPDataSet& ds);

// The chart's title: the data set's name, and in a relative mode what the values are relative to.
QString MPChartTitle(const TMPDataSet& ds);

// The boxes of the texts DrawChart writes into a chart of `size`: the values at the points (in
// point order), then the legend's labels; their texts go to `texts` when given.
std::vector<QRect> MPChartTextBoxes(const TMPDataSet& ds, const QSize& size, std::vector<QString>* texts = nullptr);

// Draws the data set's chart with its top-left corner at r's and r's size. Renders into the
// data set's chart cache first when there is none or its size differs; returns true then.
bool DrawChart(TMPDataSet& ds, QPainter& p, const QRect& r);

// The clipboard pictures of the multi-point window.
constexpr int kMPCopySize = 500;
constexpr int kMPCopyFontPixels = 20;
constexpr TColorRGB kMPCopyBackground = RGB(224, 224, 224);

// "Copy single chart": 500 x 500 on light grey, the name at the top, the chart below it; painted
// into (0, 0) of any paint device, or as a bitmap.
QSize MPSingleChartSize();
void PaintMPSingleChart(QPainter& p, TMPDataSet& ds);
QImage RenderMPSingleChart(TMPDataSet& ds);

// "Copy all": round(√c) columns of 500 x 500 charts, each below its name, on light grey.
// Its size is empty, the painter draws nothing and returns false, and the bitmap is null for no
// data sets or when the picture would be too large to make.
QSize MPCopyAllSize(int count);
bool PaintMPCopyAll(QPainter& p, const std::vector<TMPDataSet*>& dataSets);
QImage RenderMPCopyAll(const std::vector<TMPDataSet*>& dataSets);
QImage RenderMPCopyAll(const TMPDataSetList& dataSets);
std::vector<TMPDataSet*> MPDataSetPointers(const TMPDataSetList& dataSets);

}  // namespace kav

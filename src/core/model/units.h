#pragma once
// Unit codes: one character naming unit and quantity of a channel.

#include <QString>

namespace kav {

QString UnitTextOf(char code);
char UnitCodeOf(const QString& text);
// A channel's name with its unit as tables, titles and legends write it: "X [nT]"; the name alone
// without a unit.
QString NameWithUnit(const QString& name, const QString& unitText);
// The three evaluation levels of a quantity (level 0..2); 0 for codes without levels and
// for any other level.
double EvaluationLimit(char code, int level);
// The class of a value of a quantity: 0 below level 0, 1 from level 0 to below level 1, 2 from
// level 1 to below level 2, 3 at or above level 2; -1 for quantities without levels and for NaN.
// Signs do not count. A value on a level belongs to the class above it ("20 … < 100 nT"). Every output that
// classes a value (statistics box, report, summary, long-term figures, heat map, comparison,
// workbook) takes its class from here.
int EvaluationLevel(char code, double v);
// The display form of a measured value: 3 decimals below 1, 2 below 10, 1 below 100, none above.
QString FormatValue(double v);

}  // namespace kav

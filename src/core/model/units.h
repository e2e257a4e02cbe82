#pragma once
// Unit codes: one character naming unit and quantity of a channel.

#include <QString>

namespace kav {

QString UnitTextOf(char code);
char UnitCodeOf(const QString& text);
// The three evaluation levels of a quantity (level 0..2); 0 for codes without levels and
// for any other level.
double EvaluationLimit(char code, int level);
// The evaluation level of a value of a quantity: 0 below the first limit, 1 and 2 between the
// limits, 3 at or above the third; -1 for quantities without levels. Signs do not count.
int EvaluationLevel(char code, double v);
// The band of a magnitude for a quantity's three levels: 0 below level 0, 1 up to level 1,
// 2 up to level 2, 3 above; -1 when the quantity has no levels. The class a summary, the
// long-term figures and the heat map give a value.
int EvaluationBand(char unitCode, double value);
// The display form of a measured value: 3 decimals below 1, 2 below 10, 1 below 100, none above.
QString FormatValue(double v);

}  // namespace kav

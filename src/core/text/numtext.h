#pragma once
// Number and duration texts in the system's number format.

#include <QString>

namespace kav {

// The decimal separator of the current number format (the default QLocale).
QString DecimalSeparator();

// Fixed-point text with the given decimals ("%0:0.2f"); the decimal separator of the number format.
QString FormatFixed(double v, int decimals);
// Right-aligned in at least `width` characters ("%0:5.1f").
QString FormatFixed(double v, int width, int decimals);
// Integer right-aligned in at least `width` characters ("%0:10.0d").
QString FormatInt(long long v, int width = 0);

// The double a float's shortest text reads back as: 22.92 and not 22.9200000762939 (the float's
// exact binary value), as the log wrote it and the command line prints it.
double FloatAsPrintedDouble(float v);

// The text of a duration given in days ("3 Hours one minute", "12.5 Seconds").
QString DurationText(double days);

}  // namespace kav

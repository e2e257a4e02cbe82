/*
 * Translates one-character unit codes to display text and back, and grades values against three
 * limits per code. The limits hang on the code, not the text, so 'E' and 'e' both read V/m yet
 * grade differently.
 */
#include "core/model/units.h"

#include "core/text/numtext.h"

#include <cmath>

namespace kav {

QString UnitTextOf(char code) {
    switch (code) {
    case 'B': return QStringLiteral("nT");
    case 'b': return QStringLiteral("mG");
    case 'm': return QStringLiteral("µT");
    case 'E':
    case 'e': return QStringLiteral("V/m");
    case 'D': return QStringLiteral("mV/m");
    case 'U': return QStringLiteral("mV");
    case 'u': return QStringLiteral("V");
    case 'f': return QStringLiteral("Hz");
    case 'P': return QStringLiteral("uW/m^2");
    default: return {};
    }
}

QString NameWithUnit(const QString& name, const QString& unitText) {
    return unitText.isEmpty() ? name : name + QStringLiteral(" [") + unitText + u']';
}

// The match is exact and case-sensitive. V/m always yields 'E', so 'e' does not survive a round
// trip through its text.
char UnitCodeOf(const QString& text) {
    static const struct {
        const char16_t* text;
        char code;
    } table[] = {{u"mV", 'U'},     {u"V/m", 'E'},  {u"mG", 'b'}, {u"nT", 'B'}, {u"Hz", 'f'},
                 {u"uW/m^2", 'P'}, {u"mV/m", 'D'}, {u"V", 'u'},  {u"µT", 'm'}};
    for (const auto& e : table)
        if (text == QStringView(e.text)) return e.code;
    return '_';
}

// 0 means no limit; EvaluationLevel relies on that to detect codes without a row, such as 'D' and
// 'f'.
double EvaluationLimit(char code, int level) {
    if (level < 0 || level > 2) return 0;
    static const struct {
        char code;
        double levels[3];
    } table[] = {{'B', {20, 100, 500}},  {'b', {0.2, 1, 5}},      {'E', {0.3, 1.5, 10}},  {'e', {1, 5, 50}},
                 {'U', {10, 100, 1000}}, {'u', {100, 500, 2000}}, {'P', {0.1, 10, 1000}}, {'m', {1, 2, 10}}};
    for (const auto& e : table)
        if (e.code == code) return e.levels[level];
    return 0;
}

// Counts the limits that |v| has reached: for 'B', -50 gives 1 (20 <= 50 < 100), exactly 20 also
// gives 1, and 500 gives 3.
int EvaluationLevel(char code, double v) {
    const double a = std::fabs(v);
    if (!(EvaluationLimit(code, 0) > 0) || std::isnan(a)) return -1;  // no levels, or not a measurement
    for (int level = 0; level < 3; ++level)
        if (a < EvaluationLimit(code, level)) return level;
    return 3;
}

QString FormatValue(double v) {
    const double a = std::fabs(v);
    // Fewer decimals as |v| grows: 12.3 gets one. NaN fails each comparison and gets none.
    const int decimals = a < 1 ? 3 : a < 10 ? 2 : a < 100 ? 1 : 0;
    return FormatFixed(v, decimals);
}

}  // namespace kav

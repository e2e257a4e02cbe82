/*
 * Pins the unit tables that other code relies on: code to text and back, the three evaluation
 * limits of a unit, and the number of decimals a value is shown with.
 */
#include "core/model/units.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kav;

TEST(Units, CodeAndTextTables) {
    const struct {
        char code;
        const char16_t* text;
    } table[] = {{'B', u"nT"}, {'b', u"mG"}, {'m', u"µT"}, {'E', u"V/m"},    {'e', u"V/m"}, {'D', u"mV/m"},
                 {'U', u"mV"}, {'u', u"V"},  {'f', u"Hz"}, {'P', u"uW/m^2"}, {'_', u""},    {'x', u""}};
    for (const auto& row : table) EXPECT_EQ(UnitTextOf(row.code), QString::fromUtf16(row.text)) << row.code;

    // The way back is not a full inverse: 'E' and 'e' share the text V/m, which returns 'E'.
    // Matching is case-sensitive, and an unknown text gives '_'.
    const struct {
        const char16_t* text;
        char code;
    } back[] = {{u"nT", 'B'}, {u"mG", 'b'},     {u"µT", 'm'},     {u"V/m", 'E'}, {u"mV/m", 'D'}, {u"mV", 'U'}, {u"V", 'u'},
                {u"Hz", 'f'}, {u"uW/m^2", 'P'}, {u"mW/m^2", '_'}, {u"v/m", '_'}, {u"", '_'},     {u"NT", '_'}};
    for (const auto& row : back)
        EXPECT_EQ(UnitCodeOf(QString::fromUtf16(row.text)), row.code) << QString::fromUtf16(row.text).toStdString();
}

TEST(Units, EvaluationLimits) {
    // Valid indices are 0 to 2; others give 0, as do units without limits.
    EXPECT_EQ(EvaluationLimit('B', 0), 20);
    EXPECT_EQ(EvaluationLimit('B', 2), 500);
    EXPECT_EQ(EvaluationLimit('B', 3), 0);
    EXPECT_EQ(EvaluationLimit('B', -1), 0);
    EXPECT_EQ(EvaluationLimit('b', 1), 1);
    EXPECT_EQ(EvaluationLimit('E', 1), 1.5);
    EXPECT_EQ(EvaluationLimit('e', 2), 50);
    EXPECT_EQ(EvaluationLimit('U', 0), 10);
    EXPECT_EQ(EvaluationLimit('u', 2), 2000);
    EXPECT_EQ(EvaluationLimit('P', 0), 0.1);
    EXPECT_EQ(EvaluationLimit('m', 1), 2);
    EXPECT_EQ(EvaluationLimit('f', 0), 0);
    EXPECT_EQ(EvaluationLimit('D', 0), 0);
    EXPECT_EQ(EvaluationLimit('_', 1), 0);
}

TEST(Units, FormatValueDecimalsByMagnitude) {
    // Decimals follow the magnitude before rounding: 0.9999 is below 1, gets three, and so prints
    // as 1.000.
    const struct {
        double v;
        const char* text;
    } table[] = {{0.5, "0.500"},    {-0.5, "-0.500"}, {0.9999, "1.000"}, {9.999, "10.00"}, {1.5, "1.50"},
                 {-12.34, "-12.3"}, {99.96, "100.0"}, {150.4, "150"},    {1234.5, "1234"}, {0, "0.000"}};
    for (const auto& row : table) EXPECT_EQ(FormatValue(row.v), QLatin1String(row.text)) << row.v;

    // The default locale holds for the whole process, so it is set back below; otherwise later
    // tests would print decimal commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatValue(0.5), QStringLiteral("0,500"));
    EXPECT_EQ(FormatValue(12.34), QStringLiteral("12,3"));
    QLocale::setDefault(QLocale::c());
}

/*
 * Checks the number and duration texts against literal strings, covering rounding, padding,
 * language and decimal separator. Language and default locale are global state, so each test sets
 * what it needs and resets it at its end.
 */
#include "core/text/messages.h"
#include "core/text/numtext.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kav;

TEST(NumText, DurationText) {
    const int saved = CurrentLanguage();
    SetCurrentLanguage(LangEnglish);
    // At most two units are shown, and the smaller one is rounded before splitting: 7180 s is
    // 119.67 minutes, rounds to 120 and reads "2 Hours". Seconds have a decimal below five minutes
    // and are whole from there on, so 300.4 gives "5 Minutes".
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3 * 3600 + 60, "3 Hours one minute"},
        {2 * 3600, "2 Hours"},
        {90 * 60, "one hour 30 Minutes"},
        {45.26, "45.3 Seconds"},
        {2.5 * 86400, "2 Days 12 Hours"},
        {10, "10.0 Seconds"},
        {1, "one second"},
        {0.004, ""},
        {125, "2 Minutes 5.0 Seconds"},
        {120, "2 Minutes"},
        {3600, "60 Minutes"},
        {301, "5 Minutes one second"},
        // Rounded to the shown unit before the split: no "60.0 Seconds" or "24 Hours" as a rest.
        {59.95, "60.0 Seconds"},
        {59.99, "60.0 Seconds"},
        {60.01, "one minute"},
        {60.06, "one minute 0.1 Seconds"},
        {119.96, "2 Minutes"},
        {299.99, "5 Minutes"},
        {300.4, "5 Minutes"},
        {3599.6, "60 Minutes"},
        {3599.99, "60 Minutes"},
        {3600 + 59 * 60 + 40, "2 Hours"},
        {86399.9, "24 Hours"},
        {3 * 86400 + 23.6 * 3600, "4 Days"},
        {86400 + 3600 + 1, "one day one hour"},
    };
    // EXPECT rather than ASSERT lets the test run on after a mismatch and reach the line that
    // restores the language.
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds / 86400.0), QLatin1String(c.text)) << c.seconds;
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(DurationText(90 * 60 / 86400.0), QStringLiteral("eine Stunde 30 Minuten"));
    SetCurrentLanguage(saved);
}

TEST(NumText, FixedFormatsFollowTheDecimalSeparator) {
    EXPECT_EQ(FormatFixed(1.25, 5, 1), QStringLiteral("  1.2"));  // halves of binary fractions to even
    // With two arguments the second is the number of decimals; with three, the width comes first.
    EXPECT_EQ(FormatFixed(-3.14159, 2), QStringLiteral("-3.14"));
    EXPECT_EQ(FormatInt(42, 10), QStringLiteral("        42"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatFixed(12.5, 10, 2), QStringLiteral("     12,50"));
    QLocale::setDefault(QLocale::c());
}

/*
 * Checks the log line parser: first the readers of single fields (measured values, integers, text,
 * timestamps), then whole lines as LineParser classifies them. The last test generates 60000 lines
 * and runs them through both Parse and ParseGeneral, which must give the same kind, error, time,
 * flags, text and values. The tests share no parser or other changing state, so they run in any
 * order. Random inputs come from fixed seeds.
 */
#include "core/io/logparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace kav::logparse;

namespace {

// Compares the bytes, not the numbers, so 0 and -0 count as different. With == a lost sign of zero
// would go unnoticed.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Malformed numbers give 0 instead of an error: a second decimal sign, a minus that is not in
// front, or no digit at all. Other characters are passed over, which is why "1e5" reads as 15 and
// not as 100000. A number too large for a float also gives 0.
TEST(LogParse, ValueFields) {
    const struct {
        const char* field;
        float value;
    } cases[] = {
        {"1,5", 1.5f},
        {"<0,2", 0.2f},
        {"-3,25", -3.25f},
        {"12.5nT", 12.5f},
        {"5.", 5.0f},
        {".5", 0.5f},
        {"-.5", -0.5f},
        {"1.2.3", 0.0f},
        {"-", 0.0f},
        {"", 0.0f},
        {"5-", 0.0f},
        {"--5", 0.0f},
        {"+7", 7.0f},
        {"1e5", 15.0f},
        {"µ5", 5.0f},
        {"0,0001", 0.0001f},
        {"1000,5 V/m", 1000.5f},
        // More than 19 significant digits and beyond the float range.
        {"123456789012345678901234", 1.2345679e23f},
        {"1"
         "000000000000000000000000000000000000000",
         0.0f},
    };
    // The comparison is bitwise, so the rows that expect 0.0f demand a positive zero, also for "-"
    // and "--5".
    for (const auto& c : cases)
        EXPECT_TRUE(SameFloat(ParseValue(c.field), c.value)) << c.field << " -> " << ParseValue(c.field);
    // A minus in front of a zero must survive. Comparing with 0.0f by == could not show this,
    // hence the look at the sign bit.
    EXPECT_TRUE(std::signbit(ParseValue("-0")));
}

TEST(LogParse, DecimalToFloatMatchesDoubleRounding) {
    // The reader multiplies by 10^-k for short numbers; the result must be float(m / 10^k).
    std::mt19937_64 rng(1);
    // k is the number of digits behind the comma. With m = 5 and k = 3 the text becomes "0,005":
    // the quotient 0, then the remainder padded with zeros to k places.
    for (int k = 0; k <= 8; ++k) {
        for (int i = 0; i < 200000; ++i) {
            // The first 100000 rounds take every m from 0 to 99999, the rest random ones below
            // 2^24, so short numbers are covered completely and longer ones by sample.
            const std::uint64_t m = i < 100000 ? std::uint64_t(i) : rng() % (1u << 24);
            static const std::uint64_t pow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
            char text[48];
            // Without decimals there must be no comma, so k = 0 needs its own format.
            if (k == 0) std::snprintf(text, sizeof text, "%llu", (unsigned long long)m);
            else
                std::snprintf(text, sizeof text, "%llu,%0*llu", (unsigned long long)(m / pow10[k]), k,
                              (unsigned long long)(m % pow10[k]));
            static const double p10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
            // m and the powers up to 1e8 are exact in a double, so the expected value is rounded
            // just twice: by the division and by the narrowing to float.
            const float expected = float(double(m) / p10[k]);
            // ASSERT ends the test at the first mismatch; a systematic error could otherwise print
            // up to 1.8 million messages.
            ASSERT_TRUE(SameFloat(ParseValue(text), expected)) << text;
        }
    }
}

TEST(LogParse, Integers) {
    int v = 0;
    EXPECT_TRUE(ParseInt("42", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(ParseInt("-7", v));
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(ParseInt("+3", v));
    // The whole text must be a number: a blank in front or a letter behind it is refused.
    // 2147483648 is one more than an int holds and must be refused, not wrapped.
    for (const char* bad : {"", "-", "1x", " 1", "2147483648", "99999999999"}) EXPECT_FALSE(ParseInt(bad, v)) << bad;
    // The smallest int has no positive counterpart, so a reader that range-checks the digits as a
    // positive int before applying the sign would refuse it.
    EXPECT_TRUE(ParseInt("-2147483648", v));
}

TEST(LogParse, DecodeTextFallsBackToLatin1) {
    // C3 B6 is the UTF-8 form of ö. In the next case a lone F6 is no valid UTF-8, and both
    // spellings must give the same string.
    EXPECT_EQ(DecodeText("K\xC3\xB6rper"), QStringLiteral("Körper"));
    EXPECT_EQ(DecodeText("K\xF6rper"), QStringLiteral("Körper"));  // not UTF-8: read as Latin-1
}

TEST(LogParse, TimestampsAndTheirErrors) {
    LineParser p(1);
    double t = 0;
    QString error;
    ASSERT_TRUE(p.ParseTimestamp("05.03.2012", "14:22:51,3", t, error));
    // The time is a day number plus the fraction of the day: 14:22:51,3 is 51771.3 seconds, and
    // divided by 86400 about 0.5992. The tolerance of 1e-9 days is under a tenth of a millisecond.
    EXPECT_NEAR(t, 40973 + (14 * 3600 + 22 * 60 + 51.3) / 86400.0, 1e-9);
    // Fields are cut out by position, which the messages reveal: the day of "5.3.2012" is its
    // first two characters, "5.". A time without tenths leaves an empty field to complain about.
    const struct {
        const char* date;
        const char* time;
        const char* error;
    } bad[] = {
        {"5.3.2012", "14:22:51,3", "\"5.\" is an invalid integer"},
        {"05.03.2012", "14:22:51", "\"\" is an invalid integer"},  // no tenths digit
        {"31.02.2012", "14:22:51,3", "\"31.02.2012\" is not a valid date"},
        {"05.13.2012", "xx:22:51,3", "\"xx\" is an invalid integer"},  // numbers are read before the date is checked
        {"05.03.2012", "25:00:00,0", "\"25:00:00,0\" is not a valid time"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(p.ParseTimestamp(b.date, b.time, t, error)) << b.date << ' ' << b.time;
        // The wording is compared exactly, so changing a message in the parser means changing it
        // here too.
        EXPECT_EQ(error, QString::fromUtf8(b.error));
    }
    // Separators are not looked at, only the character positions.
    ASSERT_TRUE(p.ParseTimestamp("05-03-2012", "14-22-51.3", t, error));
    EXPECT_NEAR(t, 40973 + (14 * 3600 + 22 * 60 + 51.3) / 86400.0, 1e-9);
}

TEST(LogParse, LineKinds) {
    LineParser p(2);
    // Parse writes the values here, so the array needs a place for each channel the parser was
    // made for.
    float v[2];
    const struct {
        const char* line;
        LineKind kind;
    } cases[] = {
        {"#T Messung", LineKind::Directive},
        {"# ", LineKind::Directive},
        {"#", LineKind::Skip},
        {"", LineKind::Skip},
        {"12345", LineKind::Skip},
        {"x,y", LineKind::Stop},
        {" 05.03.2012 14:22:51,3;1;2", LineKind::Stop},  // data lines begin with a digit
        {"05.03.2012 14:22:51,3;1", LineKind::Stop},     // too few fields
        {"05.03.2012 14:22:51,3;1;2", LineKind::Data},
        {"5.3.2012 14:22:51,3;1;2", LineKind::Error},
    };
    // A line without a comma is skipped, while one with a comma but no digit in front ends the
    // reading. Error is left for lines that look like data, with enough fields, but whose
    // timestamp can't be read.
    for (const auto& c : cases) EXPECT_EQ(int(p.Parse(c.line, v).kind), int(c.kind)) << c.line;

    // A lone E behind the values sets the event mark and does not count as trailing text.
    LineResult r = p.Parse("05.03.2012 14:22:51,3;1,5;<0,2;E", v);
    EXPECT_TRUE(r.mark);
    EXPECT_FALSE(r.trailing);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], 0.2f);
    r = p.Parse("05.03.2012 14:22:51,3;1,5;<0,2;Hallo;Welt", v);
    EXPECT_TRUE(r.trailing);
    // The second argument is the number of value fields to pass over. The fields behind them are
    // joined with a blank.
    EXPECT_EQ(TrailingText("05.03.2012 14:22:51,3;1,5;<0,2;Hallo;Welt", 2), "Hallo Welt");
    // Quotes and the blanks at both ends go, but the two blanks inside stay.
    EXPECT_EQ(TrailingText("05.03.2012 14:22:51,3;1;2;\"  x  y \"", 2), "x  y");
    EXPECT_FALSE(p.Parse("05.03.2012 14:22:51,3;1;2;#A1.WAV", v).trailing);
}

// The line parsers must agree: random lines built from the pieces a log may hold are parsed
// by Parse (device shape, unquoted lines, general) and by the general parser alone.
TEST(LogParse, FastParsersGiveWhatTheGeneralOneGives) {
    // Entries listed twice here and in the lists below are drawn twice as often. The well-formed
    // ones are favoured so that enough lines survive as data.
    const std::vector<std::string> dates = {"05.03.2012", "05.03.2012", "06.03.2012",     "5.3.2012",   "31.02.2012",
                                            "05.03.12",   "xx.03.2012", "\"05.03.2012\"", "05.03.2012x"};
    const std::vector<std::string> gaps = {" ", " ", "  ", "\t", ";", " ; ", ";;"};
    const std::vector<std::string> times = {"14:22:51,3", "14:22:51,3", "14:22:51,300",   "23:59:59,9",
                                            "14:22:51",   "25:00:00,0", "14-22-51.3",     "1:22:51,3",
                                            "14;22:51,3", "14:22 51,3", "\"14:22:51,3\"", "14:22:51,3x"};
    const std::vector<std::string> values = {"1,5",
                                             "39,59",
                                             "8,097",
                                             "589,0",
                                             "1235",
                                             "-12,375",
                                             "<0,2",
                                             "12.5nT",
                                             "",
                                             "\"1,5\"",
                                             "\"1; 5\"",
                                             "1.2.3",
                                             "-",
                                             "5-",
                                             ".5",
                                             "5.",
                                             "-.5",
                                             "12345678901234567890",
                                             "123456789",
                                             "12345678,",
                                             "0,0001",
                                             "\xC2\xB5"
                                             "5",
                                             "1e5",
                                             "+5",
                                             "-0",
                                             "0000000001,5",
                                             "9999999,9",
                                             "16777216,5",
                                             "16777215"};
    const std::vector<std::string> seps = {";", ";", ";", "; ", " ;", " ", ";;", "\t;"};
    const std::vector<std::string> tails = {"", "", ";", "E", "A0003.WAV", "CHallo Welt", "\"CHallo Welt\"", "# x", ";E",
                                            " E", "\" E\"", ";;", "\"", "\r",
                                            // the fast path's trailing words and what must leave it
                                            "CMesspunkt 12", "CZwei  Blanks", "CEnde ", "CTab\tx", "CSemi;kolon",
                                            "C\xC3\xBC ber", "E x", "A B", " CVorne", "CZitat \"x\""};
    std::mt19937 rng(12345);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    // One day's date is converted once: the device-shaped lines need a date seen before.

    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        // Channel counts run from 1 to 4, which the parser arrays and the value buffers below are
        // sized for.
        const int n = 1 + int(rng() % 4);
        std::string line;
        if (i % 2 == 0) {
            // The device's shape, with a few characters changed, put in or taken out.
            line = pick({"05.03.2012", "06.03.2012", "06.03.2012"}) + " " +
                   pick({"14:22:51,3", "23:59:59,9", "00:00:00,0"}) + ";";
            for (int k = 0; k < n; ++k)
                line += pick({"1,5", "39,59", "8,097", "589,0", "1235", "-12,375", "0,5", "12345678", "9999999,9",
                              "1234567,"}) +
                        ";";
            static const std::string noise = ";, \"-.0E#\tx9";
            for (int m = int(rng() % 3); m > 0; --m) {
                // The position may lie just behind the last character. Inserting there is valid,
                // but overwriting or erasing is not, so those two cases check it.
                const std::size_t at = rng() % (line.size() + 1);
                const char c = noise[rng() % noise.size()];
                switch (rng() % 3) {
                case 0:
                    if (at < line.size()) line[at] = c;
                    break;
                case 1: line.insert(line.begin() + std::ptrdiff_t(at), c); break;
                default:
                    if (at < line.size()) line.erase(at, 1);
                    break;
                }
            }
            // Put in front only after the noise, so that the changes can't touch the channel
            // count.
            line.insert(line.begin(), char('0' + n));
            lines.push_back(line);
            continue;
        }
        if (rng() % 8 == 0) line += ' ';
        line += pick(dates);
        line += pick(gaps);
        line += pick(times);
        line += ';';
        // One field too few, the right number or one too many; with n = 1 there may be no value at
        // all.
        const int count = n + int(rng() % 3) - 1;
        for (int k = 0; k < count; ++k) {
            line += pick(values);
            // The last value lacks its semicolon in one of three draws, so the tail then runs
            // straight into it.
            if (k + 1 < count) line += pick(seps);
            else if (rng() % 3) line += ';';
        }
        line += pick(tails);
        line.insert(line.begin(), char('0' + n));  // the first character: the channel count
        lines.push_back(line);
    }
    std::string block;
    // The lines lie back to back as in a file. Dropping the count digit and adding the line end
    // cancel out, so each takes l.size() bytes in the block, which the offset below relies on.
    for (const auto& l : lines) block += l.substr(1) + '\n';

    // The index is the channel count; place 0 is never used. Each side has its own parsers because
    // they remember the date and the last error, and sharing them would let one side's state hide
    // a fault of the other.
    LineParser fast[5] = {LineParser(0), LineParser(1), LineParser(2), LineParser(3), LineParser(4)};
    LineParser general[5] = {LineParser(0), LineParser(1), LineParser(2), LineParser(3), LineParser(4)};
    std::size_t at = 0;
    int data = 0;
    for (const auto& l : lines) {
        const int n = l[0] - '0';
        // For "3x,y" the block holds "x,y" and a line end: the view covers 3 bytes and the offset
        // then moves on by 4.
        const std::string_view line = std::string_view(block).substr(at, l.size() - 1);
        at += l.size();
        float a[4] = {-1, -1, -1, -1}, b[4] = {-1, -1, -1, -1};
        const LineResult ra = fast[n].Parse(line, a);
        const LineResult rb = general[n].ParseGeneral(line, b);
        // Everything below depends on the kind, so a difference here ends the test.
        ASSERT_EQ(int(ra.kind), int(rb.kind)) << line;
        if (ra.kind == LineKind::Error) {
            EXPECT_EQ(fast[n].Error(), general[n].Error()) << line;
        }
        // Times, flags and values are compared for data lines only.
        if (ra.kind != LineKind::Data) continue;
        ++data;
        // Compared exactly, without a tolerance: both ways must arrive at the same double.
        EXPECT_EQ(ra.time, rb.time) << line;
        EXPECT_EQ(ra.mark, rb.mark) << line;
        EXPECT_EQ(ra.trailing, rb.trailing) << line;
        EXPECT_EQ(ra.text, rb.text) << line;
        for (int k = 0; k < n; ++k) EXPECT_TRUE(SameFloat(a[k], b[k])) << line << " value " << k;
    }
    EXPECT_GT(data, 5000);  // the mix reaches the data paths, not only the early exits
}

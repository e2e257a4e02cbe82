/*
 * Checks the channel model and its statistics: samples and event marks, unit and display names,
 * the derived 3D channel, the criterion as text, and the figures StatsOf computes for a range of
 * samples. A request goes in as TKanalStatParams, either straight to StatsOf or through a
 * TStatsCache, which hands out the same result until the parameters or the sample values change.
 * Hand-made channels pin down the edge cases; random and very long ones are held against plain
 * sums and a simple reference computation. Time intervals are given in days throughout.
 */
#include "core/model/kanal.h"
#include "core/view/statscache.h"
#include "core/base/parallelblocks.h"
#include "core/text/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>

using namespace kav;

namespace {

// Sets the size first, as SetValue throws for an index outside it, and writes from index 0
// upwards.
TKanal MakeChannel(std::initializer_list<float> values, const char* name = "X", char code = 'B') {
    TKanal k(QString::fromLatin1(name), code);
    k.SetSampleCount(qsizetype(values.size()));
    int i = 0;
    for (float v : values) k.SetValue(i++, v);
    return k;
}

// Both from and to belong to the range. A negative threshold means that no criterion is chosen and
// the statistics pick one themselves.
TKanalStatParams Range(int from, int to, int slots, TFlankenSchwellenArt kind, double threshold) {
    TKanalStatParams p;
    p.FromIndex = from;
    p.ToIndex = to;
    p.MarkSlots = slots;
    p.Kind = kind;
    p.Threshold = threshold;
    return p;
}

// One second as a fraction of a day, the unit in which StatsOf and EdgeTest take the sample
// interval.
constexpr double kSecond = 1.0 / 86400.0;

}  // namespace

TEST(KanalCreate, StartsEmptyWithoutCriterion) {
    TKanal k(QStringLiteral("X"), 'E');
    EXPECT_EQ(k.UnitText, QStringLiteral("V/m"));
    EXPECT_EQ(k.SampleCount(), 0);
    EXPECT_EQ(k.Criterion.Threshold, -1.0);
    k.SetSampleCount(3);
    k.WriteSamples().EventMarks()[1] = 1;
    k.SetValue(0, 2.5);
    // Growing keeps the samples and marks already there and fills the new ones with zero; values
    // and marks always have the same length.
    k.SetSampleCount(5);
    EXPECT_EQ(k.Values().size(), k.EventMarks().size());
    EXPECT_EQ(k.GetValue(0), 2.5f);
    EXPECT_EQ(k.GetValue(4), 0.0f);
    EXPECT_EQ(k.EventMarks()[1], 1);
    k.SetValue(1, 1.0);
    EXPECT_EQ(k.EventMarks()[1], 0) << "writing a value clears the sample's event mark";
    // With five samples the last index is 4, so writing at 5 must throw and not grow the channel.
    EXPECT_THROW(k.SetValue(5, 1.0), KavError);
    // Text and code follow each other: setting one updates the other, and a code without a known
    // unit leaves the text empty.
    k.SetUnitText(QStringLiteral("mG"));
    EXPECT_EQ(k.UnitCode, 'b');
    k.SetUnitCode('Q');
    EXPECT_EQ(k.UnitText, QString());
}

// The spread of 99 gives 99 bins of width 1, so value v falls into bin v - 1 and only 100 is
// pulled back into the last one. The percentile aims at 99 * 0.95, rounded to 94 samples; the last
// bin whose cumulative count stays below that is number 92, with 93 samples, and its upper edge is
// 1 + 93 = 94.
TEST(KanalStats, OneToHundred) {
    TKanal k(QStringLiteral("X"), 'B');
    k.SetSampleCount(100);
    for (int i = 0; i < 100; ++i) k.SetValue(i, i + 1);
    // No rise between neighbouring samples comes near 1000, so no edge and no peak is found and
    // MeanPeak keeps its mark for none, -1.
    const auto r = k.StatsOf(Range(0, 99, 100, fs_absAnst, 1000), 0);
    ASSERT_TRUE(r.Valid);
    EXPECT_DOUBLE_EQ(r.Stats.Mean, 50.5);
    EXPECT_EQ(r.Stats.Histogram.size(), 99u);
    EXPECT_EQ(r.Stats.Histogram[0], 1);
    EXPECT_EQ(r.Stats.Histogram[97], 1);
    EXPECT_EQ(r.Stats.Histogram[98], 2) << "99 and 100 share the last bin";
    EXPECT_NEAR(r.Stats.StdDev, 28.866, 1e-3);
    EXPECT_DOUBLE_EQ(r.Stats.Percentile95, 94.0);
    EXPECT_DOUBLE_EQ(r.Stats.BinWidth, 1.0);
    EXPECT_EQ(r.Stats.MeanPeak, -1.0);
}

// A quiet channel with a few spikes: the first bin alone reaches the target, so the percentile
// lies in it and is its lower edge, the minimum — not 0, nor a figure of another range.
TEST(KanalStats, APercentileInTheFirstBinIsTheMinimum) {
    TKanal k(QStringLiteral("U"), 'U');
    k.SetSampleCount(100);
    // Only the samples 39 and 79 are spikes. The other 98 share the first bin, more than the 94
    // the percentile aims at.
    for (int i = 0; i < 100; ++i) k.SetValue(i, i % 40 == 39 ? 1000.0 : 5.0);
    const auto r = k.StatsOf(Range(0, 99, 100, fs_absAnst, 1000), 0);
    ASSERT_TRUE(r.Valid);
    EXPECT_EQ(r.Stats.Minimum, 5.0);
    EXPECT_EQ(r.Stats.Percentile95, 5.0);
}

// Figures a reader gathered stand for the first pass over all samples (here deliberately not
// the samples' own, to show they are used), never for part of them, and only until the values
// change.
TEST(KanalStats, ReadSumsStandForAllSamplesUntilValuesChange) {
    TKanal k = MakeChannel({1, 2, 3, 4, 5});
    // The sum 40 over five samples gives the mean 8, where the samples' own mean is 3, so the
    // source of the figures can be told apart.
    k.SetReadSums(0, 20, 40);
    const TKanalstats all = k.StatsOf(Range(0, 4, 10, fs_absAnst, 1000), 0).Stats;
    EXPECT_EQ(all.Mean, 8.0);
    EXPECT_EQ(all.Maximum, 20.0);
    // The samples 2, 3, 4 and 5 have the mean 3.5, so a partial range is computed from the values.
    EXPECT_EQ(k.StatsOf(Range(1, 4, 10, fs_absAnst, 1000), 0).Stats.Mean, 3.5);
    // Writes the value that is already there: the write itself drops the gathered figures, not a
    // difference in the data.
    k.SetValue(0, 1);
    EXPECT_FALSE(k.HasReadSums());
    const TKanalstats changed = k.StatsOf(Range(0, 4, 10, fs_absAnst, 1000), 0).Stats;
    EXPECT_EQ(changed.Mean, 3.0);
    EXPECT_EQ(changed.Maximum, 5.0);
}

// Samples change through a writer: while it lives the version and the kept statistics stand;
// when it ends the version is new and the statistics are computed again on the next request,
// even the same.
TEST(KanalModel, SampleWriterMovesVersionAndStatisticsOnWhenItEnds) {
    TKanal k = MakeChannel({1, 2, 3, 4, 5});
    const TStatsCache cache;
    const TKanalStatParams params = Range(0, 4, 10, fs_absAnst, 1000);
    ASSERT_TRUE(cache.Of(k, params, 0)->Valid);
    const std::uint64_t before = k.ValuesVersion();
    {
        auto w = k.WriteSamples();
        w.Values()[0] = 9;
        w.EventMarks()[0] = 1;
        EXPECT_EQ(k.ValuesVersion(), before);
        EXPECT_TRUE(cache.Cached(k, params));
    }
    EXPECT_NE(k.ValuesVersion(), before);
    EXPECT_FALSE(cache.Cached(k, params));
    const auto r = cache.Of(k, params, 0);
    EXPECT_TRUE(r->Valid);
    EXPECT_EQ(r->Stats.Maximum, 9.0);
}

// The values spread over only 0.0075, too little to divide into bins. Minimum, maximum and mean
// are still delivered, but Valid stays false and the ten bins stay at zero, so a caller must look
// at Valid before using the rest.
TEST(KanalStats, FlatChannelStaysInvalid) {
    TKanal k = MakeChannel({5.0f, 5.005f, 5.0075f, 5.0f});
    const auto r = k.StatsOf(Range(0, 3, 10, fs_absAnst, 1), 0);
    EXPECT_FALSE(r.Valid);
    EXPECT_FLOAT_EQ(float(r.Stats.Minimum), 5.0f);
    EXPECT_FLOAT_EQ(float(r.Stats.Maximum), 5.0075f);
    EXPECT_NEAR(r.Stats.Mean, 5.003125, 1e-6);
    EXPECT_EQ(r.Stats.Histogram, std::vector<std::int32_t>(10, 0));
    EXPECT_EQ(r.Stats.StdDev, 0) << "results beyond the mean are not computed";
}

TEST(KanalStats, InvalidRangesChangeNothing) {
    TKanal k = MakeChannel({1, 2, 3});
    // In turn a range of a single sample, a reversed one, one that starts before the first sample
    // and one that ends past the last of three.
    for (auto [from, to] : {std::pair{1, 1}, {2, 1}, {-1, 2}, {0, 3}}) {
        const auto r = k.StatsOf(Range(from, to, 10, fs_absAnst, 1), 0);
        EXPECT_FALSE(r.Valid);
        EXPECT_EQ(r.Stats.Mean, 0);
        EXPECT_TRUE(r.Stats.Histogram.empty());
    }
}

// The first figures choose the criterion; the cache then takes a request with that criterion for
// the same figures, and neither asking again nor another interval computes anew.
TEST(KanalStats, DefaultCriterionIsMeanPlusStdDev) {
    TKanal k = MakeChannel({0, 10, 0, 10, 0, 10});
    const TStatsCache cache;
    TKanalStatParams asked = Range(0, 5, 6, fs_absAnst, -1);
    const auto first = cache.Of(k, asked, kSecond);
    ASSERT_TRUE(first->Valid);
    EXPECT_EQ(first->Stats.Params.Kind, fs_schwelle);
    EXPECT_DOUBLE_EQ(first->Stats.Params.Threshold, 10.0);  // mean 5 + stddev 5
    EXPECT_EQ(k.Criterion.Threshold, -1.0) << "the channel is not touched";
    // Compares the pointers and not the figures: the same object proves that nothing was computed
    // again.
    EXPECT_EQ(cache.Of(k, asked, kSecond), first);
    asked.SetCriterion(first->Stats.Params.Criterion());
    EXPECT_EQ(cache.Of(k, asked, kSecond), first) << "the chosen criterion asks for the same figures";
    EXPECT_EQ(cache.Of(k, asked, 2 * kSecond), first) << "the interval alone does not count as a change";
    // The number of slots shapes the edge marks, so it belongs to the request and a new value
    // needs new figures, though the mean stays 5.
    asked.MarkSlots = 5;
    const auto other = cache.Of(k, asked, kSecond);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->Stats.Mean, 5);
}

// One channel with a criterion and the edges expected from it. marked lists the slots that must be
// set, not sample numbers; edgesPerHour rests on the time between first and last sample, and
// meanPeak is -1 when no peak was found.
struct EdgeCase {
    const char* name;
    std::vector<float> values;
    TFlankenSchwellenArt kind;
    double threshold;
    int slots;
    double interval;  // seconds
    std::vector<int> marked;
    double edgesPerHour;
    double meanPeak;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class KanalEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(KanalEdges, Scan) {
    const EdgeCase& c = GetParam();
    TKanal k(QStringLiteral("X"), 'B');
    k.SetSampleCount(qsizetype(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i) k.SetValue(qsizetype(i), c.values[i]);
    // The range covers all samples, and the interval, given in seconds in the table, is converted
    // to days.
    const auto r = k.StatsOf(Range(0, int(c.values.size()) - 1, c.slots, c.kind, c.threshold), c.interval * kSecond);
    ASSERT_TRUE(r.Valid);
    std::vector<int> marked;
    for (std::size_t i = 0; i < r.Stats.EdgeMarks.size(); ++i)
        if (r.Stats.EdgeMarks[i]) marked.push_back(int(i));
    EXPECT_EQ(marked, c.marked);
    EXPECT_NEAR(r.Stats.EdgesPerHour, c.edgesPerHour, 1e-6);
    EXPECT_DOUBLE_EQ(r.Stats.MeanPeak, c.meanPeak);
}

// An edge at sample i goes to slot slots * i / (n - 1), rounded. In RearmedByFall, with six
// samples and ten slots, the rises at 1 and 4 give the slots 2 and 8, and two edges in five
// seconds make 1440 per hour. The second plateau never falls again, so only the first one yields a
// peak.
INSTANTIATE_TEST_SUITE_P(
    Cases, KanalEdges,
    ::testing::Values(
        // The fall at sample 3 re-arms the scan: two edges, one peak (the 5 at sample 2).
        EdgeCase{"RearmedByFall", {0, 5, 5, 0, 5, 5}, fs_absAnst, 2, 10, 1, {2, 8}, 2 / (5.0 / 3600), 5},
        // Without a fall in between the second rise does not count.
        EdgeCase{"NoFallNoSecondEdge", {0, 5, 5, 5, 10, 10}, fs_absAnst, 2, 10, 1, {2}, 1 / (5.0 / 3600), -1},
        EdgeCase{"NoSlotsNoEdges", {0, 5, 5, 0, 5, 5}, fs_absAnst, 2, 0, 1, {}, 0, 5},
        // An edge at the last sample maps past the slot array and is not counted.
        EdgeCase{"EdgeAtLastSample", {1, 1, 1, 9}, fs_absAnst, 2, 3, 1, {}, 0, -1},
        EdgeCase{"Relative", {1, 1, 3, 1, 1.5f, 1}, fs_relAnst, 2, 5, 1, {2}, 1 / (5.0 / 3600), 3},
        EdgeCase{"Slope", {0, 1, 100, 0}, fs_steigung, 50, 3, 1, {2}, 1 / (3.0 / 3600), 100},
        EdgeCase{"SlopeBelowHundredthSecond", {0, 1, 100, 0}, fs_steigung, 50, 3, 0.005, {}, 0, -1},
        // Touching the threshold is no crossing; crossing it upwards is.
        EdgeCase{"Threshold", {0, 5, 6, 0, 7, 0}, fs_schwelle, 5, 5, 1, {4}, 1 / (5.0 / 3600), 7},
        EdgeCase{"UnknownKind", {0, 5, 0, 5}, TFlankenSchwellenArt(7), 1, 3, 1, {}, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are the previous value, the current value and the interval in days. All
// comparisons are strict: with threshold 2 a rise of exactly 2 or a ratio of exactly 2 is no edge,
// and a threshold is crossed only by a step that starts below it.
TEST(KanalEdges, EdgeTestKinds) {
    TKanalStatParams p;
    p.Threshold = 2;
    p.Kind = fs_absAnst;
    EXPECT_TRUE(TKanal::EdgeTest(p, 1, 3.5, 0));
    EXPECT_FALSE(TKanal::EdgeTest(p, 1, 3, 0));
    p.Kind = fs_relAnst;
    EXPECT_TRUE(TKanal::EdgeTest(p, 1, 2.5, 0));
    EXPECT_FALSE(TKanal::EdgeTest(p, 1, 2, 0));
    p.Kind = fs_steigung;
    EXPECT_TRUE(TKanal::EdgeTest(p, 0, 5, 2 * kSecond));       // 2.5 per second
    EXPECT_FALSE(TKanal::EdgeTest(p, 0, 5, 0.005 * kSecond));  // too short an interval
    p.Kind = fs_schwelle;
    EXPECT_TRUE(TKanal::EdgeTest(p, 1, 3, 0));
    EXPECT_FALSE(TKanal::EdgeTest(p, 2, 3, 0));
    p.Kind = TFlankenSchwellenArt(4);
    EXPECT_FALSE(TKanal::EdgeTest(p, 0, 100, 1));
}

TEST(KanalStats, ErrorCarriesDisplayName) {
    TKanal k = MakeChannel({0, 1, 2}, "3D");
    // The name in the message is translated, so the language has to be set before the failure; 3D
    // then reads Total.
    SetCurrentLanguage(LangEnglish);
    const TStatsCache cache;
    const TKanalStatParams params = Range(0, 2, -1, fs_absAnst, 1);
    try {
        cache.Of(k, params, 0);
        // FAIL returns from the test, so the check below it runs only after the expected
        // exception.
        FAIL() << "a negative slot count must fail";
    } catch (const KavError& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\nTotal"))) << e.message().toStdString();
    }
    EXPECT_FALSE(cache.Cached(k, params)) << "a failure keeps nothing";
}

TEST(KanalModel, DisplayNameOf3D) {
    TKanal k(QStringLiteral("3D"), 'B');
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(k.DisplayName(), QStringLiteral("Summe"));
    SetCurrentLanguage(LangEnglish);
    EXPECT_EQ(k.DisplayName(), QStringLiteral("Total"));
    // The translated name belongs to the exact spelling 3D; with a small d it is a name like any
    // other.
    k.SetName(QStringLiteral("3d"));
    EXPECT_EQ(k.DisplayName(), QStringLiteral("3d"));
}

// A derived channel is the root of the sum of its children's squares, taken level by level: 3 and
// 4 give 5 in XY, and 5 with 12 gives 13. The channel XY has no values of its own at first, so the
// recomputation must do the inner channel before the outer one.
TEST(KanalModel, Recompute3DNestedAndClearsMarks) {
    TKanal x = MakeChannel({3, 0, 1});
    TKanal y = MakeChannel({4, 0, 1});
    TKanal z = MakeChannel({12, 0, 1, 5});
    TKanal xy(QStringLiteral("XY"), 'B');
    xy.AddChild(&x);
    xy.AddChild(&y);
    TKanal all(QStringLiteral("3D"), 'B');
    all.AddChild(&xy);
    // Set before the child is added, because the parent is checked for this threshold straight
    // after AddChild.
    z.Criterion.Threshold = 77;
    all.AddChild(&z);
    EXPECT_EQ(all.Criterion.Threshold, 77) << "the derived channel takes the last child's criterion";
    // Starts with too few samples and a set mark, to show that the recomputation grows the channel
    // to its longest child and clears old marks.
    all.SetSampleCount(2);
    all.WriteSamples().EventMarks()[0] = 1;
    all.Recompute3D();
    ASSERT_EQ(all.SampleCount(), 4);
    EXPECT_FLOAT_EQ(xy.GetValue(0), 5);
    EXPECT_FLOAT_EQ(all.GetValue(0), 13);
    EXPECT_FLOAT_EQ(all.GetValue(2), std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(all.GetValue(3), 5) << "a shorter child contributes nothing past its end";
    EXPECT_EQ(all.EventMarks()[0], 0);
}

// A number that is not negative carries a leading blank in place of the sign, and as blanks
// separate items it has to be quoted; a negative one needs no quotes. The exponent has a sign and
// three digits.
TEST(KanalText, StatParamsTextRoundTrip) {
    TKanal k(QStringLiteral("X"), 'B');
    k.Criterion.Kind = fs_schwelle;
    k.Criterion.Threshold = 1.5;
    EXPECT_EQ(k.StatParamsText(), QStringLiteral("X,X,3,\" 1.50000000000000E+000\""));
    k.Criterion.Threshold = -1;
    EXPECT_EQ(k.StatParamsText(), QStringLiteral("X,X,3,-1.00000000000000E+000"));
    EXPECT_EQ(DefaultFloatText(0), QStringLiteral(" 0.00000000000000E+000"));
    EXPECT_EQ(DefaultFloatText(123456.789), QStringLiteral(" 1.23456789000000E+005"));
    EXPECT_EQ(DefaultFloatText(2.5e-7), QStringLiteral(" 2.50000000000000E-007"));

    // The name holds quotes, a comma and blanks, so the items after it are found only if it is
    // quoted and read back properly.
    TKanal named(QStringLiteral("Body \"V\", left"), 'U');
    named.Criterion.Kind = fs_relAnst;
    named.Criterion.Threshold = 2.25;
    TKanal back(QStringLiteral("other"), 'U');
    // The receiving channel has another name and still takes the criterion, so the text is not
    // matched by name. The blank in front must not count as an item.
    back.ApplyStatParamsText(QStringLiteral(" ") + named.StatParamsText());
    EXPECT_EQ(back.Criterion.Kind, fs_relAnst);
    EXPECT_EQ(back.Criterion.Threshold, 2.25);
}

TEST(KanalText, ApplyStatParamsTextEdgeCases) {
    TKanal k(QStringLiteral("X"), 'B');
    k.Criterion.Kind = fs_absAnst;
    k.Criterion.Threshold = 9;
    k.ApplyStatParamsText(QStringLiteral("X,X,3"));  // fewer than four items: unchanged
    EXPECT_EQ(k.Criterion.Kind, fs_absAnst);
    EXPECT_EQ(k.Criterion.Threshold, 9);
    k.ApplyStatParamsText(QStringLiteral("X,X,9,abc"));  // unknown kind kept, unreadable number 0
    EXPECT_EQ(int(k.Criterion.Kind), 9);
    EXPECT_EQ(k.Criterion.Threshold, 0);
    k.ApplyStatParamsText(QStringLiteral("X X 2 1E3"));  // blanks separate items too
    EXPECT_EQ(k.Criterion.Kind, fs_steigung);
    EXPECT_EQ(k.Criterion.Threshold, 1000);
    // The kind has to be a number: unlike an unreadable threshold, which becomes 0, an unreadable
    // kind is an error.
    EXPECT_THROW(k.ApplyStatParamsText(QStringLiteral("X,X,three,1")), KavError);
}

namespace {

// A plain transcription of the statistics steps, to hold the optimised passes to.
TKanalstats ReferenceStats(const std::vector<float>& v, TKanalStatParams p, double dt) {
    TKanalstats s;
    const int from = p.FromIndex, to = p.ToIndex;
    s.Minimum = s.Maximum = v[std::size_t(from)];
    long double sum = v[std::size_t(from)];
    for (int i = from + 1; i <= to; ++i) {
        sum += v[std::size_t(i)];
        s.Minimum = std::min<double>(s.Minimum, v[std::size_t(i)]);
        s.Maximum = std::max<double>(s.Maximum, v[std::size_t(i)]);
    }
    s.Mean = double(sum / (to - from + 1));
    int bins = int(std::nearbyint(s.Maximum - s.Minimum));
    // The spread of the values, rounded to a whole number, is the number of bins, but at least 10
    // and at most 399: a spread of 3 gives 10 bins and one of 5000 gives 399.
    bins = std::clamp(bins, 10, 399);
    s.Histogram.assign(std::size_t(bins), 0);
    long double sq = 0;
    for (int i = from; i <= to; ++i) {
        const double x = v[std::size_t(i)];
        sq += (x - (long double)s.Mean) * (x - (long double)s.Mean);
        // nearbyint takes exact halves to the even number in the default rounding mode, so a
        // position of 2.5 goes to bin 2 and 3.5 to bin 4. The tested code has to round the same
        // way for the histograms to agree.
        int k = int(std::nearbyint((x - s.Minimum) / (s.Maximum - s.Minimum) * bins));
        // The maximum lands at position bins, one past the end, and is pulled back into the last
        // bin.
        ++s.Histogram[std::size_t(std::clamp(k, 0, bins - 1))];
    }
    s.StdDev = double(std::sqrt(sq / (to - from + 1)));
    const double target = std::nearbyint((to - from) * 0.95);
    int c = 0;
    // Stays the result when the first bin alone reaches the target.
    s.Percentile95 = s.Minimum;
    for (int k = 0; k < bins; ++k) {
        c += s.Histogram[std::size_t(k)];
        // The last bin that leaves the count below the target sets the value: its upper edge if it
        // holds samples, its middle if it is empty.
        if (c < target)
            s.Percentile95 = (k + (s.Histogram[std::size_t(k)] > 0 ? 1 : 0.5)) / bins * (s.Maximum - s.Minimum) + s.Minimum;
    }
    // The chosen criterion replaces the one asked for in p, the function's own copy, which is
    // handed back in Params.
    if (p.Threshold < 0) {
        p.Threshold = s.Mean + s.StdDev;
        p.Kind = fs_schwelle;
    }
    s.EdgeMarks.assign(std::size_t(p.MarkSlots), 0);
    // prev and before are the last two samples; both start at the first one, so the scan needs no
    // special case at its beginning.
    double prev = v[std::size_t(from)], before = prev, peakSum = 0;
    bool armed = true, inEdge = false;
    int edges = 0, peaks = 0;
    for (int i = from + 1; i <= to; ++i) {
        const double cur = v[std::size_t(i)];
        const int slot = int(std::nearbyint(double(p.MarkSlots) * (i - from) / (to - from)));
        // After an edge a new one counts only once the values have fallen. This comes before the
        // edge test, though a falling step meets none of the rising criteria.
        if (prev > cur) armed = true;
        if (armed && TKanal::EdgeTest(p, prev, cur, dt)) {
            // The last sample maps to slot MarkSlots, one past the array. Such an edge is neither
            // marked nor counted, but it still disarms the scan.
            if (slot >= 0 && slot <= p.MarkSlots - 1) {
                s.EdgeMarks[std::size_t(slot)] = 1;
                ++edges;
            }
            armed = false;
            inEdge = true;
        }
        // The first local maximum after an edge is its peak. The test on before allows a plateau,
        // whose last sample then counts, and clearing inEdge limits each edge to one peak.
        if (inEdge && prev >= before && prev > cur) {
            ++peaks;
            peakSum += prev;
            inEdge = false;
        }
        before = prev;
        prev = cur;
    }
    // dt is in days, so the range lasts (to - from) * dt * 24 hours.
    s.EdgesPerHour = edges / ((to - from) * dt * 24);
    s.MeanPeak = peaks ? peakSum / peaks : -1;
    s.Params = p;
    return s;
}

}  // namespace

TEST(KanalStats, MatchesPlainTranscriptionOnRandomData) {
    // The fixed seed gives the same data on every run, so a round named in a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int n = 50 + int(rng() % 3000);
        std::vector<float> v(static_cast<std::size_t>(n));
        const bool quantised = round % 2 == 0;  // device values in steps of a tenth give exact half-bin ties
        double x = 50;
        for (auto& f : v) {
            x += std::normal_distribution<double>(0, 3)(rng);
            // Every second round moves the values to halves, 50.3 to 50.5 for example, so that
            // many samples lie exactly between two bins.
            f = quantised ? float(std::round(x * 2) / 2) : float(x);
        }
        TKanal k(QStringLiteral("X"), 'B');
        k.SetSampleCount(n);
        // The temporary writer lives until the end of the statement, so the copy is complete
        // before the new version of the values takes effect.
        std::ranges::copy(v, k.WriteSamples().Values().begin());
        const double interval = (1 + round % 3) / 86400.0;
        TKanalStatParams p;
        p.FromIndex = int(rng() % 20);
        // With at least 50 samples the range ends at 30 or later and starts at 19 or earlier, so
        // it is never empty.
        p.ToIndex = n - 1 - int(rng() % 20);
        p.MarkSlots = 1 + int(rng() % 1500);
        p.Kind = TFlankenSchwellenArt(round % 4);
        // Each kind gets a threshold on its own scale, such as a ratio of 1.05 for the relative
        // one. Every fifth round passes -1 to exercise the default criterion.
        p.Threshold = round % 5 == 0 ? -1.0 : std::array<double, 4>{2, 1.05, 3, 55}[round % 4];
        const auto r = k.StatsOf(p, interval);
        const TKanalstats ref = ReferenceStats(v, p, interval);
        ASSERT_TRUE(r.Valid);
        EXPECT_EQ(r.Stats.Minimum, ref.Minimum);
        EXPECT_EQ(r.Stats.Maximum, ref.Maximum);
        // Mean and deviation within 1e-12 of sums in long double; the rest exact.
        EXPECT_NEAR(r.Stats.Mean, ref.Mean, 1e-12 * std::fabs(ref.Mean));
        EXPECT_NEAR(r.Stats.StdDev, ref.StdDev, 1e-12 * ref.StdDev);
        EXPECT_EQ(r.Stats.Histogram, ref.Histogram) << "round " << round;
        EXPECT_EQ(r.Stats.Percentile95, ref.Percentile95);
        EXPECT_EQ(r.Stats.EdgeMarks, ref.EdgeMarks) << "round " << round;
        EXPECT_EQ(r.Stats.EdgesPerHour, ref.EdgesPerHour);
        EXPECT_EQ(r.Stats.MeanPeak, ref.MeanPeak);
        TKanalStatParams got = r.Stats.Params, want = ref.Params;
        EXPECT_NEAR(got.Threshold, want.Threshold, 1e-12 * std::fabs(want.Threshold));
        // The thresholds were compared with a tolerance just above; making them equal lets the
        // exact comparison cover the remaining parameters.
        got.Threshold = want.Threshold = 0;
        EXPECT_EQ(got, want);
    }
}

// A long range is summed in blocks on several threads: every thread count gives the same bits,
// within 1e-12 of sums in long double, for a slowly drifting field, a channel of large values
// with small ones between (where the order of summation shows) and one of only negative zeros.
TEST(KanalStats, LongRangesGiveTheSameBitsOnAnyThreadCount) {
    std::mt19937 rng(11);
    const int n = 3'000'003;
    std::vector<std::vector<float>> data(3, std::vector<float>(std::size_t(n)));
    double x = 300;
    for (int i = 0; i < n; ++i) {
        // The walk is held between 0 and 2000 so that it stays a plausible slow drift over three
        // million steps.
        x = std::clamp(x + std::normal_distribution<double>(0, 0.5)(rng), 0.0, 2000.0);
        data[0][std::size_t(i)] = float(x);
        // One sample in seven reaches up to 1e7 and the others stay below 0.001, so small terms
        // are easily lost beside a large sum and a different grouping shows in the last bits.
        data[1][std::size_t(i)] = i % 7 == 0 ? float(1e7 * std::uniform_real_distribution<double>(0, 1)(rng))
                                             : float(1e-3 * std::uniform_real_distribution<double>(0, 1)(rng));
        data[2][std::size_t(i)] = -0.0f;
    }
    for (std::size_t c = 0; c < data.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<float>& v = data[c];
        long double sum = 0;
        for (float f : v) sum += f;
        const long double mean = sum / n;
        long double sq = 0;
        for (float f : v) sq += (f - mean) * (f - mean);
        const double refMean = double(mean), refDev = double(std::sqrt(sq / n));
        std::vector<TKanalstats> got;
        for (const int threads : {1, 3, 8}) {
            SetThreadBudget(threads);
            // A new channel for each thread count, so no figures from the run before can be
            // reused.
            TKanal k(QStringLiteral("X"), 'B');
            k.SetSampleCount(n);
            std::ranges::copy(v, k.WriteSamples().Values().begin());
            TKanalStatParams p;
            p.ToIndex = n - 1;
            p.MarkSlots = 1000;
            got.push_back(k.StatsOf(p, 0.1 / 86400.0).Stats);
        }
        // The budget outlives this test, so it goes back to 0 before any check.
        SetThreadBudget(0);
        if (c == 2) {
            // Negative and positive zero compare equal, so only the sign bit shows that the sum
            // did not start from a positive zero.
            EXPECT_TRUE(std::signbit(got[0].Mean));
            EXPECT_EQ(got[0].Mean, 0.0);
        } else {
            EXPECT_NEAR(got[0].Mean, refMean, 1e-12 * std::fabs(refMean));
            EXPECT_NEAR(got[0].StdDev, refDev, 1e-12 * refDev);
        }
        for (std::size_t t = 1; t < got.size(); ++t) {
            // Comparing the bit patterns is stricter than comparing the doubles, as it also tells
            // the two zeros apart. The run with one thread is the measure for the others.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[t].Mean), std::bit_cast<std::uint64_t>(got[0].Mean));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[t].StdDev), std::bit_cast<std::uint64_t>(got[0].StdDev));
            EXPECT_EQ(got[t].Histogram, got[0].Histogram);
            EXPECT_EQ(got[t].EdgeMarks, got[0].EdgeMarks);
            EXPECT_EQ(got[t].Percentile95, got[0].Percentile95);
            EXPECT_EQ(got[t].EdgesPerHour, got[0].EdgesPerHour);
        }
    }
}

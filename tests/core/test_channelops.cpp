/*
 * Builds small recordings in memory and checks what deleting, summing and converting channels does
 * to the channel list, the view and the cached statistics. Each test fills a TRecording and a
 * TViewState, picks a channel through SelectedChannel and the ChannelShown flags, runs an
 * operation and looks at the outcome. The operations that add a channel return its index, or -1
 * when nothing is selected, and report a refusal by throwing KavError. Several tests follow a sum
 * after its components change, because a sum refers to its children and can be recomputed from
 * them. The statistics tests use a TStatsCache, whose stored results must stop matching once a
 * channel's values change.
 */
#include "core/ops/channelops.h"
#include "core/view/viewstats.h"

#include "core/base/parallelblocks.h"
#include "core/ops/hffactor.h"
#include "core/text/messages.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// The channels get names K0, K1 and so on but no samples, which is enough for tests that look only
// at places, flags and references.
void Fill(TRecording& rec, int n) {
    for (int i = 0; i < n; ++i) rec.Channels.push_back(std::make_unique<TKanal>(QStringLiteral("K%1").arg(i), 'B'));
}

}  // namespace

// Deleting place 1 of K0, K1, K2, K3 leaves K0, K3, K2: only one channel changes its index, and
// its shown flag has to move with it. The flags of places 1 and 3 start out different so that a
// flag left behind is noticed.
TEST(DeleteChannel, LastChannelTakesTheFreedPlace) {
    TRecording rec;
    TViewState view;
    Fill(rec, 4);
    view.ChannelShown[1] = false;
    view.ChannelShown[3] = true;
    view.SelectedChannel = 3;
    DeleteChannel(rec, view, 1);
    ASSERT_EQ(rec.ChannelCount(), 3);
    EXPECT_EQ(rec.Channels[1]->Name, QStringLiteral("K3"));
    EXPECT_TRUE(view.ChannelShown[1]);
    EXPECT_FALSE(view.ChannelShown[3]);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(view.SelectedChannel, 2);  // past the end before: now a valid index

    TRecording one;

    TViewState oneView;
    Fill(one, 1);
    oneView.ChannelShown[0] = true;
    oneView.SelectedChannel = 0;
    // With the only channel gone no index is valid, so the selection must become -1 and the flag
    // of place 0 must be cleared for whatever channel comes there next.
    DeleteChannel(one, oneView, 0);
    EXPECT_EQ(one.ChannelCount(), 0);
    EXPECT_FALSE(oneView.ChannelShown[0]);
    EXPECT_EQ(oneView.SelectedChannel, -1);

    DeleteChannel(rec, view, 7);  // no such channel
    EXPECT_EQ(rec.ChannelCount(), 3);

    // Taking hands the channel over instead of freeing it; taking the last one leaves no gap.
    TKanal* last = rec.Channels[2].get();
    // The result owns the channel, so comparing its address with the pointer noted before is
    // valid; after DeleteChannel that pointer would dangle.
    const std::unique_ptr<TKanal> taken = TakeChannel(rec, view, 2);
    EXPECT_EQ(taken.get(), last);
    ASSERT_EQ(rec.ChannelCount(), 2);
    EXPECT_NE(rec.Channels[1], nullptr);
    EXPECT_EQ(TakeChannel(rec, view, 7), nullptr);
}

// Losing one child empties the whole child list, including the reference to K1, which still
// exists. A sum left with K1 alone would take on K1's values at its next recomputation.
TEST(DeleteChannel, CombinedChannelKeepsItsValuesWithoutTheDeletedChild) {
    TRecording rec;
    TViewState view;
    Fill(rec, 3);
    TKanal* sum = rec.Channels[2].get();
    sum->AddChild(rec.Channels[0].get());
    sum->AddChild(rec.Channels[1].get());
    DeleteChannel(rec, view, 0);
    EXPECT_TRUE(sum->Children.empty());  // no reference to the freed channel, no recomputation
}

namespace {

// Channels named after their place with constant values, all shown unless said otherwise.
TKanal& AddConst(TRecording& rec, TViewState& view, const char* name, char unit, int samples, float value,
                 bool shown = true) {
    // The returned reference stays valid when more channels are added, because the list holds
    // pointers and growing it moves only those. The event marks start at 1 so that a test can see
    // whether an operation cleared them. The shown flag is set before the push, while the channel
    // count is still the new channel's index.
    auto k = std::make_unique<TKanal>(QString::fromLatin1(name), unit);
    k->SetSampleCount(samples);
    std::ranges::fill(k->WriteSamples().Values(), value);
    std::ranges::fill(k->WriteSamples().EventMarks(), 1);
    view.ChannelShown[std::size_t(rec.ChannelCount())] = shown;
    rec.Channels.push_back(std::move(k));
    return *rec.Channels.back();
}

}  // namespace

// Shown are X = 3 and Y = 4, so every sample of the sum is sqrt(9 + 16) = 5. If the hidden channel
// with 100 took part, the result would be a little over 100.
TEST(SumChannels, RootOfTheSumOfSquaresOfTheShownChannels) {
    TRecording rec;
    TViewState view;
    TKanal& x = AddConst(rec, view, "X", 'B', 1000, 3);
    AddConst(rec, view, "hidden", 'B', 1000, 100, false);
    TKanal& y = AddConst(rec, view, "Y", 'B', 1000, 4);
    x.Criterion.Threshold = 7;
    // Y's criterion differs from X's in threshold and kind, so the comparison further down shows
    // which child the sum copied it from.
    y.Criterion = {11, fs_relAnst};
    view.SelectedChannel = 1;  // the reference unit need not come from a shown channel
    const std::uint64_t before = x.ValuesVersion();

    const int i = SumChannels(rec, view);
    ASSERT_EQ(i, 3);
    const TKanal& sum = *rec.Channel(3);
    EXPECT_EQ(sum.Name, QStringLiteral("X Y"));
    EXPECT_EQ(sum.UnitCode, 'B');
    EXPECT_EQ(sum.Color, view.ChannelPalette[3]);
    EXPECT_EQ(sum.Children, (std::vector<TKanal*>{&x, &y}));
    EXPECT_EQ(sum.Criterion, y.Criterion);  // those of the last child
    ASSERT_EQ(sum.SampleCount(), 1000);
    EXPECT_TRUE(std::all_of(sum.Values().begin(), sum.Values().end(), [](float v) { return v == 5.0f; }));
    EXPECT_TRUE(std::all_of(sum.EventMarks().begin(), sum.EventMarks().end(), [](auto m) { return m == 0; }));
    // The sum must not carry the version number that X had, or results kept for one set of values
    // could be taken for the other's.
    EXPECT_NE(sum.ValuesVersion(), before);
    // A new sum starts hidden and leaves the recording unmodified, unlike the channels made by
    // ConvertByFormula and ConvertHF, which are shown and set Modified.
    EXPECT_FALSE(view.ChannelShown[3]);
    EXPECT_FALSE(rec.Modified);
}

TEST(SumChannels, NamesAndEmptySums) {
    // The expected names and messages below are English, so the language is set first and does not
    // depend on the tests run before.
    SetCurrentLanguage(LangEnglish);
    TRecording rec;
    TViewState view;
    AddConst(rec, view, "3D", 'B', 10, 1);
    AddConst(rec, view, " Y\t", 'B', 10, 1);
    view.SelectedChannel = 0;
    // A channel named 3D appears as Total in the name. The names are joined by one blank, Y brings
    // its own leading blank, and the tab at the end is dropped, hence two blanks in the middle.
    EXPECT_EQ(SumChannelsName(rec, view), QStringLiteral("Total  Y"));

    // A valid selection is enough for a sum to be made, even if no channel is shown: it is added
    // with no name, no children and no samples. Without a selection there is no reference unit,
    // and nothing is added.
    view.ChannelShown.fill(false);
    const int i = SumChannels(rec, view);
    ASSERT_EQ(i, 2);
    EXPECT_TRUE(rec.Channel(i)->Name.isEmpty());
    EXPECT_TRUE(rec.Channel(i)->Children.empty());
    EXPECT_EQ(rec.Channel(i)->SampleCount(), 0);

    view.SelectedChannel = -1;
    EXPECT_EQ(SumChannels(rec, view), -1);
    EXPECT_EQ(rec.ChannelCount(), 3);
}

// A refusal has to come before the first change: the channel count and the Modified flag are
// checked after every failed attempt. The unit codes differ only in case, 'B' for nT and 'b' for
// mG.
TEST(SumChannels, RefusalsChangeNothing) {
    SetCurrentLanguage(LangEnglish);
    TRecording rec;
    TViewState view;
    AddConst(rec, view, "nT", 'B', 10, 1);
    AddConst(rec, view, "mG", 'b', 10, 1);
    view.SelectedChannel = 0;
    try {
        SumChannels(rec, view);
        // Reached only if no exception came; the try block is used instead of EXPECT_THROW because
        // the message is checked too.
        ADD_FAILURE() << "a sum of nT and mG was made";
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only channels with the same unit can be added"));
    }
    EXPECT_EQ(rec.ChannelCount(), 2);

    // A full list: no 129th channel, by any of the operations that add one.
    view.ChannelShown[1] = false;
    while (rec.ChannelCount() < kMaxChannels) AddConst(rec, view, "more", 'U', 10, 1, false);
    // The mG channel and all the fillers are hidden here, so the units agree and the full list is
    // the only reason left to refuse.
    EXPECT_THROW(SumChannels(rec, view), KavError);
    EXPECT_THROW(ConvertByFormula(rec, view, TFormula{}, QStringLiteral("V/m")), KavError);
    // The last filler has unit 'U', which ConvertHF accepts as a voltage, so again only the full
    // list can stop it.
    view.SelectedChannel = kMaxChannels - 1;
    EXPECT_THROW(ConvertHF(rec, view, 1.0), KavError);
    EXPECT_EQ(rec.ChannelCount(), kMaxChannels);
    EXPECT_FALSE(rec.Modified);
}

TEST(SumChannels, LongRecordingsOnEveryCore) {
    // Long enough to be split over threads: every block must be combined, the block edges too.
    TRecording rec;
    TViewState view;
    // The 7 extra samples keep the length from being a plain multiple of the parallel minimum, so
    // an uneven end is covered too.
    const int n = 3 * int(kParallelMinimum) + 7;
    TKanal& a = AddConst(rec, view, "A", 'B', n, 0);
    TKanal& b = AddConst(rec, view, "B", 'B', n - 5, 0);  // shorter: contributes nothing at its end
    for (int j = 0; j < n; ++j) a.WriteSamples().Values()[std::size_t(j)] = float(j % 1000);
    for (int j = 0; j < n - 5; ++j) b.WriteSamples().Values()[std::size_t(j)] = 2.0f;
    view.SelectedChannel = 0;
    const TKanal& sum = *rec.Channel(SumChannels(rec, view));
    ASSERT_EQ(sum.SampleCount(), n);
    // Mismatches are counted and reported once; an expectation for each sample would flood the
    // output if a whole block were wrong.
    int wrong = 0;
    for (int j = 0; j < n; ++j) {
        const double x = j % 1000, y = j < n - 5 ? 2.0 : 0.0;
        // The expected value is computed in double and rounded to float once, and the comparison
        // is exact. For j = 3 it is sqrt(9 + 4), about 3.606; in the last five samples B counts as
        // 0, so the sum equals A.
        wrong += sum.Values()[std::size_t(j)] != float(std::sqrt(x * x + y * y));
    }
    EXPECT_EQ(wrong, 0);
}

// 100 nT are 1 mG, so 250 becomes 2.5 and an absolute threshold of 40 becomes 0.4. The return
// value is the new unit code, and a second call converts back.
TEST(ConvertTeslaGauss, NanoteslaToMilligaussAndBack) {
    TRecording rec;
    TViewState view;
    TKanal& k = AddConst(rec, view, "X", 'B', 2, 0);
    k.WriteSamples().Values() = {250.0f, 1.0f};
    k.Criterion = {40, fs_schwelle};
    view.SelectedChannel = 0;
    const std::uint64_t v0 = k.ValuesVersion();
    const TStatsCache cache;
    TKanalStatParams params;
    params.FromIndex = 0;
    params.ToIndex = 1;
    params.MarkSlots = 2;
    params.SetCriterion(k.Criterion);
    // Stores a result for the nT values, so that the check after the conversion has an outdated
    // entry that must not be returned.
    cache.Of(k, params, 0);

    EXPECT_EQ(ConvertTeslaGauss(rec, view), 'b');
    EXPECT_EQ(k.UnitText, QStringLiteral("mG"));
    EXPECT_EQ(k.Values()[0], 2.5f);
    EXPECT_EQ(k.Values()[1], 0.01f);
    // AddConst set the marks to 1; they belong to the values before the conversion and must be
    // cleared with it.
    EXPECT_EQ(k.EventMarks()[0], 0);
    EXPECT_NE(k.ValuesVersion(), v0);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 0.4);  // the criterion follows the unit
    EXPECT_TRUE(rec.Modified);
    params.SetCriterion(k.Criterion);
    EXPECT_FALSE(cache.Cached(k, params));  // the next request recomputes
    const auto converted = cache.Of(k, params, 0);
    EXPECT_TRUE(converted->Valid);
    EXPECT_FLOAT_EQ(float(converted->Stats.Maximum), 2.5f);

    EXPECT_EQ(ConvertTeslaGauss(rec, view), 'B');
    EXPECT_EQ(k.UnitText, QStringLiteral("nT"));
    EXPECT_FLOAT_EQ(k.Values()[0], 250.0f);
    EXPECT_FLOAT_EQ(k.Values()[1], 1.0f);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 40);

    // A relative criterion is a ratio; a criterion not chosen yet stays unchosen.
    k.Criterion = {1.5, fs_relAnst};
    // Converting in either direction must leave 1.5 alone: both sides of a ratio change by the
    // same factor.
    ConvertTeslaGauss(rec, view);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 1.5);
    k.Criterion.Threshold = -1;
    ConvertTeslaGauss(rec, view);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, -1);
}

TEST(ConvertTeslaGauss, SumsNeverMixTheUnits) {
    // S = X,Y; T = S,Z. Converting X or S must not let a later recomputation of T mix nT and mG.
    TRecording rec;
    TViewState view;
    TKanal& x = AddConst(rec, view, "X", 'B', 4, 300);
    AddConst(rec, view, "Y", 'B', 4, 400);
    TKanal& z = AddConst(rec, view, "Z", 'B', 4, 1200, false);
    view.SelectedChannel = 0;
    // S lands in place 3 and T in place 4. The references to both stay usable while the list
    // grows.
    TKanal& s = *rec.Channel(SumChannels(rec, view));
    view.ChannelShown.fill(false);
    view.ChannelShown[2] = view.ChannelShown[3] = true;
    TKanal& t = *rec.Channel(SumChannels(rec, view));
    // S is sqrt(300² + 400²) = 500, and T is sqrt(500² + 1200²) = 1300, all in nT.
    EXPECT_EQ(t.Values()[0], 1300.0f);

    ConvertTeslaGauss(rec, view);  // X
    // X is now 3 mG while Y is still 400 nT, so S gives up its children and keeps its last values.
    // T may keep S as a child, because S is still in nT.
    EXPECT_TRUE(s.Children.empty());
    t.Recompute3D();
    EXPECT_EQ(s.Values()[0], 500.0f);  // in nT as before, never again recomputed
    EXPECT_EQ(t.Values()[0], 1300.0f);
    view.SelectedChannel = 3;
    ConvertTeslaGauss(rec, view);  // S
    EXPECT_TRUE(s.Children.empty());
    // S itself is now 5 mG, so T has to let go of it as well. With the old references, recomputing
    // T would give sqrt(5² + 1200²), about 1200.01, instead of 1300.
    EXPECT_TRUE(t.Children.empty());
    t.Recompute3D();
    EXPECT_EQ(t.Values()[0], 1300.0f);
    EXPECT_EQ(s.Values()[0], 5.0f);
    EXPECT_EQ(x.Values()[0], 3.0f);
    EXPECT_EQ(z.Values()[0], 1200.0f);
}

// X, Y, Z summed; then Z is deleted or converted, and X with the old sum is summed again. The
// old sum keeps its values and its statistics stay those of its values; the new sum is built
// from the old sum's unchanged values.
TEST(SumChannels, AnEarlierSumKeepsItsValuesWhenAComponentGoes) {
    struct Case {
        const char* what;
        bool deleteZ;
    };
    for (const Case c : {Case{"delete Z", true}, Case{"convert Z to mG", false}}) {
        SCOPED_TRACE(c.what);
        TRecording rec;
        TViewState view;
        AddConst(rec, view, "X", 'B', 20, 3);
        AddConst(rec, view, "Y", 'B', 20, 4);
        AddConst(rec, view, "Z", 'B', 20, 12);
        rec.TimeAxis.resize(20);
        // Times are in days, so a step of 1/86400 is one second.
        for (int i = 0; i < 20; ++i) rec.TimeAxis[std::size_t(i)] = 45000 + i / 86400.0;
        view.ViewTo = 19;
        rec.Channel(0)->WriteSamples().Values()[5] = 9;  // some spread, so the statistics are valid
        view.SelectedChannel = 0;
        const int first = SumChannels(rec, view);
        TKanal& xyz = *rec.Channel(first);
        const TStatsCache cache;
        UpdateStatsForView(rec, view, cache, first, 100);
        // UpdateStatsForView has just stored this result; asking with the same view and slot count
        // must find it without computing anything.
        const auto before = cache.Cached(xyz, ViewStatParams(xyz, view, 100));
        ASSERT_TRUE(before && before->Valid);
        // The maximum comes from sample 5, where X is 9: sqrt(81 + 16 + 144), about 15.5. The
        // other samples give sqrt(9 + 16 + 144) = 13.
        const double maxBefore = before->Stats.Maximum;
        EXPECT_FLOAT_EQ(xyz.Values()[0], 13.0f);

        view.SelectedChannel = 2;
        if (c.deleteZ) DeleteChannel(rec, view, 2);  // the sum moves into place 2
        else ConvertTeslaGauss(rec, view);
        // The sum was the last of four channels in place 3. Deleting Z moves it to place 2;
        // converting Z moves nothing. From here on its index must be looked up again.
        ASSERT_EQ(rec.IndexOf(&xyz), c.deleteZ ? 2 : 3);
        view.ChannelShown.fill(false);
        view.ChannelShown[0] = view.ChannelShown[std::size_t(rec.IndexOf(&xyz))] = true;
        view.SelectedChannel = 0;
        const int second = SumChannels(rec, view);
        EXPECT_FLOAT_EQ(xyz.Values()[0], 13.0f);
        // The new sum has X = 3 and the old sum = 13 as its components, so it is sqrt(9 + 169).
        // Had the old sum been rebuilt without Z, it would be 5 and this would be sqrt(34).
        EXPECT_FLOAT_EQ(rec.Channel(second)->Values()[0], float(std::sqrt(9.0 + 169.0)));
        UpdateStatsForView(rec, view, cache, rec.IndexOf(&xyz), 100);
        const auto after = cache.Cached(xyz, ViewStatParams(xyz, view, 100));
        ASSERT_TRUE(after);
        EXPECT_DOUBLE_EQ(after->Stats.Maximum, maxBefore);
        // Comparing with the values themselves, not only with the earlier maximum, catches the
        // case where values and statistics have drifted apart.
        EXPECT_DOUBLE_EQ(after->Stats.Maximum, *std::max_element(xyz.Values().begin(), xyz.Values().end()));
    }
}

TEST(SumChannels, RecomputingMarksTheStatisticsStale) {
    TRecording rec;
    TViewState view;
    TKanal& x = AddConst(rec, view, "X", 'B', 10, 3);
    AddConst(rec, view, "Y", 'B', 10, 4);
    x.WriteSamples().Values()[2] = 30;
    view.SelectedChannel = 0;
    TKanal& sum = *rec.Channel(SumChannels(rec, view));
    sum.Criterion = {100, fs_schwelle};
    TKanalStatParams params;
    params.ToIndex = 9;
    params.MarkSlots = 10;
    params.SetCriterion(sum.Criterion);
    const TStatsCache cache;
    const auto first = cache.Of(sum, params, 0);
    ASSERT_TRUE(first->Valid);
    EXPECT_FLOAT_EQ(float(first->Stats.Maximum), float(std::sqrt(900.0 + 16.0)));

    // Sample 2 of the sum goes from sqrt(30² + 4²) to sqrt(300² + 4²) once Recompute3D has read
    // the child again.
    x.WriteSamples().Values()[2] = 300;
    sum.Recompute3D();
    // The parameters are the same as in the first request, so only the changed values can make the
    // stored result unusable.
    EXPECT_FALSE(cache.Cached(sum, params));
    // the same request as before, but new values
    EXPECT_FLOAT_EQ(float(cache.Of(sum, params, 0)->Stats.Maximum), float(std::sqrt(90000.0 + 16.0)));
}

// The statistics of a new channel match what the screen's run for the view gives, including the
// edges per hour, which need the view's sample interval.
TEST(UpdateStatsForView, AsTheScreenRunWouldLeaveThem) {
    TRecording rec;
    TViewState view;
    TKanal& x = AddConst(rec, view, "X", 'B', 3600, 0);
    // Ten samples of 1000 start at 0, 600, 1200, 1800, 2400 and 3000. X is the only channel shown,
    // so the sum has the same values.
    for (int i = 0; i < 3600; ++i) x.WriteSamples().Values()[std::size_t(i)] = (i % 600) < 10 ? 1000.0f : 0.0f;  // 6 bursts
    rec.TimeAxis.resize(3600);
    for (int i = 0; i < 3600; ++i) rec.TimeAxis[std::size_t(i)] = 45000 + i / 86400.0;  // one second apart
    view.ViewFrom = 0;
    view.ViewTo = 3599;
    x.Criterion.Threshold = 500;
    x.Criterion.Kind = fs_schwelle;
    view.SelectedChannel = 0;
    const int i = SumChannels(rec, view);
    const TStatsCache cache;
    UpdateStatsForView(rec, view, cache, i, 800);
    const TKanal& sum = *rec.Channel(i);
    // The threshold 500 and its kind come from X, the sum's last child; the range is the view's,
    // and 800 is the number of mark slots.
    EXPECT_EQ(ViewStatParams(sum, view, 800), (TKanalStatParams{0, 3599, 800, 500, fs_schwelle}));
    // The screen's run asks for the same and finds them.
    const TViewStats stats = makestats(rec, view, cache, true, 800);
    ASSERT_TRUE(stats.Of(i));
    EXPECT_EQ(stats.Channels[std::size_t(i)], cache.Cached(sum, ViewStatParams(sum, view, 800)));
    EXPECT_EQ(stats.Of(i)->Stats.Params, ViewStatParams(sum, view, 800));
    // Five bursts rise above 500 within the view, and 3600 samples one second apart span 3599
    // seconds, which gives about 5.0014 edges per hour.
    EXPECT_NEAR(stats.Of(i)->Stats.EdgesPerHour, 5 * 3600.0 / 3599.0, 1e-6);  // the burst at sample 0 is no crossing
}

// A unit other than nT or mG, or no selection, returns 0 and must leave both the values and the
// Modified flag untouched.
TEST(ConvertTeslaGauss, OtherUnitsAndNoSelection) {
    TRecording rec;
    TViewState view;
    AddConst(rec, view, "E", 'E', 2, 7);
    view.SelectedChannel = 0;
    EXPECT_EQ(ConvertTeslaGauss(rec, view), 0);
    view.SelectedChannel = -1;
    EXPECT_EQ(ConvertTeslaGauss(rec, view), 0);
    EXPECT_EQ(rec.Channel(0)->Values()[0], 7.0f);
    EXPECT_FALSE(rec.Modified);
}

TEST(ConvertByFormula, NewShownChannelWithTheFormulaApplied) {
    TRecording rec;
    TViewState view;
    // The source is hidden on purpose: the conversion goes by the selected channel, whether it is
    // shown or not.
    TKanal& src = AddConst(rec, view, "E", 'D', 500, 0, false);
    for (int j = 0; j < 500; ++j) src.WriteSamples().Values()[std::size_t(j)] = float(j - 250);
    view.SelectedChannel = 0;
    const TFormula f{2, -1, 0.5, 3};
    const int i = ConvertByFormula(rec, view, f, QStringLiteral("V/m"));
    ASSERT_EQ(i, 1);
    const TKanal& k = *rec.Channel(i);
    EXPECT_EQ(k.Name, QStringLiteral("E in V/m"));
    EXPECT_EQ(k.UnitCode, 'E');
    EXPECT_EQ(k.UnitText, QStringLiteral("V/m"));
    EXPECT_EQ(k.Color, view.ChannelPalette[1]);
    ASSERT_EQ(k.SampleCount(), 500);
    // Both ends and the samples around zero, where the sign changes. For j = 251, v = 1 and the
    // result is 2 - 1 + 0.5 + 3 = 4.5; for j = 249, v = -1 and it is 2 + 1 + 0.5 + 3 = 6.5, the
    // root being taken of the absolute value.
    for (int j : {0, 1, 249, 250, 251, 499}) {
        const double v = j - 250;
        EXPECT_EQ(k.Values()[std::size_t(j)], float(2 * v * v - v + 0.5 + 3 * std::sqrt(std::fabs(v)))) << j;
        EXPECT_EQ(k.EventMarks()[std::size_t(j)], 0);
    }
    EXPECT_TRUE(view.ChannelShown[1]);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(src.SampleCount(), 500);  // the source stays
    EXPECT_EQ(src.Values()[0], -250.0f);
}

// Only the known unit texts get a code of their own. Any other, the empty one included, gives '_'
// and no unit text, but the channel's name still carries what was entered.
TEST(ConvertByFormula, UnitTextsAndRefusals) {
    struct Case {
        const char* unit;
        char code;
        const char* text;
    } cases[] = {{"V/m", 'E', "V/m"}, {"uW/m^2", 'P', "uW/m^2"}, {"mV/m", 'D', "mV/m"}, {"nT", 'B', "nT"},
                 {"mW/m^2", '_', ""}, {"kA/m", '_', ""},         {"", '_', ""}};
    for (const Case& c : cases) {
        TRecording rec;
        TViewState view;
        AddConst(rec, view, "X", 'B', 3, 2);
        view.SelectedChannel = 0;
        const TKanal& k = *rec.Channel(ConvertByFormula(rec, view, TFormula{}, QString::fromUtf8(c.unit)));
        EXPECT_EQ(k.Name, QStringLiteral("X in ") + QString::fromUtf8(c.unit));
        EXPECT_EQ(k.UnitCode, c.code) << c.unit;
        EXPECT_EQ(k.UnitText, QString::fromUtf8(c.text)) << c.unit;
    }

    TRecording rec;

    TViewState view;
    AddConst(rec, view, "X", 'B', 3, 1e30f);
    view.SelectedChannel = 0;
    try {
        // 1e99 × (1e30)² is about 1e159, which a double can hold but a float cannot, so the value
        // turns infinite only when it is stored as a sample. The new channel must then be dropped,
        // not left in the list.
        ConvertByFormula(rec, view, TFormula{1e99, 0, 0, 0}, QStringLiteral("V/m"));
        ADD_FAILURE() << "infinite values were kept";
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid floating point operation\r\nX"));
    }
    EXPECT_EQ(rec.ChannelCount(), 1);
    EXPECT_FALSE(rec.Modified);
    view.SelectedChannel = -1;
    EXPECT_EQ(ConvertByFormula(rec, view, TFormula{}, QStringLiteral("V/m")), -1);
}

TEST(ConvertHF, AbsoluteProductInMicrowattsPerSquareMetre) {
    TRecording rec;
    TViewState view;
    TKanal& mv = AddConst(rec, view, "U", 'U', 3, 0);
    mv.WriteSamples().Values() = {1500.0f, -200.0f, 0.5f};
    AddConst(rec, view, "V", 'u', 1, 1.5f);
    view.SelectedChannel = 0;
    // Range 1 with voltage 0 has the factor 0.01, so 1500 mV give 15 and -200 mV give 2.
    int i = ConvertHF(rec, view, GetFactor(1, 0));
    ASSERT_EQ(i, 2);
    const TKanal& hf = *rec.Channel(i);
    EXPECT_EQ(hf.Name, QStringLiteral("HF"));
    EXPECT_EQ(hf.UnitCode, 'P');
    EXPECT_EQ(hf.UnitText, QStringLiteral("uW/m^2"));
    EXPECT_EQ(hf.Values()[0], 15.0f);
    EXPECT_EQ(hf.Values()[1], 2.0f);  // a negative voltage gives a positive power density
    EXPECT_TRUE(view.ChannelShown[2]);
    EXPECT_TRUE(rec.Modified);

    view.SelectedChannel = 0;
    // Range 6 with voltage 1 has the factor 2000, so 0.5 mV give 1000.
    EXPECT_EQ(rec.Channel(ConvertHF(rec, view, GetFactor(6, 1)))->Values()[2], 1000.0f);
    // Volts are read as millivolts.
    view.SelectedChannel = 1;
    // 1.5 V count as 1500 mV, and with the factor 0.01 that gives the same 15 as the channel in
    // millivolts.
    EXPECT_EQ(rec.Channel(ConvertHF(rec, view, GetFactor(1, 0)))->Values()[0], 15.0f);
    view.SelectedChannel = -1;
    EXPECT_EQ(ConvertHF(rec, view, 1.0), -1);
}

TEST(HFFactor, EveryRangeAndVoltage) {
    // µW/m² per mV: full scale ÷ (1000 × output voltage).
    const double want[kHFRangeCount][kHFVoltageCount] = {{0.001, 0.002}, {0.01, 0.02}, {0.1, 0.2},  {1, 2},
                                                         {10, 20},       {100, 200},   {1000, 2000}};
    for (int r = 0; r < kHFRangeCount; ++r)
        for (int v = 0; v < kHFVoltageCount; ++v) EXPECT_DOUBLE_EQ(GetFactor(r, v), want[r][v]) << r << "," << v;
    // An index just outside the table on either side yields 0 and must not read past it; the valid
    // ranges are 0 to 6 and the valid voltages 0 and 1.
    for (auto [r, v] : {std::pair{-1, 0}, {7, 0}, {0, -1}, {0, 2}}) EXPECT_EQ(GetFactor(r, v), 0.0) << r << "," << v;
}

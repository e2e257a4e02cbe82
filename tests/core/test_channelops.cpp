#include "core/ops/channelops.h"

#include "core/base/parallelblocks.h"
#include "core/ops/hffactor.h"
#include "core/text/messages.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace kav;

namespace {

void Fill(TRecording& rec, int n) {
    for (int i = 0; i < n; ++i) rec.Channels.push_back(std::make_unique<TKanal>(QStringLiteral("K%1").arg(i), 'B'));
}

}  // namespace

TEST(DeleteChannel, LastChannelTakesTheFreedPlace) {
    TRecording rec;
    Fill(rec, 4);
    rec.ChannelShown[1] = false;
    rec.ChannelShown[3] = true;
    rec.SelectedChannel = 3;
    DeleteChannel(rec, 1);
    ASSERT_EQ(rec.ChannelCount(), 3);
    EXPECT_EQ(rec.Channels[1]->Name, QStringLiteral("K3"));
    EXPECT_TRUE(rec.ChannelShown[1]);
    EXPECT_FALSE(rec.ChannelShown[3]);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(rec.SelectedChannel, 2);  // past the end before: now a valid index

    TRecording one;
    Fill(one, 1);
    one.ChannelShown[0] = true;
    one.SelectedChannel = 0;
    DeleteChannel(one, 0);
    EXPECT_EQ(one.ChannelCount(), 0);
    EXPECT_FALSE(one.ChannelShown[0]);
    EXPECT_EQ(one.SelectedChannel, -1);

    DeleteChannel(rec, 7);  // no such channel
    EXPECT_EQ(rec.ChannelCount(), 3);

    // Taking hands the channel over instead of freeing it; taking the last one leaves no gap.
    TKanal* last = rec.Channels[2].get();
    const std::unique_ptr<TKanal> taken = TakeChannel(rec, 2);
    EXPECT_EQ(taken.get(), last);
    ASSERT_EQ(rec.ChannelCount(), 2);
    EXPECT_NE(rec.Channels[1], nullptr);
    EXPECT_EQ(TakeChannel(rec, 7), nullptr);
}

TEST(DeleteChannel, CombinedChannelKeepsItsValuesWithoutTheDeletedChild) {
    TRecording rec;
    Fill(rec, 3);
    TKanal* sum = rec.Channels[2].get();
    sum->AddChild(rec.Channels[0].get());
    sum->AddChild(rec.Channels[1].get());
    DeleteChannel(rec, 0);
    EXPECT_TRUE(sum->Children.empty());  // no reference to the freed channel, no recomputation
}

namespace {

// Channels named after their place with constant values, all shown unless said otherwise.
TKanal& AddConst(TRecording& rec, const char* name, char unit, int samples, float value, bool shown = true) {
    auto k = std::make_unique<TKanal>(QString::fromLatin1(name), unit);
    k->SetSampleCount(samples);
    std::ranges::fill(k->WriteSamples().Values(), value);
    std::ranges::fill(k->WriteSamples().EventMarks(), 1);
    rec.ChannelShown[std::size_t(rec.ChannelCount())] = shown;
    rec.Channels.push_back(std::move(k));
    return *rec.Channels.back();
}

}  // namespace

TEST(SumChannels, RootOfTheSumOfSquaresOfTheShownChannels) {
    TRecording rec;
    TKanal& x = AddConst(rec, "X", 'B', 1000, 3);
    AddConst(rec, "hidden", 'B', 1000, 100, false);
    TKanal& y = AddConst(rec, "Y", 'B', 1000, 4);
    x.Criterion.Threshold = 7;
    y.Criterion = {0, 999, 50, 11, fs_relAnst};
    rec.SelectedChannel = 1;  // the reference unit need not come from a shown channel
    const std::uint64_t before = x.ValuesVersion();

    const int i = SumChannels(rec);
    ASSERT_EQ(i, 3);
    const TKanal& sum = *rec.Channel(3);
    EXPECT_EQ(sum.Name, QStringLiteral("X Y"));
    EXPECT_EQ(sum.UnitCode, 'B');
    EXPECT_EQ(sum.Color, rec.ChannelPalette[3]);
    EXPECT_EQ(sum.Children, (std::vector<TKanal*>{&x, &y}));
    EXPECT_EQ(sum.Criterion, y.Criterion);  // those of the last child
    ASSERT_EQ(sum.SampleCount(), 1000);
    EXPECT_TRUE(std::all_of(sum.Values().begin(), sum.Values().end(), [](float v) { return v == 5.0f; }));
    EXPECT_TRUE(std::all_of(sum.EventMarks().begin(), sum.EventMarks().end(), [](auto m) { return m == 0; }));
    EXPECT_NE(sum.ValuesVersion(), before);
    EXPECT_FALSE(rec.ChannelShown[3]);
    EXPECT_FALSE(rec.Modified);
}

TEST(SumChannels, NamesAndEmptySums) {
    SetCurrentLanguage(LangEnglish);
    TRecording rec;
    AddConst(rec, "3D", 'B', 10, 1);
    AddConst(rec, " Y\t", 'B', 10, 1);
    rec.SelectedChannel = 0;
    EXPECT_EQ(SumChannelsName(rec), QStringLiteral("Total  Y"));

    rec.ChannelShown.fill(false);
    const int i = SumChannels(rec);
    ASSERT_EQ(i, 2);
    EXPECT_TRUE(rec.Channel(i)->Name.isEmpty());
    EXPECT_TRUE(rec.Channel(i)->Children.empty());
    EXPECT_EQ(rec.Channel(i)->SampleCount(), 0);

    rec.SelectedChannel = -1;
    EXPECT_EQ(SumChannels(rec), -1);
    EXPECT_EQ(rec.ChannelCount(), 3);
}

TEST(SumChannels, RefusalsChangeNothing) {
    SetCurrentLanguage(LangEnglish);
    TRecording rec;
    AddConst(rec, "nT", 'B', 10, 1);
    AddConst(rec, "mG", 'b', 10, 1);
    rec.SelectedChannel = 0;
    try {
        SumChannels(rec);
        ADD_FAILURE() << "a sum of nT and mG was made";
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Only channels with the same unit can be added"));
    }
    EXPECT_EQ(rec.ChannelCount(), 2);

    // A full list: no 129th channel, by any of the operations that add one.
    rec.ChannelShown[1] = false;
    while (rec.ChannelCount() < kMaxChannels) AddConst(rec, "more", 'U', 10, 1, false);
    EXPECT_THROW(SumChannels(rec), KavError);
    EXPECT_THROW(ConvertByFormula(rec, TFormula{}, QStringLiteral("V/m")), KavError);
    rec.SelectedChannel = kMaxChannels - 1;
    EXPECT_THROW(ConvertHF(rec, 1.0), KavError);
    EXPECT_EQ(rec.ChannelCount(), kMaxChannels);
    EXPECT_FALSE(rec.Modified);
}

TEST(SumChannels, LongRecordingsOnEveryCore) {
    // Long enough to be split over threads: every block must be combined, the block edges too.
    TRecording rec;
    const int n = 3 * int(kParallelMinimum) + 7;
    TKanal& a = AddConst(rec, "A", 'B', n, 0);
    TKanal& b = AddConst(rec, "B", 'B', n - 5, 0);  // shorter: contributes nothing at its end
    for (int j = 0; j < n; ++j) a.WriteSamples().Values()[std::size_t(j)] = float(j % 1000);
    for (int j = 0; j < n - 5; ++j) b.WriteSamples().Values()[std::size_t(j)] = 2.0f;
    rec.SelectedChannel = 0;
    const TKanal& sum = *rec.Channel(SumChannels(rec));
    ASSERT_EQ(sum.SampleCount(), n);
    int wrong = 0;
    for (int j = 0; j < n; ++j) {
        const double x = j % 1000, y = j < n - 5 ? 2.0 : 0.0;
        wrong += sum.Values()[std::size_t(j)] != float(std::sqrt(x * x + y * y));
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ConvertTeslaGauss, NanoteslaToMilligaussAndBack) {
    TRecording rec;
    TKanal& k = AddConst(rec, "X", 'B', 2, 0);
    k.WriteSamples().Values() = {250.0f, 1.0f};
    k.Criterion = {0, 1, 2, 40, fs_schwelle};
    k.Stats.Params = k.Criterion;
    rec.SelectedChannel = 0;
    const std::uint64_t v0 = k.ValuesVersion();

    EXPECT_EQ(ConvertTeslaGauss(rec), 'b');
    EXPECT_EQ(k.UnitText, QStringLiteral("mG"));
    EXPECT_EQ(k.Values()[0], 2.5f);
    EXPECT_EQ(k.Values()[1], 0.01f);
    EXPECT_EQ(k.EventMarks()[0], 0);
    EXPECT_NE(k.ValuesVersion(), v0);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 0.4);  // the criterion follows the unit
    EXPECT_TRUE(rec.Modified);
    EXPECT_FALSE(k.Criterion == k.Stats.Params);  // the next UpdateStats recomputes
    k.UpdateStats();
    EXPECT_TRUE(k.StatsValid());
    EXPECT_FLOAT_EQ(float(k.Stats.Maximum), 2.5f);

    EXPECT_EQ(ConvertTeslaGauss(rec), 'B');
    EXPECT_EQ(k.UnitText, QStringLiteral("nT"));
    EXPECT_FLOAT_EQ(k.Values()[0], 250.0f);
    EXPECT_FLOAT_EQ(k.Values()[1], 1.0f);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 40);

    // A relative criterion is a ratio; a criterion not chosen yet stays unchosen.
    k.Criterion = {0, 1, 2, 1.5, fs_relAnst};
    ConvertTeslaGauss(rec);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, 1.5);
    k.Criterion.Threshold = -1;
    ConvertTeslaGauss(rec);
    EXPECT_DOUBLE_EQ(k.Criterion.Threshold, -1);
}

TEST(ConvertTeslaGauss, SumsNeverMixTheUnits) {
    // S = X,Y; T = S,Z. Converting X or S must not let a later recomputation of T mix nT and mG.
    TRecording rec;
    TKanal& x = AddConst(rec, "X", 'B', 4, 300);
    AddConst(rec, "Y", 'B', 4, 400);
    TKanal& z = AddConst(rec, "Z", 'B', 4, 1200, false);
    rec.SelectedChannel = 0;
    TKanal& s = *rec.Channel(SumChannels(rec));
    rec.ChannelShown.fill(false);
    rec.ChannelShown[2] = rec.ChannelShown[3] = true;
    TKanal& t = *rec.Channel(SumChannels(rec));
    EXPECT_EQ(t.Values()[0], 1300.0f);

    ConvertTeslaGauss(rec);  // X
    EXPECT_TRUE(s.Children.empty());
    t.Recompute3D();
    EXPECT_EQ(s.Values()[0], 500.0f);  // in nT as before, never again recomputed
    EXPECT_EQ(t.Values()[0], 1300.0f);
    rec.SelectedChannel = 3;
    ConvertTeslaGauss(rec);  // S
    EXPECT_TRUE(s.Children.empty());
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
        AddConst(rec, "X", 'B', 20, 3);
        AddConst(rec, "Y", 'B', 20, 4);
        AddConst(rec, "Z", 'B', 20, 12);
        rec.TimeAxis.resize(20);
        for (int i = 0; i < 20; ++i) rec.TimeAxis[std::size_t(i)] = 45000 + i / 86400.0;
        rec.ViewTo = 19;
        rec.Channel(0)->WriteSamples().Values()[5] = 9;  // some spread, so the statistics are valid
        rec.SelectedChannel = 0;
        const int first = SumChannels(rec);
        TKanal& xyz = *rec.Channel(first);
        UpdateStatsForView(rec, first, 100);
        ASSERT_TRUE(xyz.StatsValid());
        const double maxBefore = xyz.Stats.Maximum;
        EXPECT_FLOAT_EQ(xyz.Values()[0], 13.0f);

        rec.SelectedChannel = 2;
        if (c.deleteZ) DeleteChannel(rec, 2);  // the sum moves into place 2
        else ConvertTeslaGauss(rec);
        ASSERT_EQ(rec.IndexOf(&xyz), c.deleteZ ? 2 : 3);
        rec.ChannelShown.fill(false);
        rec.ChannelShown[0] = rec.ChannelShown[std::size_t(rec.IndexOf(&xyz))] = true;
        rec.SelectedChannel = 0;
        const int second = SumChannels(rec);
        EXPECT_FLOAT_EQ(xyz.Values()[0], 13.0f);
        EXPECT_FLOAT_EQ(rec.Channel(second)->Values()[0], float(std::sqrt(9.0 + 169.0)));
        UpdateStatsForView(rec, rec.IndexOf(&xyz), 100);
        EXPECT_DOUBLE_EQ(xyz.Stats.Maximum, maxBefore);
        EXPECT_DOUBLE_EQ(xyz.Stats.Maximum, *std::max_element(xyz.Values().begin(), xyz.Values().end()));
    }
}

TEST(SumChannels, RecomputingMarksTheStatisticsStale) {
    TRecording rec;
    TKanal& x = AddConst(rec, "X", 'B', 10, 3);
    AddConst(rec, "Y", 'B', 10, 4);
    x.WriteSamples().Values()[2] = 30;
    rec.SelectedChannel = 0;
    TKanal& sum = *rec.Channel(SumChannels(rec));
    sum.Criterion = {0, 9, 10, 100, fs_schwelle};
    sum.UpdateStats();
    ASSERT_TRUE(sum.StatsValid());
    EXPECT_FLOAT_EQ(float(sum.Stats.Maximum), float(std::sqrt(900.0 + 16.0)));

    x.WriteSamples().Values()[2] = 300;
    sum.Recompute3D();
    EXPECT_FALSE(sum.StatsValid());
    sum.UpdateStats();  // the same request as before, but new values
    EXPECT_FLOAT_EQ(float(sum.Stats.Maximum), float(std::sqrt(90000.0 + 16.0)));
}

// The statistics of a new channel match what the screen's run for the view gives, including the
// edges per hour, which need the view's sample interval.
TEST(UpdateStatsForView, AsTheScreenRunWouldLeaveThem) {
    TRecording rec;
    TKanal& x = AddConst(rec, "X", 'B', 3600, 0);
    for (int i = 0; i < 3600; ++i) x.WriteSamples().Values()[std::size_t(i)] = (i % 600) < 10 ? 1000.0f : 0.0f;  // 6 bursts
    rec.TimeAxis.resize(3600);
    for (int i = 0; i < 3600; ++i) rec.TimeAxis[std::size_t(i)] = 45000 + i / 86400.0;  // one second apart
    rec.ViewFrom = 0;
    rec.ViewTo = 3599;
    x.Criterion.Threshold = 500;
    x.Criterion.Kind = fs_schwelle;
    rec.SelectedChannel = 0;
    const int i = SumChannels(rec);
    UpdateStatsForView(rec, i, 800);
    const TKanal& sum = *rec.Channel(i);
    EXPECT_EQ(sum.Criterion, (TKanalStatParams{0, 3599, 800, 500, fs_schwelle}));
    EXPECT_EQ(sum.Stats.Params, sum.Criterion);
    EXPECT_NEAR(sum.Stats.EdgesPerHour, 5 * 3600.0 / 3599.0, 1e-6);  // the burst at sample 0 is no crossing
}

TEST(ConvertTeslaGauss, OtherUnitsAndNoSelection) {
    TRecording rec;
    AddConst(rec, "E", 'E', 2, 7);
    rec.SelectedChannel = 0;
    EXPECT_EQ(ConvertTeslaGauss(rec), 0);
    rec.SelectedChannel = -1;
    EXPECT_EQ(ConvertTeslaGauss(rec), 0);
    EXPECT_EQ(rec.Channel(0)->Values()[0], 7.0f);
    EXPECT_FALSE(rec.Modified);
}

TEST(ConvertByFormula, NewShownChannelWithTheFormulaApplied) {
    TRecording rec;
    TKanal& src = AddConst(rec, "E", 'D', 500, 0, false);
    for (int j = 0; j < 500; ++j) src.WriteSamples().Values()[std::size_t(j)] = float(j - 250);
    rec.SelectedChannel = 0;
    const TFormula f{2, -1, 0.5, 3};
    const int i = ConvertByFormula(rec, f, QStringLiteral("V/m"));
    ASSERT_EQ(i, 1);
    const TKanal& k = *rec.Channel(i);
    EXPECT_EQ(k.Name, QStringLiteral("E in V/m"));
    EXPECT_EQ(k.UnitCode, 'E');
    EXPECT_EQ(k.UnitText, QStringLiteral("V/m"));
    EXPECT_EQ(k.Color, rec.ChannelPalette[1]);
    ASSERT_EQ(k.SampleCount(), 500);
    for (int j : {0, 1, 249, 250, 251, 499}) {
        const double v = j - 250;
        EXPECT_EQ(k.Values()[std::size_t(j)], float(2 * v * v - v + 0.5 + 3 * std::sqrt(std::fabs(v)))) << j;
        EXPECT_EQ(k.EventMarks()[std::size_t(j)], 0);
    }
    EXPECT_TRUE(rec.ChannelShown[1]);
    EXPECT_TRUE(rec.Modified);
    EXPECT_EQ(src.SampleCount(), 500);  // the source stays
    EXPECT_EQ(src.Values()[0], -250.0f);
}

TEST(ConvertByFormula, UnitTextsAndRefusals) {
    struct Case {
        const char* unit;
        char code;
        const char* text;
    } cases[] = {{"V/m", 'E', "V/m"}, {"uW/m^2", 'P', "uW/m^2"}, {"mV/m", 'D', "mV/m"}, {"nT", 'B', "nT"},
                 {"mW/m^2", '_', ""},  {"kA/m", '_', ""},         {"", '_', ""}};
    for (const Case& c : cases) {
        TRecording rec;
        AddConst(rec, "X", 'B', 3, 2);
        rec.SelectedChannel = 0;
        const TKanal& k = *rec.Channel(ConvertByFormula(rec, TFormula{}, QString::fromUtf8(c.unit)));
        EXPECT_EQ(k.Name, QStringLiteral("X in ") + QString::fromUtf8(c.unit));
        EXPECT_EQ(k.UnitCode, c.code) << c.unit;
        EXPECT_EQ(k.UnitText, QString::fromUtf8(c.text)) << c.unit;
    }

    TRecording rec;
    AddConst(rec, "X", 'B', 3, 1e30f);
    rec.SelectedChannel = 0;
    try {
        ConvertByFormula(rec, TFormula{1e99, 0, 0, 0}, QStringLiteral("V/m"));
        ADD_FAILURE() << "infinite values were kept";
    } catch (const KavError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid floating point operation\r\nX"));
    }
    EXPECT_EQ(rec.ChannelCount(), 1);
    EXPECT_FALSE(rec.Modified);
    rec.SelectedChannel = -1;
    EXPECT_EQ(ConvertByFormula(rec, TFormula{}, QStringLiteral("V/m")), -1);
}

TEST(ConvertHF, AbsoluteProductInMicrowattsPerSquareMetre) {
    TRecording rec;
    TKanal& mv = AddConst(rec, "U", 'U', 3, 0);
    mv.WriteSamples().Values() = {1500.0f, -200.0f, 0.5f};
    AddConst(rec, "V", 'u', 1, 1.5f);
    rec.SelectedChannel = 0;
    int i = ConvertHF(rec, GetFactor(1, 0));
    ASSERT_EQ(i, 2);
    const TKanal& hf = *rec.Channel(i);
    EXPECT_EQ(hf.Name, QStringLiteral("HF"));
    EXPECT_EQ(hf.UnitCode, 'P');
    EXPECT_EQ(hf.UnitText, QStringLiteral("uW/m^2"));
    EXPECT_EQ(hf.Values()[0], 15.0f);
    EXPECT_EQ(hf.Values()[1], 2.0f);  // a negative voltage gives a positive power density
    EXPECT_TRUE(rec.ChannelShown[2]);
    EXPECT_FALSE(hf.StatsValid());
    EXPECT_TRUE(rec.Modified);

    rec.SelectedChannel = 0;
    EXPECT_EQ(rec.Channel(ConvertHF(rec, GetFactor(6, 1)))->Values()[2], 1000.0f);
    // Volts are read as millivolts.
    rec.SelectedChannel = 1;
    EXPECT_EQ(rec.Channel(ConvertHF(rec, GetFactor(1, 0)))->Values()[0], 15.0f);
    rec.SelectedChannel = -1;
    EXPECT_EQ(ConvertHF(rec, 1.0), -1);
}

TEST(HFFactor, EveryRangeAndVoltage) {
    // µW/m² per mV: full scale ÷ (1000 × output voltage).
    const double want[kHFRangeCount][kHFVoltageCount] = {
        {0.001, 0.002}, {0.01, 0.02}, {0.1, 0.2}, {1, 2}, {10, 20}, {100, 200}, {1000, 2000}};
    for (int r = 0; r < kHFRangeCount; ++r)
        for (int v = 0; v < kHFVoltageCount; ++v) EXPECT_DOUBLE_EQ(GetFactor(r, v), want[r][v]) << r << "," << v;
    for (auto [r, v] : {std::pair{-1, 0}, {7, 0}, {0, -1}, {0, 2}}) EXPECT_EQ(GetFactor(r, v), 0.0) << r << "," << v;
}

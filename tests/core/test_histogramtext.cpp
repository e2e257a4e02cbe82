/*
 * Checks the text form of the histograms in view: for each shown channel a line with its name,
 * then one line per bin with lower edge, upper edge, count and cumulative count. The figures are
 * put into a TViewStats by hand, so only the formatting is tested and no statistics are computed.
 * Recording, view and statistics are matched by channel index, which the helper Add keeps in step.
 */
#include "core/ops/histogramtext.h"

#include "core/text/messages.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kav;

namespace {

// A channel with the given figures in stats.
TKanal& Add(TRecording& rec, TViewState& view, TViewStats& stats, const char* name, bool shown, double min, double max,
            std::vector<std::int32_t> hist) {
    // The channel itself gets no samples; all that the text shows comes from figures.
    auto k = std::make_unique<TKanal>(QString::fromLatin1(name), 'B');
    auto figures = std::make_shared<TKanal::RangeStats>();
    figures->Stats.Minimum = min;
    figures->Stats.Maximum = max;
    figures->Stats.Histogram = std::move(hist);
    stats.Channels.push_back(std::move(figures));
    // ChannelCount is still the index of the new channel here, so this must come before the
    // push_back below.
    view.ChannelShown[std::size_t(rec.ChannelCount())] = shown;
    rec.Channels.push_back(std::move(k));
    // The channel is owned by a pointer in the list, so the reference stays valid when more
    // channels are added.
    return *rec.Channels.back();
}

}  // namespace

// Ten bins over 0 to 20 are 2 wide, and the last cumulative count, 5 + 3 + 2 = 10, is the number
// of samples. The text ends every line with a newline, the last one too.
TEST(HistogramData, BinEdgesCountsAndCumulativeCounts) {
    TRecording rec;
    TViewState view;
    TViewStats stats;
    Add(rec, view, stats, "X", true, 0, 20, {5, 3, 0, 0, 0, 0, 0, 0, 0, 2});
    const QStringList lines = HistogramDataLines(rec, view, stats);
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("X"));
    EXPECT_EQ(lines[1], QStringLiteral("      0.00       2.00          5          5"));
    EXPECT_EQ(lines[2], QStringLiteral("      2.00       4.00          3          8"));
    EXPECT_EQ(lines[10], QStringLiteral("     18.00      20.00          2         10"));
    EXPECT_EQ(HistogramDataText(rec, view, stats), lines.join(u'\n') + u'\n');
}

// A hidden channel leaves no trace, while a shown one with an empty histogram still gives its
// name. The channel 3D appears under its translated title, and its three bins over -1.5 to 1.5 are
// 1 wide.
TEST(HistogramData, ShownChannelsInListOrder) {
    TRecording rec;
    TViewState view;
    TViewStats stats;
    Add(rec, view, stats, "3D", true, -1.5, 1.5, {1, 2, 3});
    Add(rec, view, stats, "hidden", false, 0, 1, {4, 4});
    Add(rec, view, stats, "never computed", true, 0, 0, {});
    Add(rec, view, stats, "Y", true, 100000, 100001, {7});
    const QStringList want = {Msg(MsgId::Total78),
                              QStringLiteral("     -1.50      -0.50          1          1"),
                              QStringLiteral("     -0.50       0.50          2          3"),
                              QStringLiteral("      0.50       1.50          3          6"),
                              QStringLiteral("never computed"),
                              QStringLiteral("Y"),
                              QStringLiteral(" 100000.00  100001.00          7          7")};
    EXPECT_EQ(HistogramDataLines(rec, view, stats), want);

    view.ChannelShown.fill(false);
    EXPECT_TRUE(HistogramDataText(rec, view, stats).isEmpty());
}

TEST(HistogramData, DecimalSeparatorOfTheNumberFormat) {
    TRecording rec;
    TViewState view;
    TViewStats stats;
    Add(rec, view, stats, "X", true, 0, 5, {1, 1});
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QStringList lines = HistogramDataLines(rec, view, stats);
    // The default locale belongs to the whole process, so it is reset before the first check that
    // could leave the test early.
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QStringLiteral("      2,50       5,00          1          2"));
}

// Pasted into a spreadsheet, a channel name never runs as a formula: it gets the apostrophe that
// every other spreadsheet text gets.
TEST(HistogramData, FormulaLikeNamesStayText) {
    TRecording rec;
    TViewState view;
    TViewStats stats;
    for (const char* name : {"=HYPERLINK(\"http://x\")", "+1", "-X", "@SUM(A1)", "\tTab", "plain"})
        Add(rec, view, stats, name, true, 0, 1, {1});
    QStringList names;
    const QStringList lines = HistogramDataLines(rec, view, stats);
    // Every channel has one bin and so takes two lines, which puts the names at the even indexes.
    for (qsizetype i = 0; i < lines.size(); i += 2) names << lines[i];
    EXPECT_EQ(names, (QStringList{QStringLiteral("'=HYPERLINK(\"http://x\")"), QStringLiteral("'+1"), QStringLiteral("'-X"),
                                  QStringLiteral("'@SUM(A1)"), QStringLiteral("'\tTab"), QStringLiteral("plain")}));
}

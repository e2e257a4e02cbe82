// The exported pictures: the graph as the screen paints it, Copy all and Copy histograms.
#include "tests/render/graphfixture.h"

#include "render/exports.h"
#include "core/view/viewstats.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {

constexpr TColorRGB kColors[] = {RGB(200, 0, 0),   RGB(0, 0, 200),   RGB(0, 150, 0),
                                 RGB(120, 0, 120), RGB(200, 100, 0), RGB(0, 120, 120)};

// 101 samples from half a second past the hour, so that no time grid line falls on the plot's
// left edge; channel k has values around 50 nT and colour kColors[k].
std::unique_ptr<Shown> Channels(int n, std::initializer_list<int> hidden = {}) {
    auto rec = Recording(101, 1.0, Start() + 0.5 * kSecond);
    for (int k = 0; k < n; ++k) {
        const bool shown = std::find(hidden.begin(), hidden.end(), k) == hidden.end();
        AddChannel(
            *rec, "Channel", 'B', kColors[k], [k](int i) { return float(45 + (i * (k + 3)) % 11); }, shown);
    }
    rec->view.SelectedChannel = 0;
    return rec;
}

// First and last row of colour c in column x within rows y0..y1-1; -1 when there is none.
std::pair<int, int> Rows(const QImage& img, int x, int y0, int y1, TColorRGB c) {
    int first = -1, last = -1;
    for (int y = y0; y < y1; ++y) {
        if (At(img, x, y) != c) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

bool AllWhite(const QImage& img, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (At(img, x, y) != kWhite) return false;
    return true;
}

// Per band of `height` rows: the colour strip of the k-th shown channel's box starts the same
// distance below the band's top (under the name) and ends 4 rows above the band's end.
void ExpectBands(const QImage& img, int height, const std::vector<TColorRGB>& colors) {
    int nameRows = -1;
    for (int k = 0; k < int(colors.size()); ++k) {
        const int top = k * height;
        const auto [first, last] = Rows(img, 5, top, top + height, colors[std::size_t(k)]);
        EXPECT_EQ(last, top + height - 5) << "band " << k;
        if (k == 0) nameRows = first - top;
        EXPECT_EQ(first - top, nameRows) << "band " << k;
        EXPECT_FALSE(AllWhite(img, 0, top, 60, top + nameRows)) << "no name in band " << k;
    }
    EXPECT_GT(nameRows, 8);
}

}  // namespace

TEST(CopyAll, BandsOfTheShownChannelsAtTheLeftAndTheGraphFrom375) {
    auto rec = Channels(4, {1});
    rec->Comments.Add(QStringLiteral("CNote"), 50);
    makestats(*rec, false, 1000);
    GraphOptions opt;
    opt.onScreen = true;  // always drawn in the export form
    const QImage img = RenderCopyAll(*rec, rec->view, rec->stats, opt);
    ASSERT_EQ(img.size(), QSize(1500, 1000));
    ExpectBands(img, 333, {kColors[0], kColors[2], kColors[3]});

    // The plot begins at column 375 (its lowest evaluation band), the boxes end before it.
    EXPECT_EQ(At(img, 374, 970), kWhite);
    EXPECT_EQ(At(img, 375, 970), Rgb(EvaluationBandColor(0)));
    EXPECT_EQ(At(img, 1400, 970), Rgb(EvaluationBandColor(0)));

    rec->view.ChannelShown.fill(false);
    EXPECT_TRUE(RenderCopyAll(*rec, rec->view, rec->stats, opt).isNull());
}

TEST(CopyAll, BoxesThatDoNotFitStayInTheirBands) {
    auto rec = Channels(6);
    makestats(*rec, false, 1000);
    const QImage img = RenderCopyAll(*rec, rec->view, rec->stats, {});
    const int h = 1000 / 6;
    const int nameRows = Rows(img, 5, 0, h, kColors[0]).first;
    for (int k = 1; k < 6; ++k)
        EXPECT_TRUE(AllWhite(img, 150, k * h, 375, k * h + nameRows)) << "figures of band " << k - 1 << " in the next name";
}

TEST(Histograms, TheShownChannelsOnly) {
    auto rec = Channels(3, {1});
    makestats(*rec, true, 40);
    const QImage img = RenderHistograms(*rec, rec->view, rec->stats);
    ASSERT_EQ(img.size(), QSize(256, 384));
    ExpectBands(img, 192, {kColors[0], kColors[2]});

    rec->view.ChannelShown.fill(false);
    EXPECT_TRUE(RenderHistograms(*rec, rec->view, rec->stats).isNull());
}

TEST(GraphImage, TheStatisticsAsTheyAreAndAnXForAnEmptyView) {
    auto rec = Recording(101);
    AddChannel(*rec, "X", 'B', kRed, [](int i) { return float(i); });
    AddChannel(
        *rec, "hidden", 'B', kBlue, [](int i) { return float(i); }, false);
    rec->view.SelectedChannel = 0;
    rec->view.ViewFrom = 10;
    rec->view.ViewTo = 30;
    GraphOptions opt;
    opt.showEdges = true;
    makestats(*rec, opt.showEdges, 300);
    const QImage img = RenderGraphImage(*rec, rec->view, rec->stats, 300, 200, opt);
    ASSERT_EQ(img.size(), QSize(300, 200));
    QImage again = Blank(300, 200);
    QPainter p(&again);
    GraphPaintResult painted;
    EXPECT_EQ(PaintGraphView(p, 300, 200, *rec, rec->view, rec->stats, opt, &painted), QString());
    p.end();
    EXPECT_EQ(painted.YTop, 50) << "the top for the view's maximum of 30";
    EXPECT_EQ(again, img);

    rec->view.ViewTo = 10;
    const QImage empty = RenderGraphImage(*rec, rec->view, rec->stats, 300, 200, opt);
    EXPECT_EQ(At(empty, 0, 0), kBlack);
    EXPECT_EQ(At(empty, 150, 100), kBlack);
    EXPECT_EQ(At(empty, 150, 20), kWhite);
}

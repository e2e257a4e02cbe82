// The curve of a channel: heights, gaps, markers, clipping, and the min-max pyramid drawing the
// same picture as the walk over every sample.
#include "tests/render/graphfixture.h"
#include "core/model/minmaxpyramid.h"

#include "core/view/viewstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace rt;

namespace {

const QColor kCurve(255, 0, 0);
constexpr TColorRGB kGray = RGB(160, 160, 164);  // Qt::gray, the background of these pictures

TKanal Channel(int n, const std::function<float(int)>& f) {
    TKanal k(QStringLiteral("X"), 'B');
    k.SetSampleCount(n);
    for (int i = 0; i < n; ++i) k.WriteSamples().Values()[std::size_t(i)] = f(i);
    k.ValuesChanged();
    return k;
}

// Draws the whole channel over the full width, with sample 0 at column 0. The gray ground keeps
// the white marker highlight distinguishable from untouched pixels.
QImage Curve(const TKanal& k, int w, int h, double top) {
    QImage img = Blank(w, h, Qt::gray);
    QPainter p(&img);
    p.setPen(QPen(kCurve, 1));
    DrawCurve(p, TRect{0, 0, w, h}, top, 0, k, 0, k.SampleCount() - 1);
    return img;
}

// Column of sample i when n samples span w pixels in n - 1 steps, so n must be at least 2. Px(1,
// 20, 1000) is 52.6 rounded to 53; the last sample gives w itself, one past the last column.
int Px(int i, int n, int w) { return int(std::nearbyint(double(i) / (n - 1) * w)); }

}  // namespace

TEST(Curve, AbsoluteHeightsAndNoLineAlongTheUpperEdge) {
    // 100 samples 4 px apart: -50 (drawn at 50), a run far above the top, then 50 again.
    const TKanal k = Channel(100, [](int i) { return i < 30 ? -50.f : i < 70 ? 500.f : 50.f; });
    // 99 steps on 396 px put sample i at x = 4i: the high run covers samples 30 to 69, x 120 to
    // 276, so the curve rises from 116 to 120 and falls from 276 to 280.
    const QImage img = Curve(k, 396, 100, 100);
    const int y50 = 100 - 51;  // round(50 / 100 * 100) + 1 above the lower edge
    EXPECT_EQ(At(img, 40, y50), Rgb(kCurve)) << "a negative sample is drawn at its magnitude";
    EXPECT_EQ(At(img, 300, y50), Rgb(kCurve));
    EXPECT_EQ(At(img, 120, 0), Rgb(kCurve)) << "the rise reaches the upper edge";
    EXPECT_EQ(At(img, 276, 0), Rgb(kCurve)) << "the fall leaves from the upper edge";
    for (int x : {130, 200, 270}) EXPECT_EQ(At(img, x, 0), kGray) << "no line along the edge at x " << x;
    EXPECT_EQ(At(img, 200, y50), kGray);
}

TEST(Curve, EventMarkLeavesAGap) {
    TKanal k = Channel(100, [](int) { return 50.f; });
    // Sample 50 lies at x = 200, its neighbours at 196 and 204; both joins to it must vanish, not
    // just its own pixel.
    k.WriteSamples().EventMarks()[50] = 1;
    const QImage img = Curve(k, 396, 100, 100);
    const int y = 100 - 51;
    EXPECT_EQ(At(img, 150, y), Rgb(kCurve));
    EXPECT_EQ(At(img, 196, y), Rgb(kCurve)) << "sample 49";
    EXPECT_EQ(At(img, 204, y), Rgb(kCurve)) << "sample 51";
    for (int x = 197; x <= 203; ++x) EXPECT_EQ(At(img, x, y), kGray) << "no join across sample 50 at x " << x;
}

TEST(Curve, MarkersWithShadowOnlyWhenSamplesLieFarApart) {
    const int y = 100 - 51;
    const TColorRGB shadow = RGB(127, 0, 0);
    {
        // 20 samples on 1000 px: 1000 div 19 = 52 px per step.
        const QImage img = Curve(Channel(20, [](int) { return 50.f; }), 1000, 100, 100);
        EXPECT_EQ(At(img, 0, y + 3), kGray) << "the first sample has no marker";
        for (int i = 1; i < 19; ++i) {  // the last one lies on the right edge
            const int x = Px(i, 20, 1000);
            SCOPED_TRACE(i);
            // The flat curve itself only colours row y, so curve colour three rows lower must come
            // from a marker.
            EXPECT_EQ(At(img, x, y + 3), Rgb(kCurve)) << "marker";
            EXPECT_EQ(At(img, x - 2, y - 2), kWhite) << "highlight";
            EXPECT_EQ(At(img, x + 3, y + 4), shadow) << "shadow one pixel lower right";
        }
    }
    {
        // About 20 samples share each column here, and all have the same value, so the curve stays
        // one row high and row y + 1 must remain background.
        const QImage img = Curve(Channel(20001, [](int) { return 50.f; }), 1000, 100, 100);
        EXPECT_EQ(At(img, 500, y), Rgb(kCurve));
        for (int x : {100, 500, 900}) {
            EXPECT_EQ(At(img, x, y + 3), kGray) << "no markers with 20001 samples";
            EXPECT_EQ(At(img, x, y + 1), kGray) << "no shadow";
        }
    }
}

// The pyramid reads each pixel column's extremes instead of walking its samples; the pictures
// must not differ by a single pixel.
TEST(Curve, PyramidDrawsExactlyTheWalksPicture) {
    struct Case {
        int samples;
        int width;
        int from, to;  // view; -1 = the last sample
        // Goes to the view unchanged; unlike in to, a -1 is not replaced here.
        int manualTop;
    };
    // The density runs from about 42 samples per picture column (60000 on 1432) to about 1620
    // (60000 on 37), with whole and partial views.
    const Case cases[] = {
        {60000, 1432, 0, -1, -1},     {60000, 500, 0, -1, 40},   {60000, 37, 0, -1, -1},
        {60000, 300, 777, 41234, -1}, {250001, 1000, 0, -1, 20}, {250001, 613, 100000, 180000, -1},
    };
    for (const Case& c : cases) {
        auto rec = Recording(c.samples, 0.5);
        // The seed depends only on the case, so a failing picture can be reproduced by running the
        // test again.
        std::mt19937 rng(unsigned(c.samples + c.width));
        std::normal_distribution<float> step(0, 2);
        std::uniform_real_distribution<float> u(0, 1);
        for (int ch = 0; ch < 3; ++ch) {
            float v = 10.f * float(ch + 1);
            // The random walk relies on AddChannel calling the function once per sample in rising
            // order. A spike changes only the copy x: at v = 12 it yields 240, and the next sample
            // goes on from 12.
            TKanal& k = AddChannel(*rec, "K", 'B', kFixedChannelColors[std::size_t(ch)], [&](int) {
                v += step(rng);
                float x = v;                   // negative stretches included
                if (u(rng) < 0.003f) x *= 20;  // spikes above the top
                return x;
            });
            for (int i = 0; i < c.samples; ++i)
                if (u(rng) < 0.002f) k.WriteSamples().EventMarks()[std::size_t(i)] = 1;
            // Long gaps besides the scattered single marks: with 60000 samples, channel 0 is
            // marked from 20000 to 20199, which empties whole columns at 1432 px.
            const int run = c.samples / (ch + 3);
            for (int i = run; i < run + 200 * (ch + 1); ++i) k.WriteSamples().EventMarks()[std::size_t(i)] = 1;
            // AddChannel made this call before the event marks were written, so it is repeated
            // after them.
            k.ValuesChanged();
        }
        rec->view.SelectedChannel = 1;
        rec->view.ManualTop = c.manualTop;
        rec->view.ViewFrom = c.from;
        rec->view.ViewTo = c.to < 0 ? c.samples - 1 : c.to;
        // Must follow the view settings above, because the statistics are computed from them and
        // Graph paints with the stored result.
        makestats(*rec, false, c.width);
        for (bool onScreen : {true, false}) {
            // A new cache for each pass, so the second one cannot reuse pyramids from the first;
            // it has to outlive the painting that reads it through opt.
            TMinMaxPyramidCache pyramids;
            GraphOptions opt;
            opt.onScreen = onScreen;
            opt.pyramids = &pyramids;
            const QImage fast = Graph(*rec, c.width, 300, opt);
            opt.pyramids = nullptr;  // every sample walked
            const QImage walk = Graph(*rec, c.width, 300, opt);
            // Stops here on unequal sizes, since the loops below use walk's bounds to read fast.
            ASSERT_EQ(fast.size(), walk.size());
            int diffs = 0, fx = -1, fy = -1;
            for (int y = 0; y < walk.height(); ++y)
                for (int x = 0; x < walk.width(); ++x)
                    if (fast.pixel(x, y) != walk.pixel(x, y) && diffs++ == 0) fx = x, fy = y;
            EXPECT_EQ(diffs, 0) << c.samples << " samples, " << c.width << " px, view " << rec->view.ViewFrom << ".."
                                << rec->view.ViewTo << ", on screen " << onScreen << ": first at " << fx << "," << fy;
        }
    }
}

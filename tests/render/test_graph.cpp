// The whole graph: empty field, value scale and labels, bands, edge strip, comments, audio bars
// and the time grid.
#include "tests/render/graphfixture.h"

#include "core/view/viewstats.h"
#include "tests/common/testutil.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace rt;

namespace {

// A recording of n samples with one shown nT channel of constant value v.
std::unique_ptr<Shown> Flat(int n, float v, char code = 'B') {
    auto rec = Recording(n);
    AddChannel(*rec, "X", code, kRed, [v](int) { return v; });
    makestats(*rec, false, 400);
    return rec;
}

// An 8-bit mono sound file of n samples at 8000 Hz with a rising loudness.
QByteArray Wave(int n) {
    QByteArray data(n, 0);
    for (int i = 0; i < n; ++i) data[i] = char(128 + (i % 2 ? 1 : -1) * (i * 100 / n));
    return kavtest::WaveFile(data);
}

}  // namespace

TEST(Graph, EmptyViewIsAWhiteFieldWithAnX) {
    auto none = Recording(10);  // no channels
    auto reversed = Flat(10, 5);
    reversed->view.ViewFrom = 5;
    reversed->view.ViewTo = 5;
    for (Shown* rec : {none.get(), reversed.get()}) {
        const QImage img = Graph(*rec, 200, 200);
        EXPECT_EQ(At(img, 0, 0), kBlack);
        EXPECT_EQ(At(img, 100, 100), kBlack);
        EXPECT_EQ(At(img, 150, 50), kBlack);
        EXPECT_EQ(At(img, 100, 20), kWhite);
        EXPECT_EQ(At(img, 20, 100), kWhite);
    }
}

TEST(Graph, TopValueFollowsTheLadder) {
    struct Case {
        float value;
        int manualTop;
        double top;
    };
    const Case cases[] = {{57, -1, 100},   {-57, -1, 100},       {3, -1, 10},          {0.01f, -1, 10}, {10, -1, 10},
                          {10.5f, -1, 20}, {200000, -1, 200000}, {250000, -1, 250000}, {57, 30, 30},    {57, 0, 100}};
    for (const Case& c : cases) {
        auto rec = Flat(10, c.value);
        rec->Channels[0]->WriteSamples().Values()[3] = 0;  // not flat: the statistics are valid
        rec->Channels[0]->ValuesChanged();
        makestats(*rec, false, 400);
        rec->view.ManualTop = c.manualTop;
        GraphPaintResult painted;
        Graph(*rec, 400, 200, {}, &painted);
        EXPECT_EQ(painted.YTop, c.top) << c.value << " manual " << c.manualTop;
        EXPECT_EQ(painted.YBottom, 0);
    }
}

TEST(Graph, ValueLabelsCarryADecimalBelowATopOfTwenty) {
    EXPECT_EQ(ValueLabelText(1, 10, 0), QStringLiteral("  1.0"));
    EXPECT_EQ(ValueLabelText(9, 10, 0), QStringLiteral("  9.0"));
    // Label k stands for k tenths of the range: 1.99 here, rounded to one decimal. The top decides
    // on the decimal, not the label's own value, so a top of 20 gives a plain 2. Short texts are
    // padded to five characters, and longer ones such as 180000 are not cut.
    EXPECT_EQ(ValueLabelText(1, 19.9, 0), QStringLiteral("  2.0"));
    EXPECT_EQ(ValueLabelText(1, 20, 0), QStringLiteral("    2"));
    EXPECT_EQ(ValueLabelText(5, 100, 0), QStringLiteral("   50"));
    EXPECT_EQ(ValueLabelText(9, 200000, 0), QStringLiteral("180000"));
    // The default locale belongs to the whole process, so it is set back to C below. The check
    // between them is an EXPECT, which lets the test run on to that reset even when it fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ValueLabelText(1, 10, 0), QStringLiteral("  1,0")) << "the number format's separator";
    QLocale::setDefault(QLocale::c());
}

TEST(Graph, BandsByHeightUnlessTheBackgroundIsWhite) {
    // nT levels 20, 100, 500 on a 500-pixel plot up to 1000.
    QImage img = Blank(50, 500, Qt::gray);
    {
        QPainter p(&img);
        DrawEvaluationBands(p, 'B', TRect{0, 0, 50, 500}, 1000, 0);
    }
    // 20 nT is round(20 / 1000 * 500) = 10 px above the lower edge, 100 nT 50 px, 500 nT 250 px.
    const std::pair<int, int> rowBand[] = {{499, 0}, {490, 0}, {489, 1}, {450, 1}, {449, 2}, {250, 2}, {249, 3}, {0, 3}};
    for (auto [row, band] : rowBand) EXPECT_EQ(At(img, 10, row), Rgb(EvaluationBandColor(band))) << "row " << row;
    EXPECT_EQ(EvaluationBandColor(0), QColor(221, 255, 221));
    EXPECT_EQ(EvaluationBandColor(3), QColor(255, 221, 255));
    {
        QPainter p(&img);
        DrawEvaluationBands(p, 'f', TRect{0, 0, 50, 500}, 1000, 0);  // Hz: no levels
    }
    EXPECT_EQ(At(img, 10, 499), kWhite);

    // In the graph: a low spot of the plot is green for an nT channel, white with the action.
    auto rec = Flat(10, 57);
    GraphOptions opt;
    EXPECT_EQ(At(Graph(*rec, 400, 200, opt), 200, 197), Rgb(EvaluationBandColor(0)));
    opt.whiteBackground = true;
    EXPECT_EQ(At(Graph(*rec, 400, 200, opt), 200, 197), kWhite);
}

TEST(Graph, EdgeStripHasARowPerChannelAndWideMarksForTheSelected) {
    auto rec = Recording(1001);
    for (int c = 0; c < 3; ++c) {
        // Channel 1 is flat, so its statistics stay invalid; the others differ by a hair.
        TKanal& k = AddChannel(
            *rec, "K", 'f', kFixedChannelColors[std::size_t(c)], [c](int i) { return c != 1 && i == 0 ? 1.02f : 1.f; },
            c != 2);
        k.Criterion = {-1, fs_absAnst};
        auto s = std::make_shared<TKanal::RangeStats>(k.StatsOf(TKanalStatParams{0, 1000, 100, -1, fs_absAnst}, kSecond));
        ASSERT_EQ(s->Valid, c != 1);
        s->Stats.Maximum = 1;
        s->Stats.EdgeMarks.assign(100, 0);
        s->Stats.EdgeMarks[50] = 1;
        s->Stats.Params.FromIndex = 0;
        s->Stats.Params.ToIndex = 1000;
        // channel 1's marks are from another range
        rec->stats.Channels.push_back(std::move(s));
    }
    rec->view.SelectedChannel = 2;
    GraphOptions opt;
    opt.showEdges = true;
    GraphPaintResult painted;
    const QImage img = Graph(*rec, 1000, 300, opt, &painted);
    const int x = 500;  // cell 50 of 100 across 1000 px
    for (int y = 0; y < 7; ++y) EXPECT_EQ(At(img, x, y), kFixedChannelColors[0]) << y;
    for (int y = 7; y < 14; ++y) EXPECT_EQ(At(img, x, y), kWhite) << "stale marks are not drawn, row " << y;
    for (int y = 14; y < 21; ++y)
        for (int dx = -2; dx <= 2; ++dx) EXPECT_EQ(At(img, x + dx, y), kFixedChannelColors[2]) << y << " " << dx;
    EXPECT_EQ(At(img, x + 1, 3), kWhite) << "an unselected channel's mark is one pixel wide";
    EXPECT_EQ(At(img, x + 3, 17), kWhite);
    QImage scratch = Blank(10, 10);
    QPainter p(&scratch);
    p.setFont(TestFont());
    const TRect legend = LegendRect(p, TRect{0, 21, 1000, 300}, *rec, painted.YTop, painted.YBottom);
    EXPECT_EQ(legend.Top, 21 + 4);
    EXPECT_EQ(At(img, legend.Right - 1, 21 + 4), kBlack) << "the plot, with the legend at its top, begins under the strip";
    EXPECT_NE(At(img, legend.Right - 1, 21 + 3), kBlack);
}

TEST(Graph, EdgeMarkSitsOverItsRise) {
    // Ten samples on 1000 px with a rise at sample 5: the mark is drawn where the curve rises.
    auto rec = Recording(10);
    TKanal& k = AddChannel(*rec, "K", 'f', kBlue, [](int i) { return i < 5 ? 1.f : 8.f; });
    k.Criterion.Kind = fs_absAnst;
    k.Criterion.Threshold = 2;
    makestats(*rec, true, 1000);
    ASSERT_EQ(rec->stats.StatsOf(0)->EdgeMarks.size(), 9u);
    GraphOptions opt;
    opt.showEdges = true;
    const QImage img = Graph(*rec, 1000, 300, opt);
    const int rise = int(std::nearbyint(5.0 / 9 * 1000));
    EXPECT_EQ(At(img, rise, 3), kBlue);
    EXPECT_EQ(At(img, rise - 1, 3), kWhite);
}

TEST(Graph, CommentsStrictlyInsideTheViewAreDrawnAndHit) {
    auto rec = Flat(101, 5);
    rec->view.ViewFrom = 10;
    rec->view.ViewTo = 90;
    makestats(*rec, false, 800);
    rec->Comments = {{QStringLiteral("CAt the edge"), 10},
                     {QStringLiteral("CInside\nsecond line"), 11},
                     {QStringLiteral("Aaudio"), 50},
                     {QStringLiteral("EDevice note"), 50},
                     {QString(), 50}};
    GraphOptions opt;
    opt.onScreen = true;
    GraphPaintResult painted;
    const QImage img = Graph(*rec, 800, 400, opt, &painted);
    ASSERT_EQ(painted.CommentBoxes.size(), std::size_t(rec->Comments.size())) << "one entry per comment";
    EXPECT_TRUE(painted.CommentBoxes[0].IsNone()) << "a comment at ViewFrom is not drawn";
    EXPECT_TRUE(painted.CommentBoxes[3].IsNone()) << "other kinds are not drawn";
    EXPECT_TRUE(painted.CommentBoxes[4].IsNone());

    const TRect box = painted.CommentBoxes[1];
    const int x = int(std::nearbyint(1.0 / 80 * 800));
    ASSERT_FALSE(box.IsNone());
    EXPECT_EQ(box.Top, 10 - 4);
    EXPECT_LT(box.Left, x);
    EXPECT_GT(box.Right, x);
    EXPECT_EQ(box.Bottom - box.Top, 2 * QFontMetrics(TestFont()).height() + 8) << "two lines high";
    EXPECT_EQ(At(img, box.Right - 1, box.Top + 5), kBlack) << "framed";
    EXPECT_EQ(At(img, box.Right - 3, box.Top + 3), kWhite) << "on white";
    EXPECT_EQ(At(img, x, box.Bottom + 4), kBlack) << "the pointer below the box";

    const TRect audio = painted.CommentBoxes[2];
    EXPECT_EQ(audio.Top, 100) << "the audio mark 100 px below the plot's top";
    EXPECT_EQ((audio.Left + audio.Right) / 2, 400);
    EXPECT_EQ(painted.CommentAt(x, box.Top + 1), 1) << "a click on the box finds the comment";

    // A copy (not on screen) tells of no hit areas.
    GraphPaintResult copy;
    Graph(*rec, 300, 200, {}, &copy);
    ASSERT_EQ(copy.CommentBoxes.size(), std::size_t(rec->Comments.size()));
    for (const TRect& b : copy.CommentBoxes) EXPECT_TRUE(b.IsNone());
}

// The legend stands in the plot's upper right corner unless it would cover a value label of the
// right side: then it moves left of the labels, whatever the number of channels and the height.
TEST(Graph, LegendNeverCoversTheRightValueLabels) {
    for (int channels : {1, 3, 6})
        for (int h : {200, 360, 740}) {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << h << " px high");
            auto rec = Recording(50);
            for (int c = 0; c < channels; ++c)
                AddChannel(*rec, "Magnetic flux density", 'B', kFixedChannelColors[std::size_t(c)],
                           [c](int i) { return float(10 * c + i); });
            rec->view.SelectedChannel = 0;
            makestats(*rec, false, 600);
            const TRect plot{0, 0, 600, h};
            QImage scratch = Blank(10, 10);
            QPainter p(&scratch);
            p.setFont(TestFont());
            const double top = GraphTop(*rec);
            const TRect legend = LegendRect(p, plot, *rec, top, 0);
            EXPECT_GE(legend.Left, plot.Left);
            bool near = false;
            for (int k = 1; k <= 9; ++k) {
                if (!ValueLabelShown(p, plot, k)) continue;
                const TRect label = ValueLabelRect(p, plot, k, top, 0, true);
                const bool beside = label.Top < legend.Bottom && legend.Top < label.Bottom;
                near = near || beside;
                if (beside) {
                    EXPECT_LE(legend.Right, label.Left) << "label " << k;
                }
            }
            if (!near) {
                EXPECT_EQ(legend.Right, plot.Right - 4) << "the corner when nothing is in the way";
            }
        }
}

// The value labels never run into each other: on a low plot every second one, then only the
// middle one; a plot of ten text lines and more shows all nine.
TEST(Graph, ValueLabelsNeverOverlap) {
    QImage scratch = Blank(10, 10);
    QPainter p(&scratch);
    p.setFont(TestFont());
    const int th = QFontMetrics(TestFont()).height();
    struct Case {
        int height;
        int shown;
    };
    for (const Case c :
         {Case{10 * th, 9}, Case{10 * th - 1, 4}, Case{5 * th, 4}, Case{5 * th - 1, 1}, Case{2 * th, 1}, Case{th, 0}}) {
        const TRect plot{0, 0, 400, c.height};
        std::vector<TRect> labels;
        for (int k = 1; k <= 9; ++k)
            if (ValueLabelShown(p, plot, k)) labels.push_back(ValueLabelRect(p, plot, k, 100, 0, false));
        EXPECT_EQ(int(labels.size()), c.shown) << c.height;
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_LE(labels[i].Bottom, labels[i - 1].Top) << c.height << " px, label " << i;
    }
}

// The print form: on a small graph no dotted value lines, the solid ones grey; the screen form
// keeps its black grid.
TEST(Graph, LightGridForPrint) {
    auto rec = Recording(50);
    AddChannel(*rec, "X", 'B', kRed, [](int) { return 0.5f; });
    rec->view.ManualTop = 100;
    GraphOptions opt;
    opt.whiteBackground = true;
    const int h = 300;
    const int dotted = h - (3 * h) / 50, solid = h - (3 * h) / 10;  // dotted line 3, solid line 3
    auto darkest = [](const QImage& img, int y) {
        int g = 255;
        for (int x = 100; x < 300; ++x) g = std::min(g, qGray(img.pixel(x, y)));
        return g;
    };
    auto inked = [](const QImage& img, int y) {
        int n = 0;
        for (int x = 100; x < 300; ++x) n += img.pixel(x, y) != QColor(Qt::white).rgb();
        return n;
    };
    const QImage screen = Graph(*rec, 600, h, opt);
    EXPECT_EQ(darkest(screen, dotted), 0);
    EXPECT_GT(inked(screen, dotted), inked(screen, dotted + 2) + 50);
    EXPECT_EQ(darkest(screen, solid), 0);
    opt.lightGrid = true;
    const QImage print = Graph(*rec, 600, h, opt);
    EXPECT_EQ(inked(print, dotted), inked(print, dotted + 2))
        << "no dotted lines on a small graph: only the time lines cross";
    EXPECT_EQ(darkest(print, solid), 160);
    EXPECT_GE(darkest(print, h - 60), 160) << "nor dark time lines";
}

// Numbered comments become markers: a circled number over a line to the time axis, placed so
// that neighbours do not touch; comments without a number keep their text boxes.
TEST(Graph, NumberedCommentsAsMarkers) {
    auto rec = Recording(1001);
    AddChannel(*rec, "X", 'B', kRed, [](int) { return 5.f; });
    makestats(*rec, false, 800);
    // 1000 steps on 800 px put samples 200 and 202 at 160 and 161.6, much closer than a marker is
    // wide.
    rec->Comments = {{QStringLiteral("CKitchen"), 200},
                     {QStringLiteral("CHall"), 202},  // a pixel or two later: must stack
                     {QStringLiteral("CNo number"), 600},
                     {QStringLiteral("CTwelfth"), 800}};
    GraphOptions opt;
    opt.onScreen = true;
    opt.whiteBackground = true;
    // One number per comment in the same order; 0 means that the comment has none.
    opt.commentNumbers = {1, 2, 0, 12};
    GraphPaintResult painted;
    const QImage img = Graph(*rec, 800, 400, opt, &painted);
    const TRect one = painted.CommentBoxes[0], two = painted.CommentBoxes[1], text = painted.CommentBoxes[2],
                twelve = painted.CommentBoxes[3];
    for (const TRect& b : {one, two, twelve}) {
        ASSERT_FALSE(b.IsNone());
        EXPECT_EQ(b.Height(), 16);
        // Two pixels from the left edge at half height, where the fill shows beside the digits.
        EXPECT_EQ(At(img, b.Left + 2, (b.Top + b.Bottom) / 2), RGB(0, 90, 255)) << "the marker's fill";
    }
    EXPECT_GE(two.Top, one.Bottom + 2) << "close in time: one below the other";
    EXPECT_GT(twelve.Width(), 16) << "two digits get a wider marker";
    ASSERT_FALSE(text.IsNone());
    EXPECT_GT(text.Width(), 40) << "an unnumbered comment keeps its text box";
    const int x = int(std::nearbyint(800.0 * 800 / 1000));
    int line = 0;  // dashed
    // Sample 800 lies at x 640. The line is dashed, so the coloured rows among 20 are counted
    // instead of testing a single one that might fall into a gap.
    for (int y = 290; y < 310; ++y) line += img.pixel(x, y) == QColor(0, 60, 170).rgb();
    EXPECT_GT(line, 8) << "the marker's line reaches down the plot";
}

TEST(Graph, AudioBarWithPlayButtonOnScreen) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("note.wav"), Wave(16000));  // 2 s
    auto rec = Flat(101, 5);                                                                // 100 s
    rec->AudioComments.push_back(ReadWaveFile(path, rec->TimeAxis[20]));
    rec->AudioComments.push_back(ReadWaveFile(path, rec->TimeAxis[30]));
    rec->AudioComments[1]->EndTime = rec->AudioComments[1]->StartTime;  // no length: skipped
    rec->AudioComments.push_back(nullptr);                              // an empty slot is allowed
    GraphOptions opt;
    opt.onScreen = true;
    GraphPaintResult painted;
    const QImage img = Graph(*rec, 1000, 300, opt, &painted);
    ASSERT_EQ(painted.AudioBars.size(), 3u);
    const TRect r = painted.AudioBars[0];
    // 2 s of 100 s on 1000 px is 20 px; the button is 22 px square left of the bar.
    EXPECT_EQ(r, (TRect{200 - 22, 49, 220, 71}));
    EXPECT_TRUE(painted.AudioBars[1].IsNone());
    EXPECT_TRUE(painted.AudioBars[2].IsNone());
    EXPECT_EQ(painted.AudioBarAt(200 - 11, 60), 0);
    EXPECT_EQ(At(img, 200 - 11, 60), RGB(0, 255, 0)) << "the green triangle";
    EXPECT_EQ(At(img, 218, 68), kBlack) << "the loudness envelope at the loud end";

    GraphPaintResult copied;
    const QImage copy = Graph(*rec, 1000, 300, {}, &copied);
    EXPECT_TRUE(copied.AudioBars[0].IsNone()) << "copies record nothing";
    EXPECT_NE(At(copy, 200 - 11, 60), RGB(0, 255, 0)) << "no play button in a copy";

    // The file name in blue: clipped to the bar on screen; in a copy, whole beside a bar too
    // short for it, right of it or, at the plot's right end, left of it.
    const auto blueInk = [](const QImage& im, int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = 50; y < 70; ++y) {
                const QColor c = im.pixelColor(x, y);
                n += c.blue() > 200 && c.red() < 90 && c.green() < 90;
            }
        return n;
    };
    EXPECT_EQ(blueInk(img, 221, 300), 0) << "on screen";
    EXPECT_GT(blueInk(copy, 221, 300), 20) << "in a copy";
    rec->AudioComments[0] = ReadWaveFile(path, rec->TimeAxis[97]);
    const QImage atEnd = Graph(*rec, 1000, 300, {}, &copied);
    EXPECT_GT(blueInk(atEnd, 900, 969), 20) << "left of a bar at the right end";
}

TEST(TimeAxis, LabelsOnlyWhereTheyFit) {
    // Ten minutes on 1000 px: 0.6 s per pixel.
    const TDateTime t0 = Start(), t1 = t0 + 600 * kSecond;
    const TRect q{0, 0, 1000, 300};
    const QFontMetrics fm(TestFont());
    const auto lines = TimeAxisTicks(q, TimeAxisLines, t0, t1, fm);
    ASSERT_EQ(lines.size(), 41u) << "every 15 s; no 1 s lines";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].x, int(25 * i));
        EXPECT_EQ(lines[i].level, i == 0 ? 1 : i % 4 == 0 ? 3 : 4);
    }
    const auto labels = TimeAxisTicks(q, TimeAxisLabels, t0, t1, fm);
    ASSERT_EQ(labels.size(), 9u) << "the minutes; the hour at x 0 would stick out on the left, 10:10 at x 1000 on the right";
    EXPECT_EQ(labels.front().x, 100);
    EXPECT_EQ(labels.front().label, QStringLiteral("10:01"));
    EXPECT_EQ(labels.back().label, QStringLiteral("10:09"));

    QImage img = Blank(1000, 300);
    {
        QPainter p(&img);
        p.setFont(TestFont());
        DrawTimeAxis(p, q, TimeAxisLines, t0, t1);
        DrawTimeAxis(p, q, TimeAxisLabels, t0, t1);
    }
    EXPECT_EQ(At(img, 100, 10), RGB(128, 128, 128)) << "minute line";
    EXPECT_EQ(At(img, 25, 10), RGB(170, 170, 170)) << "15 s line";
    EXPECT_EQ(At(img, 12, 10), kWhite);
    bool labelInk = false;
    for (int x = 80; x < 120; ++x)
        for (int y = 300 - fm.height(); y < 300; ++y) labelInk |= At(img, x, y) == kBlack;
    EXPECT_TRUE(labelInk) << "the minute label is written at the lower edge";

    // Three days on 1000 px: day lines labelled with the long weekday name.
    const auto days = TimeAxisTicks(q, TimeAxisLabels, t0, t0 + 3, fm);
    ASSERT_FALSE(days.empty());
    EXPECT_EQ(days.front().level, 0);
    EXPECT_EQ(days.front().label, QLocale().dayName(2, QLocale::LongFormat)) << "the Tuesday after the Monday";
    EXPECT_TRUE(TimeAxisTicks(q, TimeAxisLines, t0, t0, fm).empty()) << "no time span, no grid";
}

TEST(Graph, TitleLinesUnderThePlot) {
    auto rec = Flat(10, 5);
    // Two lines with different line ends. The final line break adds no third line, so the title
    // area is exactly two text lines high.
    rec->Title = QStringLiteral("First\r\nSecond\n");
    const QImage img = Graph(*rec, 400, 200);
    const int th = QFontMetrics(TestFont()).height();
    EXPECT_EQ(At(img, 5, 200 - 2 * th), kWhite) << "the title area is white";
    EXPECT_NE(At(img, 200, 200 - 2 * th - 1), kWhite) << "above it the plot's grid and bands";
}

TEST(Graph, CrowdedCommentsKeepClearOfEachOtherAndTheLegend) {
    // Comments a few samples apart on a narrow graph; the first right at the left edge, one
    // longer than the graph is wide, one on two lines.
    auto rec = Recording(101);
    AddChannel(*rec, "Magnetic flux density", 'B', kRed, [](int) { return 5.f; });
    AddChannel(*rec, "Electric field", 'E', kBlue, [](int) { return 3.f; });
    makestats(*rec, false, 300);
    const char* texts[] = {"CFirst at the edge",
                           "CKitchen",
                           "CBedroom window\r\nsecond line",
                           "CA very long comment that is much wider than the whole graph is, on purpose",
                           "CHall",
                           "CStairs",
                           "CLoft",
                           "CAt the right edge"};
    // 100 steps on 300 px are 3 px each, so neighbouring comments lie 3 to 9 px apart and boxes
    // centred on them would overlap. The last ones, at 291 and 297, also have no room on the
    // right.
    const int samples[] = {1, 3, 4, 6, 8, 9, 97, 99};
    for (int i = 0; i < 8; ++i) rec->Comments.Add(QString::fromUtf8(texts[i]), samples[i]);
    rec->Comments.Add(QStringLiteral("Aaudio"), 5);
    GraphOptions opt;
    opt.onScreen = true;
    const int w = 300, h = 360;
    GraphPaintResult painted;
    const QImage img = Graph(*rec, w, h, opt, &painted);

    QImage scratch = Blank(w, h);
    QPainter p(&scratch);
    p.setFont(TestFont());
    // The legend is computed from the range the paint reported, so that it is the same rectangle
    // as in the picture.
    const TRect legend = LegendRect(p, TRect{0, 0, w, h}, *rec, painted.YTop, painted.YBottom);
    // QRect counts its last row and column as inside while TRect's Right and Bottom are exclusive.
    // Building it from width and height keeps boxes that merely touch from counting as
    // overlapping.
    auto area = [](const TRect& b) { return QRect(b.Left, b.Top, b.Width(), b.Height()); };
    std::vector<QRect> boxes;
    for (int i = 0; i < 9; ++i) {
        const TRect b = painted.CommentBoxes[std::size_t(i)];
        ASSERT_FALSE(b.IsNone()) << "comment " << i << " found no place";
        boxes.push_back(area(b));
        EXPECT_TRUE(QRect(0, 0, w, h).contains(boxes.back())) << "comment " << i << " cut at an edge";
        // The audio mark, the ninth comment, is exempt from the legend check but not from those
        // for the edges and the other boxes.
        if (i < 8) {
            EXPECT_FALSE(boxes.back().intersects(area(legend))) << "comment " << i << " on the legend";
        }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "comments " << i << " and " << j << " overlap";
    const TRect first = painted.CommentBoxes[0];
    // The first comment lies at x 3, so its box has to be moved right to stay whole; a box cut by
    // the edge would have lost this frame.
    EXPECT_EQ(At(img, first.Left, first.Top + 5), kBlack) << "the first box's left frame is drawn";
    EXPECT_EQ(first.Top, 6) << "the first comment keeps the top row";
}

// A label is written in white one pixel up and left, then in black: a halo, never a box, so the
// curve stays visible between the letters where most recordings' low levels lie.
TEST(TimeAxis, LabelsHaveAHaloNotABox) {
    // A curve along the lower edge, where the time labels are written, over the bands.
    auto rec = Recording(601);
    AddChannel(*rec, "X", 'B', kRed, [](int) { return 0.2f; });
    makestats(*rec, false, 1000);
    const QImage img = Graph(*rec, 1000, 300);
    const QFontMetrics fm(TestFont());
    const auto labels = TimeAxisTicks(TRect{0, 0, 1000, 300}, TimeAxisLabels, rec->TimeAxis[0], rec->TimeAxis[600], fm);
    ASSERT_FALSE(labels.empty());
    int red = 0, ink = 0, halo = 0;
    for (const TimeTick& t : labels) {
        const int left = t.x - fm.horizontalAdvance(t.label) / 2;
        for (int x = left - 1; x < std::min(1000, left + fm.horizontalAdvance(t.label)); ++x)
            for (int y = 300 - fm.height() - 1; y < 300; ++y) {
                red += At(img, x, y) == kRed;
                ink += At(img, x, y) == kBlack;
                halo += At(img, x, y) == kWhite;  // the bands hold no white
            }
    }
    EXPECT_GT(red, 0) << "the curve shows between the letters";
    EXPECT_GT(ink, 0);
    EXPECT_GT(halo, 0) << "the white copy up and left";
    EXPECT_LT(halo, ink * 3) << "a halo, not a box";
}

// Day labels carry their date when the view shows a weekday twice, and a label never runs into
// another: a day's name keeps its place against the hours beside it (a 55-hour log on 1100
// pixels once showed "Thursd" and "2 Frida").
TEST(TimeAxis, DayLabelsAreDatedWhenAWeekdayRepeatsAndLabelsNeverOverlap) {
    const QFontMetrics fm(TestFont());
    const TRect q{0, 0, 1100, 300};
    const TDateTime t0 = Start() + 6.0 / 24;  // Monday 4 March 2024, 16:00
    const QLocale locale;
    auto dated = [&](const QDate& d) {
        return locale.dayName(d.dayOfWeek(), QLocale::ShortFormat) + u' ' + locale.toString(d, QLocale::ShortFormat);
    };
    QStringList dayLabels;
    for (const TimeTick& t : TimeAxisTicks(q, TimeAxisLabels, t0, t0 + 9, fm))
        if (t.level == 0) dayLabels << t.label;
    EXPECT_TRUE(dayLabels.contains(dated(QDate(2024, 3, 6)))) << dayLabels.join(u'|').toStdString();
    EXPECT_TRUE(dayLabels.contains(dated(QDate(2024, 3, 13)))) << "the next Wednesday, told apart by its date";
    const auto threeDays = TimeAxisTicks(q, TimeAxisLabels, t0, t0 + 3, fm);
    ASSERT_FALSE(threeDays.empty());
    EXPECT_EQ(threeDays.front().label, locale.dayName(2, QLocale::LongFormat)) << "no weekday twice: the name alone";

    for (const double hours : {55.0, 30.0, 80.0, 9 * 24.0}) {
        SCOPED_TRACE(hours);
        const auto ticks = TimeAxisTicks(q, TimeAxisLabels, t0, t0 + hours / 24, fm);
        bool day = false;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            day |= ticks[i].level == 0;
            if (i == 0) continue;
            const int lastWidth = fm.horizontalAdvance(ticks[i - 1].label);
            const int rightOfLast = ticks[i - 1].x - lastWidth / 2 + lastWidth;
            EXPECT_LT(rightOfLast, ticks[i].x - fm.horizontalAdvance(ticks[i].label) / 2)
                << ticks[i - 1].label.toStdString() << " runs into " << ticks[i].label.toStdString();
        }
        EXPECT_TRUE(day) << "the day's label is kept";
    }
}

// A tab in a comment or the title (typed before the comment dialog's Tab moved the focus) shows
// as a blank: the same picture as with a blank, not a box widened by the tab.
TEST(Graph, TabsInCommentsAndTitleShowAsBlanks) {
    auto picture = [](const char* comment, const char* title) {
        auto rec = Recording(101);
        AddChannel(*rec, "X", 'B', kRed, [](int i) { return float(i % 7); });
        makestats(*rec, false, 400);
        rec->Comments.Add(QString::fromUtf8(comment), 50);
        rec->Title = QString::fromUtf8(title);
        return Graph(*rec, 400, 300);
    };
    EXPECT_EQ(picture("CKitchen\twindow", "Walk\tone"), picture("CKitchen window", "Walk one"));
}

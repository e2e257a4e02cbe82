// The whole graph: empty field, value scale and labels, bands, edge strip, comments, audio bars
// and the time grid.
#include "graphfixture.h"

#include "view/viewstats.h"
#include "testutil.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace rt;

namespace {

// A recording of n samples with one shown nT channel of constant value v.
std::unique_ptr<TRecording> Flat(int n, float v, char code = 'B') {
    auto rec = Recording(n);
    AddChannel(*rec, "X", code, kRed, [v](int) { return v; });
    makestats(*rec, false, 400);
    return rec;
}

// An 8-bit mono sound file of n samples at 8000 Hz with a rising loudness.
QByteArray Wave(int n) {
    QByteArray b("RIFF");
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i) b.append(char(v >> (8 * i)));
    };
    auto le16 = [&](quint16 v) {
        b.append(char(v));
        b.append(char(v >> 8));
    };
    le32(quint32(36 + n));
    b.append("WAVEfmt ");
    le32(16);
    le16(1);
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    b.append("data");
    le32(quint32(n));
    for (int i = 0; i < n; ++i) b.append(char(128 + (i % 2 ? 1 : -1) * (i * 100 / n)));
    return b;
}

}  // namespace

TEST(Graph, EmptyViewIsAWhiteFieldWithAnX) {
    auto none = Recording(10);  // no channels
    auto reversed = Flat(10, 5);
    reversed->ViewFrom = 5;
    reversed->ViewTo = 5;
    for (TRecording* rec : {none.get(), reversed.get()}) {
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
    const Case cases[] = {{57, -1, 100},       {-57, -1, 100},         {3, -1, 10},          {0.01f, -1, 10},
                          {10, -1, 10},        {10.5f, -1, 20},        {200000, -1, 200000}, {250000, -1, 250000},
                          {57, 30, 30},        {57, 0, 100}};
    for (const Case& c : cases) {
        auto rec = Flat(10, c.value);
        rec->Channels[0]->Values[3] = 0;  // not flat: the statistics are valid
        rec->Channels[0]->ValuesChanged();
        rec->Channels[0]->Stats.Params = {};
        makestats(*rec, false, 400);
        rec->ManualTop = c.manualTop;
        Graph(*rec, 400, 200);
        EXPECT_EQ(rec->YTop, c.top) << c.value << " manual " << c.manualTop;
        EXPECT_EQ(rec->YBottom, 0);
    }
}

TEST(Graph, ValueLabelsCarryADecimalBelowATopOfTwenty) {
    EXPECT_EQ(ValueLabelText(1, 10, 0), QStringLiteral("  1.0"));
    EXPECT_EQ(ValueLabelText(9, 10, 0), QStringLiteral("  9.0"));
    EXPECT_EQ(ValueLabelText(1, 19.9, 0), QStringLiteral("  2.0"));
    EXPECT_EQ(ValueLabelText(1, 20, 0), QStringLiteral("    2"));
    EXPECT_EQ(ValueLabelText(5, 100, 0), QStringLiteral("   50"));
    EXPECT_EQ(ValueLabelText(9, 200000, 0), QStringLiteral("180000"));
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
    const std::pair<int, int> rowBand[] = {{499, 0}, {490, 0}, {489, 1}, {450, 1}, {449, 2},
                                           {250, 2}, {249, 3}, {0, 3}};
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
        TKanal& k = AddChannel(*rec, "K", 'f', kFixedChannelColors[std::size_t(c)], [](int) { return 1.f; }, c != 2);
        k.Stats.Maximum = 1;
        k.Stats.EdgeMarks.assign(100, 0);
        k.Stats.EdgeMarks[50] = 1;
        k.Stats.Params.FromIndex = 0;
        k.Stats.Params.ToIndex = 1000;
        k.StatsValid = c != 1;  // channel 1 is flat: its marks are from another range
    }
    rec->SelectedChannel = 2;
    GraphOptions opt;
    opt.showEdges = true;
    const QImage img = Graph(*rec, 1000, 300, opt);
    const int x = 500;  // cell 50 of 100 across 1000 px
    for (int y = 0; y < 7; ++y) EXPECT_EQ(At(img, x, y), kFixedChannelColors[0]) << y;
    for (int y = 7; y < 14; ++y) EXPECT_EQ(At(img, x, y), kWhite) << "stale marks are not drawn, row " << y;
    for (int y = 14; y < 21; ++y)
        for (int dx = -2; dx <= 2; ++dx) EXPECT_EQ(At(img, x + dx, y), kFixedChannelColors[2]) << y << " " << dx;
    EXPECT_EQ(At(img, x + 1, 3), kWhite) << "an unselected channel's mark is one pixel wide";
    EXPECT_EQ(At(img, x + 3, 17), kWhite);
    EXPECT_EQ(At(img, 995, 21 + 4), kBlack) << "the plot, with the legend at its top, begins under the strip";
    EXPECT_NE(At(img, 995, 21 + 3), kBlack);
}

TEST(Graph, EdgeMarkSitsOverItsRise) {
    // Ten samples on 1000 px with a rise at sample 5: the mark is drawn where the curve rises.
    auto rec = Recording(10);
    TKanal& k = AddChannel(*rec, "K", 'f', kBlue, [](int i) { return i < 5 ? 1.f : 8.f; });
    k.StatParams.Kind = fs_absAnst;
    k.StatParams.Threshold = 2;
    makestats(*rec, true, 1000);
    ASSERT_EQ(k.Stats.EdgeMarks.size(), 9u);
    GraphOptions opt;
    opt.showEdges = true;
    const QImage img = Graph(*rec, 1000, 300, opt);
    const int rise = int(std::nearbyint(5.0 / 9 * 1000));
    EXPECT_EQ(At(img, rise, 3), kBlue);
    EXPECT_EQ(At(img, rise - 1, 3), kWhite);
}

TEST(Graph, CommentsStrictlyInsideTheViewAreDrawnAndHit) {
    auto rec = Flat(101, 5);
    rec->ViewFrom = 10;
    rec->ViewTo = 90;
    makestats(*rec, false, 800);
    rec->Comments = {{QStringLiteral("CAt the edge"), TRect{1, 1, 2, 2}, 10},
                     {QStringLiteral("CInside\nsecond line"), TRect::None(), 11},
                     {QStringLiteral("Aaudio"), TRect::None(), 50},
                     {QStringLiteral("EDevice note"), TRect{1, 1, 2, 2}, 50},
                     {QString(), TRect{1, 1, 2, 2}, 50}};
    GraphOptions opt;
    opt.onScreen = true;
    const QImage img = Graph(*rec, 800, 400, opt);
    EXPECT_TRUE(rec->Comments[0].Box.IsNone()) << "a comment at ViewFrom is not drawn";
    EXPECT_TRUE(rec->Comments[3].Box.IsNone()) << "other kinds are not drawn";
    EXPECT_TRUE(rec->Comments[4].Box.IsNone());

    const TRect box = rec->Comments[1].Box;
    const int x = int(std::nearbyint(1.0 / 80 * 800));
    ASSERT_FALSE(box.IsNone());
    EXPECT_EQ(box.Top, 10 - 4);
    EXPECT_LT(box.Left, x);
    EXPECT_GT(box.Right, x);
    EXPECT_EQ(box.Bottom - box.Top, 2 * QFontMetrics(TestFont()).height() + 8) << "two lines high";
    EXPECT_EQ(At(img, box.Right - 1, box.Top + 5), kBlack) << "framed";
    EXPECT_EQ(At(img, box.Right - 3, box.Top + 3), kWhite) << "on white";
    EXPECT_EQ(At(img, x, box.Bottom + 4), kBlack) << "the pointer below the box";

    const TRect audio = rec->Comments[2].Box;
    EXPECT_EQ(audio.Top, 100) << "the audio mark 100 px below the plot's top";
    EXPECT_EQ((audio.Left + audio.Right) / 2, 400);

    // A copy (not on screen) leaves the boxes of the screen alone.
    rec->Comments[1].Box = TRect{1, 2, 3, 4};
    Graph(*rec, 300, 200);
    EXPECT_EQ(rec->Comments[1].Box, (TRect{1, 2, 3, 4}));
}

TEST(Graph, AudioBarWithPlayButtonOnScreen) {
    QTemporaryDir dir;
    const QString path = kavtest::WriteFile(dir, QStringLiteral("note.wav"), Wave(16000));  // 2 s
    auto rec = Flat(101, 5);  // 100 s
    rec->AudioComments.push_back(ReadWaveFile(path, rec->TimeAxis[20]));
    rec->AudioComments.push_back(ReadWaveFile(path, rec->TimeAxis[30]));
    rec->AudioComments[1]->EndTime = rec->AudioComments[1]->StartTime;  // no length: skipped
    rec->AudioComments[1]->ScreenRect = TRect{1, 1, 2, 2};
    rec->AudioComments.push_back(nullptr);  // an empty slot is allowed
    GraphOptions opt;
    opt.onScreen = true;
    const QImage img = Graph(*rec, 1000, 300, opt);
    const TRect r = rec->AudioComments[0]->ScreenRect;
    // 2 s of 100 s on 1000 px is 20 px; the button is 22 px square left of the bar.
    EXPECT_EQ(r, (TRect{200 - 22, 49, 220, 71}));
    EXPECT_TRUE(rec->AudioComments[1]->ScreenRect.IsNone());
    EXPECT_EQ(At(img, 200 - 11, 60), RGB(0, 255, 0)) << "the green triangle";
    EXPECT_EQ(At(img, 218, 68), kBlack) << "the loudness envelope at the loud end";

    rec->AudioComments[0]->ScreenRect = TRect::None();
    const QImage copy = Graph(*rec, 1000, 300);
    EXPECT_TRUE(rec->AudioComments[0]->ScreenRect.IsNone()) << "copies record nothing";
    EXPECT_NE(At(copy, 200 - 11, 60), RGB(0, 255, 0)) << "no play button in a copy";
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
    ASSERT_EQ(labels.size(), 10u) << "the minutes; the hour at x 0 would stick out on the left";
    EXPECT_EQ(labels.front().x, 100);
    EXPECT_EQ(labels.front().label, QStringLiteral("10:01"));
    EXPECT_EQ(labels.back().label, QStringLiteral("10:10"));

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
    const int samples[] = {1, 3, 4, 6, 8, 9, 97, 99};
    for (int i = 0; i < 8; ++i) rec->Comments.push_back({QString::fromUtf8(texts[i]), TRect::None(), samples[i]});
    rec->Comments.push_back({QStringLiteral("Aaudio"), TRect::None(), 5});
    GraphOptions opt;
    opt.onScreen = true;
    const int w = 300, h = 360;
    const QImage img = Graph(*rec, w, h, opt);

    QImage scratch = Blank(w, h);
    QPainter p(&scratch);
    p.setFont(TestFont());
    const TRect legend = LegendRect(p, TRect{0, 0, w, h}, *rec);
    auto area = [](const TRect& b) { return QRect(b.Left, b.Top, b.Width(), b.Height()); };
    std::vector<QRect> boxes;
    for (int i = 0; i < 9; ++i) {
        const TRect b = rec->Comments[std::size_t(i)].Box;
        ASSERT_FALSE(b.IsNone()) << "comment " << i << " found no place";
        boxes.push_back(area(b));
        EXPECT_TRUE(QRect(0, 0, w, h).contains(boxes.back())) << "comment " << i << " cut at an edge";
        if (i < 8) {
            EXPECT_FALSE(boxes.back().intersects(area(legend))) << "comment " << i << " on the legend";
        }
    }
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "comments " << i << " and " << j << " overlap";
    const TRect first = rec->Comments[0].Box;
    EXPECT_EQ(At(img, first.Left, first.Top + 5), kBlack) << "the first box's left frame is drawn";
    EXPECT_EQ(first.Top, 6) << "the first comment keeps the top row";
}

TEST(TimeAxis, LabelsOnTheirOwnWhiteBox) {
    // A curve along the lower edge, where the time labels are written.
    auto rec = Recording(601);
    AddChannel(*rec, "X", 'B', kRed, [](int) { return 0.2f; });
    makestats(*rec, false, 1000);
    GraphOptions opt;
    opt.whiteBackground = true;
    const QImage img = Graph(*rec, 1000, 300, opt);
    const QFontMetrics fm(TestFont());
    const auto labels = TimeAxisTicks(TRect{0, 0, 1000, 300}, TimeAxisLabels, rec->TimeAxis[0], rec->TimeAxis[600], fm);
    ASSERT_FALSE(labels.empty());
    int red = 0, elsewhere = 0;
    for (const TimeTick& t : labels) {
        const int left = t.x - fm.horizontalAdvance(t.label) / 2;
        for (int x = left; x < std::min(1000, left + fm.horizontalAdvance(t.label)); ++x)
            for (int y = 300 - fm.height(); y < 300; ++y) red += At(img, x, y) == kRed;
    }
    for (int x = 0; x < 1000; ++x)
        for (int y = 300 - fm.height(); y < 300; ++y) elsewhere += At(img, x, y) == kRed;
    EXPECT_GT(elsewhere, 0) << "the curve runs through the label row";
    EXPECT_EQ(red, 0) << "but not through the labels";
}

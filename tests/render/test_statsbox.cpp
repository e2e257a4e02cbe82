// The statistics box of a channel and the status strip.
#include "tests/render/graphfixture.h"

#include "core/view/viewstats.h"
#include "core/text/messages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rt;

namespace {

// Expected label of a row: the message with this number in the current language plus a colon, so
// the expectations hold in any language.
QString Label(int row) { return Msg(row) + u':'; }

}  // namespace

TEST(StatsBox, RowsAndTheBinWidthNote) {
    TKanal k(QStringLiteral("X"), 'B');
    TKanalstats s;
    s.Minimum = 3;
    s.Maximum = 700;
    s.Mean = 31.626;
    s.StdDev = 19.42;
    s.Percentile95 = 2.0;
    s.BinWidth = 0.5;
    s.EdgesPerHour = 35;
    // A mean of -1 stands for no peaks at all, and the row is then dropped instead of showing -1.
    s.MeanPeak = -1;
    k.Criterion.Kind = fs_schwelle;
    k.Criterion.Threshold = 51.049;

    auto rows = StatsBoxRows(k, s);
    // The count is asserted first because the loop below indexes the rows directly.
    ASSERT_EQ(rows.size(), 7u) << "no row for the mean of the peaks when there were none";
    // Values are rounded to two decimals, 31.626 to 31.63 and 51.049 to 51.05, while the edges per
    // hour get one. The percentile of 2.0 is only four bin widths of 0.5, so the bin width is
    // added as its uncertainty.
    const std::pair<QString, QString> want[] = {
        {Label(3), QStringLiteral("3.00 nT")},         {Label(4), QStringLiteral("700.00 nT")},
        {Label(5), QStringLiteral("31.63 nT")},        {Label(6), QStringLiteral("19.42 nT")},
        {Label(7), QStringLiteral("2.00 nT (+-0.5)")}, {Label(8), QStringLiteral("35.0 /h")},
        {Label(12), QStringLiteral("51.05 nT")}};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i], want[i]) << "row " << i;

    // 20.0 is forty bin widths of 0.5, against four before, so the bin width no longer matters
    // beside the value.
    s.Percentile95 = 20.0;
    s.MeanPeak = 5;
    rows = StatsBoxRows(k, s);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[4].second, QStringLiteral("20.00 nT")) << "at ten bin widths the note is left out";
    // The row for the peaks is appended at the end, so the rows before it keep their indices
    // whether or not there were peaks.
    EXPECT_EQ(rows[7], std::make_pair(Label(305), QStringLiteral("5.00 nT")));

    struct KindCase {
        TFlankenSchwellenArt kind;
        double threshold;
        int label;
        const char* text;
    };
    // The criterion's kind picks both the label and the unit: absolute rise and threshold are in
    // nT, the slope in nT/s, and the relative rise is a bare number without padded decimals.
    const KindCase kinds[] = {{fs_absAnst, 4, 9, "4.00 nT"},
                              {fs_relAnst, 1.5, 10, "1.5"},
                              {fs_steigung, 12, 11, "12.00 nT/s"},
                              {fs_schwelle, 80, 12, "80.00 nT"}};
    for (const KindCase& c : kinds) {
        k.Criterion.Kind = c.kind;
        k.Criterion.Threshold = c.threshold;
        // Row 6 is the criterion's row; the other rows do not depend on the kind.
        EXPECT_EQ(StatsBoxRows(k, s)[6], std::make_pair(Label(c.label), QString::fromLatin1(c.text))) << c.kind;
    }
}

TEST(StatsBox, HistogramBarsColouredByTheLevels) {
    // A ramp from 3 to 700 nT: levels 20, 100, 500 split the bars into four colours.
    auto rec = Recording(4000);
    // Sample 0 gives 3 and sample 3999 gives 700, evenly spaced, so the values fill the whole
    // range without gaps.
    AddChannel(*rec, "X", 'B', kBlue, [](int i) { return float(3 + 697.0 * i / 3999); });
    makestats(*rec, false, 400);
    ASSERT_TRUE(rec->stats.StatsOf(0));
    const TKanalstats& s = *rec->stats.StatsOf(0);
    // Without peaks the box has seven rows, which the histogram's expected top below is computed
    // from. With an eighth row the pixel positions would be off.
    ASSERT_EQ(s.MeanPeak, -1);

    const TRect r{0, 0, 250, 200};
    // The gray background differs from the box's own white, so a white pixel proves that the box
    // painted there.
    QImage img = Blank(250, 200, Qt::gray);
    {
        QPainter p(&img);
        p.setFont(TestFont());
        DrawStatsBox(p, r, *rec, rec->view, rec->stats, 0);
    }
    const int lh = QFontMetrics(TestFont()).height();
    // The top follows from seven text rows of the test font plus 4 pixels; the other sides are
    // fixed distances from the box's edges.
    const TRect h{30, 7 * lh + 4, 246, 196};
    EXPECT_EQ(At(img, 100, h.Top - 1), RGB(170, 255, 255)) << "seven rows: the histogram begins under row 6";
    EXPECT_EQ(At(img, 100, h.Top - 2), kWhite);
    EXPECT_EQ(At(img, 10, 50), kBlue) << "colour strip";
    EXPECT_EQ(At(img, 10, 196), kWhite);

    // Maps a value to its pixel column over the histogram's 217 columns: 10 nT lands in column 32,
    // 300 in 122 and 600 in 216.
    auto column = [&](double v) { return h.Left + int(std::nearbyint((v - 3) / 697 * (h.Right - h.Left + 1))); };
    // One value is probed between each pair of levels: 10 lies below 20, 50 below 100, 300 below
    // 500, and 600 above. The bottom row is read because even a low bar reaches it.
    EXPECT_EQ(At(img, column(10), h.Bottom), RGB(0, 255, 0));
    EXPECT_EQ(At(img, column(50), h.Bottom), RGB(255, 255, 0));
    EXPECT_EQ(At(img, column(300), h.Bottom), RGB(255, 0, 0));
    EXPECT_EQ(At(img, column(600), h.Bottom), RGB(255, 0, 255));

    // The mean's mark: a black line through the histogram, visible above the bars.
    const int mean = int(std::nearbyint((s.Mean - 3) / 697 * (h.Right - h.Left) + h.Left));
    EXPECT_EQ(At(img, mean, h.Top + lh + 2), kBlack);
}

TEST(StatsBox, CrossWithoutAChannelOrSamples) {
    auto rec = Recording(1);
    AddChannel(*rec, "X", 'B', kBlue, [](int) { return 1.f; });
    // Channel 0 exists but has a single sample and no statistics made here; channel 5 does not
    // exist. Both must end in the cross and not in a read out of range.
    for (int channel : {0, 5}) {
        QImage img = Blank(100, 100, Qt::gray);
        {
            QPainter p(&img);
            DrawStatsBox(p, TRect{0, 0, 100, 100}, *rec, rec->view, rec->stats, channel);
        }
        // The diagonals meet in the centre. In row 10 they pass near columns 10 and 90, so column
        // 50 there stays white.
        EXPECT_EQ(At(img, 50, 50), kBlack);
        EXPECT_EQ(At(img, 50, 10), kWhite);
    }
}

TEST(StatusBox, CursorTimeAndValueChips) {
    auto rec = Recording(10);
    AddChannel(*rec, "X", 'B', kRed, [](int) { return 12.345f; });
    AddChannel(
        *rec, "Hidden", 'B', kBlue, [](int) { return 1.f; }, false);
    AddChannel(*rec, "3D", 'b', kBlue, [](int) { return -0.5f; });
    rec->view.CursorSample = 1;
    const QStringList texts = StatusBoxTexts(*rec, rec->view);
    // One text for the time and one for each shown channel; the hidden channel gets none.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], DefaultDateTimeText(rec->TimeAxis[1]));
    EXPECT_EQ(texts[1], QStringLiteral("X: 12.3nT"));
    // For this channel of kind 'b' the unit is mG with three decimals, and a translated name takes
    // the place of the stored "3D".
    EXPECT_EQ(texts[2], Msg(MsgId::Total78) + QStringLiteral(": -0.500mG"));

    const QColor face(239, 239, 239);
    QImage img = Blank(800, 21, Qt::gray);
    {
        QPainter p(&img);
        p.setFont(TestFont());
        PaintStatusBox(p, TRect{0, 0, 800, 21}, *rec, rec->view, face);
    }
    // The first chip starts after an 8 pixel margin, the time text and another 8 pixels, so its
    // position depends on the font and on the text's length.
    const int chip = 8 + QFontMetrics(TestFont()).horizontalAdvance(texts[0]) + 8;
    EXPECT_EQ(At(img, chip - 1, 10), Rgb(face));
    // Rows 1 and 19 lie near the chip's top and bottom edges, clear of the text in the middle.
    EXPECT_EQ(At(img, chip + 1, 1), kRed);
    EXPECT_EQ(At(img, chip + 1, 19), kRed);

    // The samples run from 0 to 9, so -1 and 10 are the nearest positions outside on either side.
    for (int cursor : {-1, 10}) {
        rec->view.CursorSample = cursor;
        EXPECT_TRUE(StatusBoxTexts(*rec, rec->view).isEmpty()) << cursor;
        QPainter p(&img);
        // The image still holds the chips drawn before, so the strip has to repaint its whole
        // background for the old red to vanish.
        PaintStatusBox(p, TRect{0, 0, 800, 21}, *rec, rec->view, face);
        p.end();
        EXPECT_EQ(At(img, chip + 1, 1), Rgb(face)) << "only the background outside the samples";
    }
}

TEST(StatsBox, LabelsNeverRunIntoTheirValues) {
    // The language is global state shared with other tests, so it is remembered here and set back
    // at the end.
    const int language = CurrentLanguage();
    // The values are chosen wide, with a mean of the peaks for the eighth row and the slope
    // criterion for its longer unit nT/s.
    TKanal k(QStringLiteral("X"), 'B');
    TKanalstats s;
    s.Minimum = 0.52;
    s.Maximum = 12345.67;
    s.Mean = 2345.6;
    s.StdDev = 1234.5;
    s.Percentile95 = 9876.5;
    s.BinWidth = 1;
    s.EdgesPerHour = 1234.5;
    s.MeanPeak = 123.45;
    k.Criterion.Kind = fs_steigung;
    k.Criterion.Threshold = 51.049;
    QFont bold = TestFont();
    bold.setBold(true);
    // About 220 pixels is the channel tree's usual row width; 150 is a squeezed tree.
    for (int lang : {LangGerman, LangEnglish, LangFrench, LangSpanish}) {
        SetCurrentLanguage(lang);
        for (const QFont& font : {TestFont(), bold}) {
            for (int width : {150, 220, 400}) {
                // The left edge is 10 and not 0, so a layout that forgets to add the box's own
                // offset is caught.
                const TRect r{10, 0, 10 + width, 200};
                const StatsBoxGeometry g = StatsBoxLayout(k, s, r, font);
                // The layout may choose a smaller font than the one passed in, so the texts have
                // to be measured with the font it returns.
                const QFontMetrics fm(g.font);
                ASSERT_EQ(g.lines.size(), 8u);
                EXPECT_GE(g.column, r.Left + 12) << "a colour strip stays";
                for (const StatsBoxLine& line : g.lines) {
                    const QString where = line.label + QStringLiteral(" | ") + line.value + QStringLiteral(" at ") +
                                          QString::number(width) + QStringLiteral(" px");
                    EXPECT_FALSE(line.labelRect.intersects(line.valueRect)) << qPrintable(where);
                    // Stricter than the check before it: the label must also end to the left of
                    // its value, whatever their vertical positions.
                    EXPECT_LT(line.labelRect.right(), line.valueRect.left()) << qPrintable(where);
                    EXPECT_GE(line.labelRect.left(), g.column) << qPrintable(where);
                    EXPECT_LE(line.valueRect.right(), r.Right - 4) << qPrintable(where);
                    // The label in the line is the text as drawn, already shortened where needed,
                    // so its rectangle has to fit that text exactly.
                    EXPECT_EQ(line.labelRect.width(), fm.horizontalAdvance(line.label));
                    EXPECT_EQ(line.valueRect.width(), fm.horizontalAdvance(line.value));
                }
            }
        }
    }
    // The reported case: the German mean of the peaks in bold (the selected channel), whole at
    // the usual width, in a font at most a fifth smaller.
    SetCurrentLanguage(LangGerman);
    const StatsBoxGeometry g = StatsBoxLayout(k, s, TRect{0, 0, 220, 200}, bold);
    EXPECT_EQ(g.lines[7].label, QStringLiteral("Mittelwert der Spitzen:"));
    EXPECT_EQ(g.lines[7].value, QStringLiteral("123.45 nT"));
    // In integer arithmetic 12 * 4 / 5 is 9, so the font may shrink to 9 pixels but no further.
    EXPECT_GE(g.font.pixelSize(), 12 * 4 / 5);
    // Squeezed, the label gives way (with an ellipsis) before the value does.
    const StatsBoxGeometry narrow = StatsBoxLayout(k, s, TRect{0, 0, 150, 200}, TestFont());
    EXPECT_TRUE(narrow.lines[7].label.endsWith(QChar(0x2026))) << qPrintable(narrow.lines[7].label);
    EXPECT_EQ(narrow.lines[7].value, QStringLiteral("123.45 nT"));
    SetCurrentLanguage(language);
}

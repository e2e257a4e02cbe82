// The multi-point charts: the colour scale, the fills of the layouts, the cache and the copies.
#include "render/mpchart.h"
#include "core/text/messages.h"
#include "core/multipoint/mpfile.h"
#include "core/multipoint/mptiles.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace kav;

namespace {

TColorRGB Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

std::unique_ptr<TMPDataSet> Set(char code, int pointCount, std::vector<double> values) {
    auto ds = MakeMPDataSet(QStringLiteral("M"), code, values);
    ds->PointCount = pointCount;
    return ds;
}

QImage Chart(TMPDataSet& ds, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    DrawChart(ds, p, QRect(0, 0, w, h));
    return img;
}

// The colours met in the rectangle, white left out.
std::set<TColorRGB> Colours(const QImage& img, const QRect& r) {
    std::set<TColorRGB> out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (Px(img, x, y) != RGB(255, 255, 255)) out.insert(Px(img, x, y));
    return out;
}

}  // namespace

TEST(MPChart, LevelColorAtTheThresholds) {
    const auto b = Set('B', 9, {});  // limits 20, 100, 500: thresholds 10 .. 2500
    const struct {
        double v;
        TColorRGB c;
    } cases[] = {
        {0, RGB(0, 127, 0)},
        {9.99, RGB(0, 127, 0)},
        {10, RGB(0, 127, 0)},
        {std::sqrt(200.0), RGB(0, 255, 0)},
        {20, RGB(170, 255, 0)},
        {std::sqrt(2000.0), RGB(255, 255, 0)},
        {100, RGB(255, 213, 0)},
        {-100, RGB(255, 213, 0)},
        {500, RGB(255, 0, 127)},
        {2500, RGB(127, 0, 255)},
        {1e6, RGB(127, 0, 255)},
        {std::numeric_limits<double>::infinity(), RGB(127, 0, 255)},
        {std::nan(""), RGB(192, 192, 192)},
        // A quarter of the way between 100 and √50000 on the logarithmic scale.
        {100 * std::pow(std::sqrt(50000.0) / 100, 0.25), RGB(255, 160, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelColor(c.v, *b), c.c) << c.v;

    // Limits that make no scale still give colours.
    auto odd = Set('B', 9, {});
    odd->SetLimit(1, -20);
    odd->SetLimit(2, std::nan(""));
    EXPECT_NO_THROW(LevelColor(50, *odd));
}

TEST(MPChart, UniformNinePointChartIsOneColour) {
    auto ds = Set('B', 9, std::vector<double>(9, 100));
    const QImage img = Chart(*ds, 350, 350);
    // The plot area between the points, away from the value boxes at the corners and edges.
    EXPECT_EQ(Colours(img, QRect(110, 60, 50, 50)), std::set<TColorRGB>{RGB(255, 213, 0)});
    EXPECT_EQ(Colours(img, QRect(190, 220, 60, 60)), std::set<TColorRGB>{RGB(255, 213, 0)});
    // The legend's top band begins at the purple end of the scale.
    EXPECT_TRUE(Colours(img, QRect(345, 0, 1, 350)).count(RGB(127, 0, 255)));
}

TEST(MPChart, LayoutsFillTheirPlansAndOtherCountsOnlyTheLegend) {
    const struct {
        int points;
        QPoint inside;   // a pixel of the coloured plan
        QPoint outside;  // a pixel of the plot area the plan leaves white
    } cases[] = {
        {9, {120, 100}, {60, 100}},
        {4, {160, 150}, {110, 60}},  // the band between the two thirds; the empty upper left
        {6, {175, 175}, {110, 40}},
    };
    for (const auto& c : cases) {
        auto ds = Set('B', c.points, std::vector<double>(std::size_t(c.points), 30));
        const QImage img = Chart(*ds, 350, 350);
        EXPECT_EQ(Px(img, c.inside.x(), c.inside.y()), LevelColor(30, *ds)) << c.points;
        EXPECT_EQ(Px(img, c.outside.x(), c.outside.y()), RGB(255, 255, 255)) << c.points;
    }
    auto five = Set('B', 5, std::vector<double>(5, 30));
    const QImage img = Chart(*five, 350, 350);
    EXPECT_TRUE(Colours(img, QRect(0, 0, 300, 350)).empty());
    EXPECT_FALSE(Colours(img, QRect(340, 30, 10, 280)).empty());  // the legend
}

// Quantities without levels (limits 0) are drawn in grey shades by value, never in the colours
// that judge a value, and their legend runs from the largest value down to 0.
TEST(MPChart, QuantitiesWithoutLevelsAreGrey) {
    const struct {
        char code;
        std::vector<double> values;
        const char* top;  // the legend's top label
    } cases[] = {
        {'f', {50, 50, 50, 49.5, 50, 50.5, 50, 50, 51}, "51.0"},
        {'D', {0, 0, 0, 0, 0, 0, 0, 0, 0}, "0.0"},
        {'_', {-3, 1, 2, 0, 7, 1, 1, 1, 1}, "7.0"},
        {'B', {5, 5, 5, 5, 5, 5, 5, 5, 5}, nullptr},  // with levels: for contrast
    };
    for (const auto& c : cases) {
        auto ds = Set(c.code, 9, c.values);
        const bool levels = c.top == nullptr;
        EXPECT_EQ(MPHasLevels(*ds), levels) << c.code;
        const QImage img = Chart(*ds, 320, 300);
        int coloured = 0;
        for (TColorRGB px : Colours(img, img.rect())) coloured += !(RedOf(px) == GreenOf(px) && GreenOf(px) == BlueOf(px));
        if (levels) {
            EXPECT_GT(coloured, 0);
            continue;
        }
        EXPECT_EQ(coloured, 0) << c.code;
        std::vector<QString> texts;
        MPChartTextBoxes(*ds, QSize(320, 300), &texts);
        ASSERT_EQ(texts.size(), 11u);
        EXPECT_EQ(texts[9], QString::fromLatin1(c.top)) << c.code;
        EXPECT_EQ(texts[10], "0.0") << c.code;
    }
    // Darker for larger magnitudes; an all-zero chart is one light shade.
    auto ds = Set('f', 9, {0, 10, 20, 0, 0, 0, 0, 0, -20});
    EXPECT_LT(RedOf(LevelColor(20, *ds)), RedOf(LevelColor(10, *ds)));
    EXPECT_LT(RedOf(LevelColor(10, *ds)), RedOf(LevelColor(0, *ds)));
    EXPECT_EQ(LevelColor(-20, *ds), LevelColor(20, *ds));
    auto zero = Set('D', 9, std::vector<double>(9, 0));
    EXPECT_EQ(Colours(Chart(*zero, 350, 350), QRect(110, 60, 50, 50)), std::set<TColorRGB>{LevelColor(0, *zero)});
}

// No two texts of a chart come closer than two pixels side by side, in every layout and
// relative mode, at the sizes the window and the copies draw (values of several digits at
// neighbouring points used to run together, "303.8181.0"); the legend's labels lie on its band.
TEST(MPChart, TextsNeverOverlap) {
    const int tg = QFontMetrics(QFont()).height();
    const QSize sizes[] = {{kMPTileSize - 2 * tg, kMPTileSize - 3 * tg}, {500, 500}, {300, 260}};
    const std::vector<double> valueSets[] = {
        {401.1, 226.6, -137.1, -193.8, -258.1, 88.8, -999.9, 555.5, 12.3},
        {12345, 99999, 100000, 4000, -88888, 77777, 66666, 1001, 55555},
        {0.04, -0.04, 1, 2, 3, 4, 5, 6, 7},
    };
    for (int points : {4, 6, 9})
        for (const auto& values : valueSets)
            for (int mode = 0; mode <= 3; ++mode)
                for (const QSize& size : sizes) {
                    auto ds = Set('B', points, std::vector<double>(values.begin(), values.begin() + points));
                    ds->SetRelativeMode(mode);
                    std::vector<QString> texts;
                    const std::vector<QRect> boxes = MPChartTextBoxes(*ds, size, &texts);
                    ASSERT_EQ(boxes.size(), std::size_t(points) + 3);
                    for (std::size_t i = 0; i < boxes.size(); ++i) {
                        for (std::size_t j = i + 1; j < boxes.size(); ++j)
                            EXPECT_FALSE(boxes[i].adjusted(-2, 0, 2, 0).intersects(boxes[j]))
                                << points << " points, mode " << mode << ", " << size.width() << "x" << size.height()
                                << ": \"" << texts[i].toStdString() << "\" and \"" << texts[j].toStdString() << "\"";
                        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(boxes[i]))
                            << texts[i].toStdString() << " at " << boxes[i].x() << "," << boxes[i].y() << " "
                            << boxes[i].width() << "x" << boxes[i].height();
                    }
                    // The boxes are where the values are written: each holds dark text pixels.
                    const QImage img = Chart(*ds, size.width(), size.height());
                    for (int i = 0; i < points; ++i) {
                        int dark = 0;
                        const QRect b = boxes[std::size_t(i)];
                        for (int y = b.top(); y <= b.bottom(); ++y)
                            for (int x = b.left(); x <= b.right(); ++x) dark += qGray(img.pixel(x, y)) < 100;
                        EXPECT_GT(dark, 0) << texts[std::size_t(i)].toStdString();
                    }
                    for (std::size_t i = std::size_t(points); i < boxes.size(); ++i) {
                        const QRect b = boxes[i];
                        EXPECT_NE(img.pixel(b.left() - 1, b.center().y()) & 0xffffff, 0xffffffu)
                            << "legend label " << texts[i].toStdString() << " reaches out of the band";
                    }
                }
}

// A chart in a relative mode says so in its title, in the user's language.
TEST(MPChart, TitleNamesTheRelativeMode) {
    auto ds = Set('B', 9, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ds->Name = QStringLiteral("X [nT]");
    const char* expected[4] = {"X [nT]", "X [nT], relative to the average", "X [nT], relative to the maximum",
                               "X [nT], relative to the minimum"};
    for (int mode = 0; mode <= 3; ++mode) {
        ds->SetRelativeMode(mode);
        EXPECT_EQ(MPChartTitle(*ds), QString::fromUtf8(expected[mode])) << mode;
    }
    SetCurrentLanguage(LangGerman);
    EXPECT_EQ(MPChartTitle(*ds), QStringLiteral("X [nT], relativ zum Minimalwert"));
    SetCurrentLanguage(LangEnglish);
}

TEST(MPChart, CacheRendersOncePerSizeAndAfterChanges) {
    auto ds = Set('B', 9, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    QImage img(600, 600, QImage::Format_RGB32);
    QPainter p(&img);
    EXPECT_TRUE(DrawChart(*ds, p, QRect(0, 0, 300, 300)));
    EXPECT_FALSE(DrawChart(*ds, p, QRect(50, 50, 300, 300)));  // same size elsewhere: a copy
    EXPECT_TRUE(DrawChart(*ds, p, QRect(0, 0, 300, 301)));
    EXPECT_FALSE(DrawChart(*ds, p, QRect(0, 0, 300, 301)));
    ds->SetRelativeMode(2);
    EXPECT_TRUE(DrawChart(*ds, p, QRect(0, 0, 300, 301)));
    ds->SetLimit(1, 5);  // limits keep the picture
    EXPECT_FALSE(DrawChart(*ds, p, QRect(0, 0, 300, 301)));
    EXPECT_FALSE(DrawChart(*ds, p, QRect(0, 0, 0, 300)));
}

TEST(MPChart, UnusualValuesDrawWithoutHarm) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {inf, -inf, std::nan(""), 1e308, -1e308, 0, 1e-300, 5, 7};
    for (int points : {4, 6, 9}) {
        auto ds = Set('B', points, values);
        EXPECT_FALSE(Chart(*ds, 350, 350).isNull());
        for (int mode = 1; mode <= 3; ++mode) {
            ds->SetRelativeMode(mode);
            EXPECT_FALSE(Chart(*ds, 120, 90).isNull());
        }
        ds->ScalePoints(1e300);
        EXPECT_FALSE(Chart(*ds, 350, 350).isNull());
        EXPECT_FALSE(Chart(*ds, 3, 2).isNull());  // smaller than its text
    }
}

TEST(MPChart, CopyPictures) {
    TMPDataSetList sets;
    for (int k = 0; k < 5; ++k) sets.push_back(Set('B', 9, std::vector<double>(9, 10.0 * (k + 1))));
    QFont f;
    f.setPixelSize(kMPCopyFontPixels);
    const int th = QFontMetrics(f).height();

    const QImage all = RenderMPCopyAll(sets);
    EXPECT_EQ(all.size(), QSize(2 * 500, 3 * (th + 500)));           // five charts: 2 columns, 3 rows
    EXPECT_EQ(Px(all, 999, 3 * (th + 500) - 1), kMPCopyBackground);  // the sixth place stays empty
    // Chart 3 (column 1, row 1): its plan in the colour of its values.
    EXPECT_EQ(Px(all, 500 + 190, (th + 500) + th + 140), LevelColor(40, *sets[3]));
    EXPECT_TRUE(RenderMPCopyAll(TMPDataSetList{}).isNull());
    // Every file the reader accepts fits one Copy all picture.
    EXPECT_FALSE(MPCopyAllSize(kMPMaxDataSets).isEmpty());

    const QImage one = RenderMPSingleChart(*sets[0]);
    EXPECT_EQ(one.size(), QSize(500, 500));
    EXPECT_EQ(Px(one, 499, 0), kMPCopyBackground);
}

// On a device of twice the pixels (a PNG export at scale 2) the chart is drawn anew with twice the
// pixels: the same picture, but sharp rather than enlarged.
TEST(MPChart, FinerDeviceGetsAChartOfItsPixels) {
    auto ds = Set('B', 9, {1, 2, 3, 40, 50, 60, 700, 800, 900});
    const QImage coarse = Chart(*ds, 300, 300);
    QImage fine(600, 600, QImage::Format_RGB32);
    fine.setDevicePixelRatio(2);
    {
        QPainter p(&fine);
        EXPECT_TRUE(DrawChart(*ds, p, QRect(0, 0, 300, 300)));
        EXPECT_FALSE(DrawChart(*ds, p, QRect(0, 0, 300, 300)));
    }
    {
        QImage again(300, 300, QImage::Format_RGB32);
        QPainter p(&again);
        EXPECT_TRUE(DrawChart(*ds, p, QRect(0, 0, 300, 300))) << "back on the coarse device: drawn anew";
    }
    fine.setDevicePixelRatio(1);
    // Every 2 x 2 block lies near its coarse pixel in colour on the whole...
    const QImage half = fine.scaled(300, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 diff = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) diff += std::abs(qGray(half.pixel(x, y)) - qGray(coarse.pixel(x, y)));
    EXPECT_LT(double(diff) / (300 * 300), 6.0);
    // ...and the value texts have about four times as many black pixels, not smeared edges.
    auto black = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 40;
        return n;
    };
    EXPECT_GT(black(fine), 3 * black(coarse));
}

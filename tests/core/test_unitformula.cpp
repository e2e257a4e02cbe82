#include "core/ops/unitformula.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kav;

TEST(UnitFormula, ValueOfTheFormula) {
    const TFormula f{2, -1, 0.5, 3};
    EXPECT_DOUBLE_EQ(f(4), 2 * 16 - 4 + 0.5 + 3 * 2);
    EXPECT_DOUBLE_EQ(f(-4), 2 * 16 + 4 + 0.5 + 3 * 2);  // the root takes the absolute value
    EXPECT_DOUBLE_EQ(TFormula{}(7.25), 7.25);           // the identity at creation
    EXPECT_NEAR(TFormula({0, 0, 0, 19.4164})(4), 38.8328, 1e-12);
}

TEST(UnitFormula, FitThroughThreeExamples) {
    struct Case {
        TExamples ex;
        double a, b, c;
    } cases[] = {
        {{{{0, 1}, {1, 3}, {2, 9}}}, 2, 0, 1},
        {{{{0, 0}, {5, 5}, {10, 10}}}, 0, 1, 0},
        {{{{3, 17}, {-2, 7}, {1, 1}}}, 2, 0, -1},  // any order, negative inputs
        {{{{10, 1}, {100, 2}, {1000, 3}}}, -1.0 / 99000, 11.0 / 900, 29.0 / 33},
    };
    for (const Case& c : cases) {
        TFormula f{9, 9, 9, 0};
        ASSERT_TRUE(FitQuadratic(c.ex, f));
        EXPECT_NEAR(f.QuadCoeff, c.a, 1e-12);
        EXPECT_NEAR(f.LinCoeff, c.b, 1e-12);
        EXPECT_NEAR(f.OffsetCoeff, c.c, 1e-12);
        EXPECT_EQ(f.SqrtCoeff, 0);
        for (const TExample& e : c.ex) EXPECT_NEAR(f(e.x), e.y, 1e-9);
    }
}

TEST(UnitFormula, SingularFitKeepsTheCoefficients) {
    const TFormula before{0.5, 2, -1, 0};
    for (const TExamples& ex : {TExamples{{{1, 2}, {1, 3}, {4, 5}}}, TExamples{{{0, 0}, {0.001, 1}, {0.002, 2}}},
                                TExamples{{{3, 1}, {3, 1}, {3, 1}}}, TExamples{{{NAN, 1}, {1, 2}, {2, 3}}}}) {
        TFormula f = before;
        EXPECT_FALSE(FitQuadratic(ex, f));
        EXPECT_EQ(f, before);
    }
}

TEST(UnitFormula, PreviewGeometry) {
    // 400 x 300: plot area 50..360 x 50..260, the curve y = x over 0..10 with one point a column.
    const TExamples ex{{{0, 0}, {5, 5}, {10, 10}}};
    TPreview p = ComputePreview(TFormula{}, ex, 400, 300);
    EXPECT_EQ(p.Right, 360);
    EXPECT_EQ(p.Bottom, 260);
    EXPECT_EQ(p.XMax, 10);
    EXPECT_EQ(p.YMax, 10);
    ASSERT_EQ(p.Curve.size(), 311u);
    EXPECT_EQ(p.Curve.front(), (TPreviewPoint{50, 260}));
    EXPECT_EQ(p.Curve.back(), (TPreviewPoint{360, 50}));
    EXPECT_EQ(p.Examples[1].Point, (TPreviewPoint{205, 155}));
    EXPECT_EQ(p.Examples[1].OnXAxis, (TPreviewPoint{205, 260}));
    EXPECT_EQ(p.Examples[1].OnYAxis, (TPreviewPoint{50, 155}));

    // The ranges widen to every example and every curve point, below zero too.
    p = ComputePreview(TFormula{-1, 0, 0, 0}, TExamples{{{-4, 3}, {0, 0}, {2, 0}}}, 400, 300);
    EXPECT_EQ(p.XMin, -4);
    EXPECT_EQ(p.XMax, 10);
    EXPECT_EQ(p.YMin, -100);
    EXPECT_EQ(p.YMax, 3);

    // Too small for a plot, or values beyond any range: no curve, no crash.
    EXPECT_TRUE(ComputePreview(TFormula{}, ex, 80, 60).Curve.empty());
    EXPECT_TRUE(ComputePreview(TFormula{1e300, 0, 0, 0}, TExamples{{{0, 0}, {1e200, 0}, {2, 0}}}, 400, 300).Curve.empty());
}

// The six value labels of the preview, with texts 7 pixels a character and 13 high: examples
// with close values (minimum and mean of a quiet channel) and values around zero put several
// labels at the same spot; none may touch another.
TEST(UnitFormula, ExampleLabelsNeverRunTogether) {
    const auto sizeOf = [](double v) { return QSize(7 * int(QString::number(v, 'f', 1).size()), 13); };
    struct Case {
        const char* what;
        TFormula f;
        TExamples ex;
    } cases[] = {
        {"close examples", TFormula{0, 0, 0, 19.4164}, TExamples{{{5.17, 44.15}, {5.2, 44.3}, {19.01, 84.66}}}},
        {"both labels at the origin", TFormula{}, TExamples{{{0, 0}, {0.1, 0.1}, {10, 10}}}},
        {"values below zero", TFormula{0, 1, 80, 0}, TExamples{{{-20, 60}, {5.17, 84.66}, {10, 90}}}},
        {"one example three times", TFormula{}, TExamples{{{3, 3}, {3, 3}, {3, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPreview p = ComputePreview(c.f, c.ex, 310, 240);
        std::array<QSize, 6> sizes;
        for (std::size_t i = 0; i < 3; ++i) {
            sizes[i] = sizeOf(c.ex[i].x);
            sizes[i + 3] = sizeOf(c.ex[i].y);
        }
        const std::array<QRect, 6> boxes = PlaceExampleLabels(p, sizes);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(boxes[i].size(), sizes[i]);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(boxes[i].adjusted(-2, 0, 2, 0).intersects(boxes[j])) << i << " touches " << j;
        }
    }
    // Alone, a label sits where its guide ends: under the foot on the x axis, left of the y axis.
    const TPreview p = ComputePreview(TFormula{}, TExamples{{{0, 0}, {5, 5}, {10, 10}}}, 400, 300);
    const std::array<QRect, 6> boxes = PlaceExampleLabels(
        p, {QSize(21, 13), QSize(21, 13), QSize(28, 13), QSize(21, 13), QSize(21, 13), QSize(28, 13)});
    EXPECT_EQ(boxes[1].topLeft(), QPoint(205 - 10, 260));
    EXPECT_EQ(boxes[4].right(), 50 - 4 - 1);
    EXPECT_EQ(boxes[4].center().y(), 155);
}

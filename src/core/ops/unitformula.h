#pragma once
// The conversion formula Display = a·x² + b·x + c + d·√|x|, its fit through three example
// points and the geometry of its preview plot.

#include <QRect>

#include <array>
#include <vector>

namespace kav {

struct TFormula {
    double QuadCoeff = 0;    // a
    double LinCoeff = 1;     // b
    double OffsetCoeff = 0;  // c
    double SqrtCoeff = 0;    // d

    double operator()(double x) const;
    friend bool operator==(const TFormula&, const TFormula&) = default;
};

struct TExample {
    double x = 0;  // input
    double y = 0;  // wanted output
};
using TExamples = std::array<TExample, 3>;

// Fits a, b and c of the quadratic through the three examples by Cramer's rule; d is kept.
// When the inputs (nearly) coincide, |det| <= 1e-5, nothing changes and the result is false.
bool FitQuadratic(const TExamples& ex, TFormula& f);

// The preview of the formula in a w x h box: the plot area, the value ranges that hold the
// examples and the curve, the curve as one point per pixel column and, per example, its point
// with the ends of its two guide lines on the axes.
struct TPreviewPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPreviewPoint&, const TPreviewPoint&) = default;
};

struct TPreview {
    int Left = 50, Top = 50, Right = 0, Bottom = 0;
    double XMin = 0, XMax = 10, YMin = 0, YMax = 1;
    std::vector<TPreviewPoint> Curve;  // empty when the plot area has no width or a range is not finite
    struct Example {
        TPreviewPoint Point, OnXAxis, OnYAxis;
    };
    std::array<Example, 3> Examples{};

    // Pixel of a value pair; coordinates far outside the box are clamped.
    TPreviewPoint Map(double x, double y) const;
};

TPreview ComputePreview(const TFormula& f, const TExamples& ex, int w, int h);

// Where the six value labels of the examples go, given the size of each text (inputs 0..2, then
// outputs 0..2): an input centred under the foot of its guide on the x axis, an output
// right-aligned left of the foot of its guide on the y axis. A label that would touch one
// placed before it moves one line further down (an input) or up (an output), so no two labels
// run together into one number. The boxes are returned in the same order.
std::array<QRect, 6> PlaceExampleLabels(const TPreview& v, const std::array<QSize, 6>& sizes);

}  // namespace kav

/*
 * Evaluates and fits a conversion formula and works out the pixel geometry of its preview, without
 * drawing anything. ComputePreview first widens the value ranges over the examples and the sampled
 * curve, and only then maps values to pixels through TPreview::Map, since a later change of range
 * would shift points already mapped. PlaceExampleLabels takes the finished preview and the
 * measured text sizes and finds room for the labels.
 */
#include "core/ops/unitformula.h"

#include <algorithm>
#include <cmath>

namespace kav {

namespace {

// Nearest integer, halves to even; a coordinate that does not fit is pinned far outside any box.
int PixelOf(double v) {
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(v)) return 0;
    return int(std::nearbyint(std::clamp(v, -1e6, 1e6)));
}

}  // namespace

double TFormula::operator()(double x) const {
    return QuadCoeff * x * x + LinCoeff * x + OffsetCoeff + SqrtCoeff * std::sqrt(std::fabs(x));
}

bool FitQuadratic(const TExamples& ex, TFormula& f) {
    const double x0 = ex[0].x, x1 = ex[1].x, x2 = ex[2].x;
    const double y0 = ex[0].y, y1 = ex[1].y, y2 = ex[2].y;
    // The determinant is zero as soon as two inputs are equal. The points (0,1), (1,2), (2,5) give
    // det = -2 and then a = 1, b = 0, c = 1, that is x² + 1.
    const double det = (x2 * x2 - x1 * x1) * x0 - x2 * x2 * x1 + x1 * x1 * x2 + x0 * x0 * (x1 - x2);
    if (!(std::fabs(det) > 1e-5)) return false;  // also refuses a NaN determinant
    const double a = ((y2 - y1) * x0 - y2 * x1 + y1 * x2 + (x1 - x2) * y0) / det;
    const double b = (-x0 * x0 * (y2 - y1) + x1 * x1 * y2 - x2 * x2 * y1 - (x1 * x1 - x2 * x2) * y0) / det;
    const double c = (x0 * (x2 * x2 * y1 - x1 * x1 * y2) + x0 * x0 * (y2 * x1 - y1 * x2) +
                      (x1 * x1 * x2 - x2 * x2 * x1) * y0) /
                     det;
    f.QuadCoeff = a;
    f.LinCoeff = b;
    f.OffsetCoeff = c;
    return true;
}

TPreviewPoint TPreview::Map(double x, double y) const {
    const double n = Right - Left;
    // Pixel rows grow downwards, so y is subtracted from Bottom. With Left 50, Right 250 and a
    // range of 0 to 10, x = 5 lands on column 150.
    return {PixelOf((x - XMin) / (XMax - XMin) * n) + Left, Bottom - PixelOf((y - YMin) / (YMax - YMin) * (Bottom - Top))};
}

TPreview ComputePreview(const TFormula& f, const TExamples& ex, int w, int h) {
    TPreview p;
    p.Right = w - 40;
    p.Bottom = h - 40;
    // The ranges start at 0..10 and 0..1 and are only widened, so Map does not divide by zero and
    // both axes stay inside.
    for (const TExample& e : ex) {
        p.XMin = std::min(p.XMin, e.x);
        p.XMax = std::max(p.XMax, e.x);
        p.YMin = std::min(p.YMin, e.y);
        p.YMax = std::max(p.YMax, e.y);
    }
    const int n = p.Right - p.Left;
    std::vector<double> ys;
    if (n > 0) {
        ys.resize(std::size_t(n) + 1);
        // Both edges are sampled, hence n + 1 values for n pixels of width.
        for (int j = 0; j <= n; ++j) {
            const double x = p.XMin + (p.XMax - p.XMin) * j / n;
            const double y = f(x);
            ys[std::size_t(j)] = y;
            p.YMin = std::min(p.YMin, y);
            p.YMax = std::max(p.YMax, y);
        }
    }
    const bool finite = std::isfinite(p.XMax - p.XMin) && std::isfinite(p.YMax - p.YMin);
    if (finite) {
        // Only the y of the mapped point is used; the column comes from j.
        for (int j = 0; j < int(ys.size()); ++j) p.Curve.push_back({p.Left + j, p.Map(0, ys[std::size_t(j)]).y});
    }
    for (std::size_t i = 0; i < ex.size(); ++i) {
        p.Examples[i].Point = p.Map(ex[i].x, ex[i].y);
        p.Examples[i].OnXAxis = p.Map(ex[i].x, 0);
        p.Examples[i].OnYAxis = p.Map(0, ex[i].y);
    }
    return p;
}

std::array<QRect, 6> PlaceExampleLabels(const TPreview& v, const std::array<QSize, 6>& sizes) {
    // Labels closer than this read as one number.
    constexpr int kGap = 4;
    std::array<QRect, 6> boxes;
    for (std::size_t k = 0; k < 6; ++k) {
        const bool input = k < 3;
        const TPreview::Example& e = v.Examples[k % 3];
        const QSize size = sizes[k];
        QRect box = input ? QRect(QPoint(e.OnXAxis.x - size.width() / 2, e.OnXAxis.y), size)
                          : QRect(QPoint(e.OnYAxis.x - size.width() - kGap, e.OnYAxis.y - size.height() / 2), size);
        // Inputs move down and outputs up, away from the plot, by one text height plus a pixel.
        const int step = (size.height() + 1) * (input ? 1 : -1);
        // At most two moves per label placed before clear the way.
        for (std::size_t tries = 0; tries <= 2 * k; ++tries) {
            // The margin is added to the new box only; boxes placed earlier are not moved again.
            const QRect padded = box.adjusted(-kGap, -1, kGap, 1);
            bool clear = true;
            for (std::size_t j = 0; j < k; ++j) clear = clear && !padded.intersects(boxes[j]);
            if (clear) break;
            box.translate(0, step);
        }
        boxes[k] = box;
    }
    return boxes;
}

}  // namespace kav

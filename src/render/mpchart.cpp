#include "render/mpchart.h"

#include "core/multipoint/mptiles.h"
#include "core/text/texts.h"
#include "render/paintutil.h"
#include "render/rendercolor.h"
#include "core/text/texts.h"

#include <QFont>
#include <QFontMetrics>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kav {
namespace {

using paint::RoundPx;

class TMPChartImage : public TMPChartCache {
public:
    QImage image;
};

constexpr std::array<TColorRGB, 8> kAnchors = {RGB(0, 127, 0),   RGB(0, 255, 0), RGB(170, 255, 0), RGB(255, 255, 0),
                                               RGB(255, 213, 0), RGB(255, 0, 0), RGB(255, 0, 127), RGB(127, 0, 255)};
constexpr TColorRGB kNoValueColor = RGB(192, 192, 192);

int Channel(double a, double b, double f) {
    const double c = std::nearbyint((1 - f) * a + f * b);
    return c < 0 ? 0 : c > 255 ? 255 : int(c);
}

// Limits of 0 mean that the quantity has no evaluation levels; the level scale needs three
// positive limits (its thresholds are ratios of them).
bool QuantityHasLevels(const TMPDataSet& ds) {
    const double l1 = ds.Limit(1), l2 = ds.Limit(2), l3 = ds.Limit(3);
    return l1 > 0 && l2 > 0 && l3 > 0 && std::isfinite(l1) && std::isfinite(l2) && std::isfinite(l3);
}

// The largest magnitude among the values a chart shows: the top of the grey scale.
double NeutralSpan(const TMPDataSet& ds) {
    double span = 0;
    const int n = IsMPChartLayout(ds.PointCount) ? ds.PointCount : 0;
    for (int i = 0; i < n; ++i) {
        const double a = std::fabs(ds.RelativeValue(i));
        if (std::isfinite(a)) span = std::max(span, a);
    }
    return span;
}

constexpr int kNeutralLight = 235, kNeutralDark = 110;

// The scale of one data set, worked out once per chart rather than once per pixel.
class ColorScale {
public:
    explicit ColorScale(const TMPDataSet& ds) : m_levels(QuantityHasLevels(ds)) {
        if (!m_levels) {
            m_span = NeutralSpan(ds);
            return;
        }
        const double l1 = ds.Limit(1), l2 = ds.Limit(2), l3 = ds.Limit(3);
        const double t0 = l1 / 2;
        m_th = {t0, std::sqrt(t0 * l1), l1, std::sqrt(l1 * l2), l2, std::sqrt(l2 * l3), l3, l3 * l3 / l2};
    }

    bool HasLevels() const { return m_levels; }
    double Span() const { return m_span; }

    TColorRGB operator()(double v) const {
        const double a = std::fabs(v);
        if (std::isnan(a)) return kNoValueColor;
        if (!m_levels) return Neutral(a);
        if (a < m_th[0]) return kAnchors[0];
        // Comparisons with a NaN threshold (limits that make no scale) fall through to the top.
        for (std::size_t k = 0; k + 1 < m_th.size(); ++k)
            if (a < m_th[k + 1]) return Blend(k, a);
        return kAnchors[7];
    }

private:
    // Without levels no value is good or bad: light to dark grey from 0 to the largest value.
    TColorRGB Neutral(double a) const {
        double f = m_span > 0 ? a / m_span : (a > 0 ? 1.0 : 0.0);
        f = std::clamp(f, 0.0, 1.0);
        const int g = Channel(kNeutralLight, kNeutralDark, f);
        return RGB(g, g, g);
    }

    TColorRGB Blend(std::size_t k, double v) const {
        const double lo = m_th[k], hi = m_th[k + 1];
        double f = 0;
        if (!(lo < 0.001) && !(std::fabs(hi / lo) < 0.001) && v > lo) {
            f = v >= hi ? 1.0 : std::log(v / lo) / std::log(hi / lo);
            if (!(f > 0)) f = 0;  // also NaN from overflowing ratios
            if (f > 1) f = 1;
        }
        const TColorRGB a = kAnchors[k], b = kAnchors[k + 1];
        return RGB(Channel(RedOf(a), RedOf(b), f), Channel(GreenOf(a), GreenOf(b), f), Channel(BlueOf(a), BlueOf(b), f));
    }

    bool m_levels;
    double m_span = 0;
    std::array<double, 8> m_th{};
};

// Writes pixels straight into the bitmap's scan lines; points outside it are skipped. Shapes are
// given in the chart's coordinates: a bitmap of a finer device pixel ratio gets more pixels.
class PixelWriter {
public:
    PixelWriter(QImage& img, const ColorScale& scale)
        : m_bits(img.bits()),
          m_stride(img.bytesPerLine()),
          m_w(img.width()),
          m_h(img.height()),
          m_pixels(std::max(1, int(std::lround(img.devicePixelRatio())))),
          m_scale(scale) {}

    int Pixels() const { return m_pixels; }
    QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(m_bits + qsizetype(y) * m_stride); }
    bool RowInside(int y) const { return y >= 0 && y < m_h; }
    int Width() const { return m_w; }

    // Neighbouring pixels often carry the same value: the colour is kept for it.
    QRgb Color(double v) {
        if (!(v == m_lastValue)) {
            m_lastValue = v;
            const TColorRGB c = m_scale(v);
            m_lastColor = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
        }
        return m_lastColor;
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_w, m_h;
    int m_pixels;
    const ColorScale& m_scale;
    double m_lastValue = std::numeric_limits<double>::quiet_NaN();
    QRgb m_lastColor = 0;
};

// The right triangle with the corner (cx, cy) and legs dx, dy (either sign), the value vc at the
// corner, vx at the end of the horizontal leg and vy at the end of the vertical one.
void FillTriangle(PixelWriter& w, int cx, int cy, int dx, int dy, double vc, double vx, double vy) {
    if (dx == 0 || dy == 0) return;
    const int n = w.Pixels();
    cx *= n, cy *= n, dx *= n, dy *= n;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const double stepX = (vx - vc) / adx, stepY = (vy - vc) / ady;
    for (int j = 0; j <= ady; ++j) {
        const int y = cy + sy * j;
        if (!w.RowInside(y)) continue;
        QRgb* row = w.Row(y);
        const int iMax = RoundPx((1.0 - double(j) / ady) * adx);
        const double rowStart = vc + j * stepY;
        for (int i = 0; i <= iMax; ++i) {
            const int x = cx + sx * i;
            if (x >= 0 && x < w.Width()) row[x] = w.Color(rowStart + i * stepX);
        }
    }
}

// The w x h cell at (x0, y0), bilinear between its corner values.
void FillCell(PixelWriter& w, int x0, int y0, int cw, int ch, double tl, double tr, double bl, double br) {
    if (cw <= 0 || ch <= 0) return;
    const int n = w.Pixels();
    x0 *= n, y0 *= n, cw *= n, ch *= n;
    for (int r = 0; r < ch; ++r) {
        const int y = y0 + r;
        if (!w.RowInside(y)) continue;
        QRgb* row = w.Row(y);
        const double fy = double(r) / ch;
        const double left = tl + fy * (bl - tl), right = tr + fy * (br - tr);
        const double step = (right - left) / cw;
        const int from = std::max(0, -x0), to = std::min(cw, w.Width() - x0);
        for (int c = from; c < to; ++c) row[x0 + c] = w.Color(left + c * step);
    }
}

struct PlotArea {
    int L, T, R, B;
    int Width() const { return R - L; }
    int Height() const { return B - T; }
};

struct ChartPoint {
    int x, y;
    double v;
};

void Line(QPainter& p, int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); }

void Pictogram4(QPainter& p, const PlotArea& a) {
    const int wp = a.Width(), hp = a.Height();
    const int third = hp / 3, twoThirds = 2 * third;
    p.setPen(QPen(QColor(144, 112, 0), wp / 20));
    Line(p, a.R, a.T + third, a.R, a.B);
    Line(p, a.L, a.T + twoThirds, a.R, a.T + twoThirds);
    Line(p, a.L, a.T + twoThirds, a.L, a.B);
    const int s = wp / 20, b = hp / 30;
    p.setPen(QPen(Qt::black, wp / 50));
    Line(p, a.R - s, a.T + b, a.R - s, a.T + twoThirds - b);
    Line(p, a.L - s, a.T + twoThirds - b, a.R - s, a.T + twoThirds - b);
    Line(p, a.L - s, a.T + twoThirds - b, a.L - 2 * s, a.B - b);
    Line(p, a.R - s, a.T + 2 * b, a.R - 4 * s, a.T + third - b);
    Line(p, a.R - 4 * s, a.T + third - b, a.L + 2 * s, a.T + third - b);
    p.drawEllipse(QPoint(a.R - s, a.T + b), b, b);
}

void Pictogram6(QPainter& p, const PlotArea& a, int xr) {
    const int wp = a.Width();
    const int u = RoundPx(wp / 70.0 * 10);
    const int xc = xr + (3 * u) / 2;
    p.setPen(QPen(QColor(144, 112, 0), wp / 20));
    Line(p, xc, a.B - 10 * u, xc, a.B);
    Line(p, xc, a.B - 4 * u, xc - 5 * u, a.B - 4 * u);
    Line(p, xc - 5 * u, a.B - 4 * u, xc - 5 * u, a.B);
}

// The measuring points of the data set's layout in the plot area, with their values (none for
// counts that have no layout).
std::vector<ChartPoint> LayoutPoints(const TMPDataSet& ds, const PlotArea& a) {
    auto v = [&ds](int i) { return ds.RelativeValue(i); };
    std::vector<ChartPoint> pts;
    switch (ds.PointCount) {
    case 9: {
        const int xm = RoundPx((a.L + a.R) / 2.0), ym = RoundPx((a.T + a.B) / 2.0);
        const int xs[3] = {a.L, xm, a.R}, ys[3] = {a.T, ym, a.B};
        for (int k = 0; k < 9; ++k) pts.push_back({xs[k % 3], ys[k / 3], v(k)});
        break;
    }
    case 4: {
        const int y13 = a.T + RoundPx(a.Height() / 3.0), y23 = a.T + RoundPx(2.0 * a.Height() / 3.0);
        pts = {{a.R, a.T, v(0)}, {a.L, y13, v(1)}, {a.R, y23, v(2)}, {a.L, a.B, v(3)}};
        break;
    }
    case 6: {
        const int xl = a.L + RoundPx(0.15 * a.Width()), xr = a.L + RoundPx(0.85 * a.Width());
        const int y1 = a.T + RoundPx(0.393 * a.Height()), y2 = a.T + RoundPx(0.607 * a.Height());
        pts = {{xr, a.T, v(0)}, {xr, y1, v(1)}, {xr, y2, v(2)}, {xl, y1, v(3)}, {xl, y2, v(4)}, {xl, a.B, v(5)}};
        break;
    }
    default: break;
    }
    return pts;
}

// Fills the plan between the points of the data set's layout.
void FillLayout(QImage& img, QPainter& p, const TMPDataSet& ds, const PlotArea& a, const std::vector<ChartPoint>& pts,
                const ColorScale& scale) {
    PixelWriter w(img, scale);
    auto v = [&pts](int i) { return pts[std::size_t(i)].v; };
    switch (pts.size() == std::size_t(ds.PointCount) ? ds.PointCount : 0) {
    case 9: {
        const int xs[3] = {pts[0].x, pts[1].x, pts[2].x}, ys[3] = {pts[0].y, pts[3].y, pts[6].y};
        for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 2; ++cx) {
                const int k = 3 * cy + cx;
                FillCell(w, xs[cx], ys[cy], xs[cx + 1] - xs[cx], ys[cy + 1] - ys[cy], v(k), v(k + 1), v(k + 3), v(k + 4));
            }
        break;
    }
    case 4: {
        const int y13 = pts[1].y, y23 = pts[2].y;
        const double first[3] = {v(0), v(1), v(2)}, last[3] = {v(1), v(2), v(3)};
        const double m0 = MPMean(first, 3), m1 = MPMean(last, 3);
        FillTriangle(w, a.R, y13, a.L - a.R, a.T - y13, m0, v(1), v(0));
        FillTriangle(w, a.L, y13, a.R - a.L, y23 - y13, v(1), m0, m1);
        FillTriangle(w, a.R, y23, a.L - a.R, y13 - y23, v(2), m1, m0);
        FillTriangle(w, a.L, y23, a.R - a.L, a.B - y23, m1, v(2), v(3));
        Pictogram4(p, a);
        break;
    }
    case 6: {
        const int xr = pts[0].x, xl = pts[3].x, y1 = pts[1].y, y2 = pts[2].y;
        FillTriangle(w, xr, y1, xl - xr, a.T - y1, v(1), v(3), v(0));
        FillCell(w, xl, y1, xr - xl, y2 - y1, v(3), v(1), v(4), v(2));
        FillTriangle(w, xl, y2, xr - xl, a.B - y2, v(4), v(2), v(5));
        Pictogram6(p, a, xr);
        break;
    }
    default: break;
    }
}

struct TextBox {
    QRect box;
    QString text;
};

// The legend's labels, right-aligned at xr: the three limits on the borders between the bands, or
// for a quantity without levels the largest value at the top and 0 at the bottom.
std::vector<TextBox> LegendLabels(const TMPDataSet& ds, const ColorScale& scale, const QFontMetrics& fm, int xr, int ty,
                                  int by) {
    std::vector<TextBox> out;
    const int th = fm.height();
    auto add = [&](double value, int y) {
        const QString s = FormatPointValue(value);
        const int tw = fm.horizontalAdvance(s);
        out.push_back({QRect(xr - tw, y - th / 2, tw, th), s});
    };
    if (!scale.HasLevels()) {
        add(scale.Span(), ty);
        add(0, ty + ((by - ty) / 4) * 4);
        return out;
    }
    const int q = (by - ty) / 4;
    add(ds.Limit(3), ty + q);
    add(ds.Limit(2), ty + 2 * q);
    add(ds.Limit(1), ty + 3 * q);
    return out;
}

// Closer than `gap` pixels side by side (or touching above and below): two numbers would read
// as one ("303.8181.0").
bool Touch(const QRect& a, const QRect& b, int gap) { return a.adjusted(-gap, -1, gap, 1).intersects(b); }

// Everything of a chart's picture that depends on its size and fonts, not on the pixels.
struct ChartGeometry {
    QFont defaultFont, bigFont, valueFont;
    PlotArea area{};
    std::vector<ChartPoint> points;
    std::vector<TextBox> values, legend;
    int legendLeft = 0;
};

// The values are written in the chart's big font where they have room; where boxes centred on
// neighbouring points would touch each other or a legend label, the font is made smaller until
// none do (values of several digits at close points otherwise run into one another).
ChartGeometry MakeGeometry(const TMPDataSet& ds, const ColorScale& scale, int W, int H, const QPaintDevice* dev) {
    ChartGeometry g;
    g.defaultFont = QFont();
    g.bigFont = g.defaultFont;
    g.bigFont.setPointSizeF(std::max(20.0, 2 * g.defaultFont.pointSizeF()));
    const int hh = QFontMetrics(g.bigFont, dev).height() / 2;  // of "0000": the font's line height
    g.area = PlotArea{RoundPx(0.25 * W), hh, RoundPx(0.75 * W), H - hh};
    g.points = LayoutPoints(ds, g.area);
    const QFontMetrics small(g.defaultFont, dev);
    g.legend = LegendLabels(ds, scale, small, W, g.area.T, g.area.B);
    // The band is as wide as its widest label, so that no label reaches out of it.
    int legendWidth = small.horizontalAdvance(QStringLiteral("0000"));
    for (const TextBox& l : g.legend) legendWidth = std::max(legendWidth, l.box.width() + 2);
    g.legendLeft = W - legendWidth;

    constexpr double kMinPointSize = 5;
    g.valueFont = g.bigFont;
    for (;;) {
        const QFontMetrics fm(g.valueFont, dev);
        const int gap = std::max(2, fm.horizontalAdvance(u' '));  // a blank between numbers
        g.values.clear();
        for (const ChartPoint& pt : g.points) {
            const QString s = FormatPointValue(pt.v);
            const int tw = fm.horizontalAdvance(s), th = fm.height();
            QRect box(pt.x - tw / 2, pt.y - th / 2, tw, th);
            // A point on the chart's edge keeps its whole text inside the picture.
            box.moveLeft(std::clamp(box.left(), 0, std::max(0, W - tw)));
            box.moveTop(std::clamp(box.top(), 0, std::max(0, H - th)));
            g.values.push_back({box, s});
        }
        bool touch = false;
        for (std::size_t i = 0; i < g.values.size() && !touch; ++i) {
            for (std::size_t j = i + 1; j < g.values.size() && !touch; ++j)
                touch = Touch(g.values[i].box, g.values[j].box, gap);
            for (const TextBox& l : g.legend) touch = touch || Touch(g.values[i].box, l.box, gap);
            touch = touch || g.values[i].box.right() + gap > g.legendLeft;  // nor run into the legend's band
        }
        if (!touch || g.valueFont.pointSizeF() <= kMinPointSize) break;
        g.valueFont.setPointSizeF(std::max(kMinPointSize, g.valueFont.pointSizeF() * 0.9));
    }
    return g;
}

// The legend of a quantity without levels: one grey band from the largest value shown (top)
// down to 0, saying along its length that there are no levels to judge by.
void DrawNeutralLegend(QImage& img, QPainter& p, const ColorScale& scale, const std::vector<TextBox>& labels, int xl, int xr,
                       int ty, int by) {
    const int h = ((by - ty) / 4) * 4;
    PixelWriter w(img, scale);
    FillTriangle(w, xl, ty, xr - xl, h, scale.Span(), scale.Span(), 0);
    FillTriangle(w, xr, ty + h, xl - xr, -h, 0, 0, scale.Span());
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    for (const TextBox& l : labels) p.drawText(l.box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, l.text);
    const int th = p.fontMetrics().height();
    const QString note = Tr(TextId::ChartNoLevels);
    const int tw = paint::TextWidth(p, note);
    if (tw <= h - 2 * th && th <= xr - xl) {
        p.save();
        p.translate((xl + xr) / 2.0, ty + h / 2.0);
        p.rotate(-90);
        p.drawText(QRect(-tw / 2, -th / 2, tw, th), Qt::AlignCenter | Qt::TextDontClip, note);
        p.restore();
    }
    p.setBrush(Qt::white);
}

void DrawLegend(QImage& img, QPainter& p, const TMPDataSet& ds, const ColorScale& scale, const std::vector<TextBox>& labels,
                int xl, int xr, int ty, int by) {
    if (!scale.HasLevels()) {
        DrawNeutralLegend(img, p, scale, labels, xl, xr, ty, by);
        return;
    }
    const double l1 = ds.Limit(1), l2 = ds.Limit(2), l3 = ds.Limit(3);
    const double bands[5] = {l3 * l3 / l2, l3, l2, l1, l1 / 10};
    const int q = (by - ty) / 4;
    PixelWriter w(img, scale);
    for (int k = 0; k < 4; ++k) {
        const int top = ty + k * q;
        // Two triangles that together make the band; the value only changes downwards.
        FillTriangle(w, xl, top, xr - xl, q, bands[k], bands[k], bands[k + 1]);
        FillTriangle(w, xr, top + q, xl - xr, -q, bands[k + 1], bands[k + 1], bands[k]);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    for (const TextBox& l : labels) p.drawText(l.box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, l.text);
    p.setBrush(Qt::white);
}

// The chart of W x H at `pixels` bitmap pixels per chart pixel (the device pixel ratio).
QImage RenderChart(const TMPDataSet& ds, int W, int H, int pixels) {
    QImage img(W * pixels, H * pixels, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDevicePixelRatio(pixels);
    const ColorScale scale(ds);
    const ChartGeometry g = MakeGeometry(ds, scale, W, H, &img);
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.setFont(g.bigFont);
    FillLayout(img, p, ds, g.area, g.points, scale);
    p.setPen(Qt::black);
    p.setFont(g.valueFont);
    for (const TextBox& t : g.values) {
        p.fillRect(t.box, Qt::white);
        p.drawText(t.box, Qt::AlignCenter | Qt::TextDontClip, t.text);
    }
    p.setBrush(Qt::NoBrush);
    p.setFont(g.defaultFont);
    DrawLegend(img, p, ds, scale, g.legend, g.legendLeft, W, g.area.T, g.area.B);
    return img;
}

QImage GreyBitmap(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    if (!img.isNull()) img.fill(ToQColor(kMPCopyBackground));
    return img;
}

QFont CopyFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(kMPCopyFontPixels);
    return f;
}

}  // namespace

TColorRGB LevelColor(double v, const TMPDataSet& ds) { return ColorScale(ds)(v); }

bool MPHasLevels(const TMPDataSet& ds) { return QuantityHasLevels(ds); }

QString MPChartTitle(const TMPDataSet& ds) {
    switch (ds.GetRelativeMode()) {
    case 1: return Tr(TextId::MPRelativeToAverage).arg(ds.Name);
    case 2: return Tr(TextId::MPRelativeToMaximum).arg(ds.Name);
    case 3: return Tr(TextId::MPRelativeToMinimum).arg(ds.Name);
    default: return ds.Name;
    }
}

std::vector<QRect> MPChartTextBoxes(const TMPDataSet& ds, const QSize& size, std::vector<QString>* texts) {
    const QImage device(1, 1, QImage::Format_RGB32);
    const ColorScale scale(ds);
    const ChartGeometry g = MakeGeometry(ds, scale, size.width(), size.height(), &device);
    std::vector<QRect> boxes;
    for (const auto* list : {&g.values, &g.legend})
        for (const TextBox& t : *list) {
            boxes.push_back(t.box);
            if (texts) texts->push_back(t.text);
        }
    return boxes;
}

bool DrawChart(TMPDataSet& ds, QPainter& p, const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0) return false;
    auto* cache = dynamic_cast<TMPChartImage*>(ds.ChartCache());
    bool rendered = false;
    // A finer device (a PNG export at a scale) gets a chart of as many pixels.
    const int pixels = std::max(1, int(std::lround(p.device() ? p.device()->devicePixelRatio() : 1.0)));
    if (!cache || cache->image.size() != r.size() * pixels || cache->image.devicePixelRatio() != pixels) {
        auto fresh = std::make_unique<TMPChartImage>();
        fresh->image = RenderChart(ds, r.width(), r.height(), pixels);
        cache = fresh.get();
        ds.SetChartCache(std::move(fresh));
        rendered = true;
    }
    p.drawImage(r.topLeft(), cache->image);
    return rendered;
}

QSize MPSingleChartSize() { return {kMPCopySize, kMPCopySize}; }

void PaintMPSingleChart(QPainter& p, TMPDataSet& ds) {
    p.fillRect(QRect(0, 0, kMPCopySize, kMPCopySize), ToQColor(kMPCopyBackground));
    p.setFont(CopyFont(p.font()));
    p.setPen(Qt::black);
    const int th = p.fontMetrics().height();
    paint::TextOut(p, 0, 0, MPChartTitle(ds));
    DrawChart(ds, p, QRect(QPoint(0, th), QPoint(kMPCopySize - 1, kMPCopySize - 1)));
}

QImage RenderMPSingleChart(TMPDataSet& ds) {
    QImage img = GreyBitmap(kMPCopySize, kMPCopySize);
    QPainter p(&img);
    PaintMPSingleChart(p, ds);
    return img;
}

QSize MPCopyAllSize(int count) {
    const MPCopyGrid grid = MPCopyAllGrid(count);
    if (grid.columns == 0) return {};
    const int th = QFontMetrics(CopyFont(QFont())).height();
    const qint64 w = qint64(kMPCopySize) * grid.columns, h = qint64(th + kMPCopySize) * grid.rows;
    // Beyond some 400 charts the picture would take more memory than a clipboard picture should.
    if (w * h > 100'000'000LL) return {};
    return {int(w), int(h)};
}

bool PaintMPCopyAll(QPainter& p, const std::vector<TMPDataSet*>& dataSets) {
    const QSize size = MPCopyAllSize(int(dataSets.size()));
    if (size.isEmpty()) return false;
    const MPCopyGrid grid = MPCopyAllGrid(int(dataSets.size()));
    p.fillRect(QRect(QPoint(0, 0), size), ToQColor(kMPCopyBackground));
    const QFont font = CopyFont(QFont());
    const int th = QFontMetrics(font).height();
    p.setFont(font);
    for (std::size_t k = 0; k < dataSets.size(); ++k) {
        TMPDataSet* ds = dataSets[k];
        if (!ds) continue;
        const int x = kMPCopySize * int(k % std::size_t(grid.columns));
        const int y = (th + kMPCopySize) * int(k / std::size_t(grid.columns));
        p.setPen(Qt::black);
        paint::TextOut(p, x, y, MPChartTitle(*ds));
        DrawChart(*ds, p, QRect(x, y + th, kMPCopySize, kMPCopySize));
    }
    return true;
}

QImage RenderMPCopyAll(const std::vector<TMPDataSet*>& dataSets) {
    const QSize size = MPCopyAllSize(int(dataSets.size()));
    if (size.isEmpty()) return {};
    QImage img = GreyBitmap(size.width(), size.height());
    if (img.isNull()) return {};
    QPainter p(&img);
    PaintMPCopyAll(p, dataSets);
    return img;
}

std::vector<TMPDataSet*> MPDataSetPointers(const TMPDataSetList& dataSets) {
    std::vector<TMPDataSet*> list;
    list.reserve(dataSets.size());
    for (const auto& ds : dataSets) list.push_back(ds.get());
    return list;
}

QImage RenderMPCopyAll(const TMPDataSetList& dataSets) { return RenderMPCopyAll(MPDataSetPointers(dataSets)); }

}  // namespace kav

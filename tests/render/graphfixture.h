#pragma once
// Recordings built in code and pictures of them for the drawing tests.

#include "render/graphpainter.h"
#include "core/io/wavefile.h"
#include "core/model/datetime.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"
#include "render/rendercolor.h"
#include "tests/common/testutil.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <ostream>

namespace rt {

using namespace kav;

constexpr double kSecond = 1.0 / 86400.0;

// Monday, 4 March 2024, 10:00:00.
inline TDateTime Start() { return EncodeDateTime({2024, 3, 4, 10, 0, 0, 0}); }

// A recording as a window shows it: the recording, the window's view of it, its statistics
// cache and the statistics last computed for the view (makestats below). Held as a Shown: a
// TRecording has no virtual destructor.
struct Shown final : TRecording {
    TViewState view;
    TStatsCache cache;
    TViewStats stats;
};

// A recording of n samples, one every stepSeconds, from Start(), viewed whole; no channels yet.
inline std::unique_ptr<Shown> Recording(int n, double stepSeconds = 1.0, TDateTime start = Start()) {
    auto rec = std::make_unique<Shown>();
    rec->TimeAxis.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) rec->TimeAxis[std::size_t(i)] = start + i * stepSeconds * kSecond;
    rec->view.ViewFrom = 0;
    rec->view.ViewTo = n - 1;
    rec->Comments.clear();
    rec->AudioComments.clear();
    return rec;
}

// Adds a shown channel whose sample i is f(i).
inline TKanal& AddChannel(Shown& rec, const char* name, char code, TColorRGB color, const std::function<float(int)>& f,
                          bool shown = true) {
    auto k = std::make_unique<TKanal>(QString::fromLatin1(name), code);
    k->Color = color;
    k->SetSampleCount(rec.SampleCount());
    for (int i = 0; i < rec.SampleCount(); ++i) k->WriteSamples().Values()[std::size_t(i)] = f(i);
    k->ValuesChanged();
    rec.view.ChannelShown[std::size_t(rec.ChannelCount())] = shown;
    rec.Channels.push_back(std::move(k));
    return *rec.Channels.back();
}

// The view's statistics as the window computes them before it paints.
inline void makestats(Shown& rec, bool allChannels, int width, const TMinMaxPyramidCache* pyramids = nullptr) {
    rec.stats = kav::makestats(rec, rec.view, rec.cache, allChannels, width, pyramids);
}

inline double GraphTop(const Shown& rec) { return kav::GraphTop(rec, rec.view, rec.stats); }

inline TRect LegendRect(const QPainter& p, const TRect& plot, const Shown& rec, double top, double bottom) {
    return kav::LegendRect(p, plot, rec, rec.view, top, bottom);
}

// The font every test picture uses, so that text sizes do not depend on the platform default.
inline QFont TestFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    return f;
}

inline QImage Blank(int w, int h, QColor fill = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// The graph of rec's view with its last statistics on a w x h picture; what the paint found goes
// to *painted when given.
inline QImage Graph(const Shown& rec, int w, int h, const GraphOptions& opt = {}, GraphPaintResult* painted = nullptr) {
    QImage img = Blank(w, h, Qt::gray);
    QPainter p(&img);
    p.setFont(TestFont());
    GraphPaintResult result = PaintGraph(p, TRect{0, 0, w, h}, rec, rec.view, rec.stats, opt);
    if (painted) *painted = std::move(result);
    return img;
}

inline TColorRGB At(const QImage& img, int x, int y) { return TColorRGB(img.pixel(x, y) & 0xffffff); }
inline TColorRGB Rgb(const QColor& c) { return FromQColor(c); }

constexpr TColorRGB kWhite = RGB(255, 255, 255);
constexpr TColorRGB kBlack = RGB(0, 0, 0);
constexpr TColorRGB kRed = RGB(255, 0, 0);
constexpr TColorRGB kBlue = RGB(0, 0, 255);

}  // namespace rt

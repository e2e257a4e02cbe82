// The graph of a 10-million-sample, 6-channel recording, all channels shown, on a 1432 x 740
// picture in full view: drawn from the min-max pyramid against walking every sample (target:
// pyramid <= 1/20 of the walk and <= 30 ms), the first paint with the pyramids' build, one
// pyramid's build, the statistics of a zoom step (makestats for the six channels over the
// full view) and a zoom step to half the recording, statistics and paint, with and without the
// pyramids' block moments (target: <= 50 ms).
#include "render/graphpainter.h"
#include "core/io/wavefile.h"
#include "core/model/datetime.h"
#include "core/model/minmaxpyramid.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int kSamples = 10'000'000;
constexpr int kChannels = 6;
constexpr int kWidth = 1432;
constexpr int kHeight = 740;

// Six channels of a day-long log at about 9 ms per sample: random walks in nT with spikes and a
// few event marks, like the device's long-term recordings.
kav::TRecording& Recording() {
    static kav::TRecording* rec = [] {
        auto* r = new kav::TRecording();
        r->Comments.clear();
        r->AudioComments.clear();
        r->TimeAxis.resize(kSamples);
        const kav::TDateTime start = kav::EncodeDateTime({2024, 3, 4, 0, 0, 0, 0});
        for (int i = 0; i < kSamples; ++i) r->TimeAxis[std::size_t(i)] = start + i * (0.0086 / 86400.0);
        std::mt19937 rng(7);
        std::normal_distribution<double> step(0.0, 1.0);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int c = 0; c < kChannels; ++c) {
            auto k = std::make_unique<kav::TKanal>(QStringLiteral("K%1").arg(c), 'B');
            k->Color = kav::kFixedChannelColors[std::size_t(c)];
            k->SetSampleCount(kSamples);
            double v = 20 + 15 * c;
            auto w = k->WriteSamples();
            for (int i = 0; i < kSamples; ++i) {
                v += step(rng);
                if (v < 0) v = -v;
                double x = v;
                if (u(rng) < 0.0005) x += 200 * u(rng);
                w.Values()[std::size_t(i)] = float(x);
                if (u(rng) < 0.00001) w.EventMarks()[std::size_t(i)] = 1;
            }
            r->Channels.push_back(std::move(k));
        }
        return r;
    }();
    return *rec;
}

// The viewer's view of it: every channel shown, channel 0 selected, the whole recording.
kav::TViewState& View() {
    static kav::TViewState* view = [] {
        auto* v = new kav::TViewState();
        for (int c = 0; c < kChannels; ++c) v->ChannelShown[std::size_t(c)] = true;
        v->SelectedChannel = 0;
        v->ViewFrom = 0;
        v->ViewTo = kSamples - 1;
        return v;
    }();
    return *view;
}

// The viewer's statistics cache. A zoom step alternates between two ranges, so every step
// computes anew (one entry per channel), as the window's does.
const kav::TStatsCache& Cache() {
    static kav::TStatsCache cache;
    return cache;
}

const kav::TViewStats& FullViewStats() {
    static const kav::TViewStats stats = kav::makestats(Recording(), View(), Cache(), false, kWidth);
    return stats;
}

// The viewer's pyramids: the window owns them, here the benchmark program does.
kav::TMinMaxPyramidCache& Pyramids() {
    static kav::TMinMaxPyramidCache cache;
    return cache;
}

void Paint(benchmark::State& state, bool walk) {
    kav::TRecording& rec = Recording();
    const kav::TViewStats& stats = FullViewStats();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    kav::GraphOptions opt;
    opt.onScreen = true;
    opt.pyramids = walk ? nullptr : &Pyramids();
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        kav::PaintGraph(p, kav::TRect{0, 0, kWidth, kHeight}, rec, View(), stats, opt);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSamples) * kChannels);
}

void BM_PaintGraphPyramid(benchmark::State& state) {
    for (const auto& k : Recording().Channels) Pyramids().Of(*k);  // built once after loading
    Paint(state, false);
}
BENCHMARK(BM_PaintGraphPyramid)->Unit(benchmark::kMillisecond);

void BM_PaintGraphWalk(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintGraphWalk)->Unit(benchmark::kMillisecond);

// The first paint after loading also builds the six pyramids (on both cores).
void BM_PaintGraphFirstPaint(benchmark::State& state) {
    kav::TRecording& rec = Recording();
    const kav::TViewStats& stats = FullViewStats();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    kav::GraphOptions opt;
    opt.onScreen = true;
    opt.pyramids = &Pyramids();
    for (auto _ : state) {
        Pyramids().Clear();
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        kav::PaintGraph(p, kav::TRect{0, 0, kWidth, kHeight}, rec, View(), stats, opt);
    }
}
BENCHMARK(BM_PaintGraphFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PyramidBuild(benchmark::State& state) {
    const kav::TKanal& k = *Recording().Channels[0];
    for (auto _ : state) {
        kav::TMinMaxPyramid pyr(k);
        benchmark::DoNotOptimize(pyr.SampleCount());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSamples));
}
BENCHMARK(BM_PyramidBuild)->Unit(benchmark::kMillisecond);

// A zoom step changes the view, so every shown channel recomputes its statistics.
void BM_MakestatsZoomStep(benchmark::State& state) {
    kav::TRecording& rec = Recording();
    kav::TViewState& view = View();
    int flip = 0;
    for (auto _ : state) {
        view.ViewTo = kSamples - 1 - (flip ^= 1);
        benchmark::DoNotOptimize(kav::makestats(rec, view, Cache(), false, kWidth, &Pyramids()));
    }
    view.ViewTo = kSamples - 1;
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSamples) * kChannels);
}
BENCHMARK(BM_MakestatsZoomStep)->Unit(benchmark::kMillisecond);

// Zoom step, 6 x 10 M, a view of half the recording: the statistics of the six shown channels
// and the paint, as the viewer does on a click. Argument 0 computes the statistics without the
// pyramids (every sample read, as before they held the block moments), 1 with them, as after
// the first paint; the paint draws from the pyramids in both.
void BM_ZoomStepHalf(benchmark::State& state) {
    kav::TRecording& rec = Recording();
    kav::TViewState& view = View();
    std::vector<const kav::TKanal*> channels;
    for (const auto& k : rec.Channels) channels.push_back(k.get());
    Pyramids().Prepare(channels);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    kav::GraphOptions opt;
    opt.onScreen = true;
    opt.pyramids = &Pyramids();
    const bool pyramids = state.range(0) != 0;
    int flip = 0;
    for (auto _ : state) {
        view.ViewFrom = kSamples / 4 + (flip ^= 1);
        view.ViewTo = view.ViewFrom + kSamples / 2;
        if (!pyramids) {
            state.PauseTiming();
            Pyramids().Clear();
            state.ResumeTiming();
        }
        const kav::TViewStats stats = kav::makestats(rec, view, Cache(), false, kWidth, &Pyramids());
        if (!pyramids) {
            state.PauseTiming();
            Pyramids().Prepare(channels);
            state.ResumeTiming();
        }
        QPainter p(&img);
        p.fillRect(img.rect(), Qt::white);
        kav::PaintGraph(p, kav::TRect{0, 0, kWidth, kHeight}, rec, view, stats, opt);
    }
    view.ViewFrom = 0;
    view.ViewTo = kSamples - 1;
    state.SetLabel(pyramids ? "statistics from the pyramids + paint" : "statistics from the samples + paint");
}
BENCHMARK(BM_ZoomStepHalf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

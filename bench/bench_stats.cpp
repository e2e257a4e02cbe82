// The statistics of a channel (TKanal::StatsOf) against a plain summing pass over the same 10
// million floats.
// The statistics run on every change of the visible range, so they must stay within a few
// plain passes: target StatsOf <= 6 x PlainSum, for every edge criterion.
#include "core/model/kanal.h"
#include "core/model/minmaxpyramid.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int kSamples = 10'000'000;

// A random walk in nT with occasional spikes, like a long-term magnetic field log.
const kav::TKanal& Channel() {
    static kav::TKanal* k = [] {
        auto* ch = new kav::TKanal(QStringLiteral("X"), 'B');
        ch->SetSampleCount(kSamples);
        std::mt19937 rng(42);
        std::normal_distribution<double> step(0.0, 1.5);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        double v = 60;
        auto w = ch->WriteSamples();
        for (int i = 0; i < kSamples; ++i) {
            v += step(rng);
            if (v < 0) v = -v;
            double x = v;
            if (u(rng) < 0.001) x += 300 + 500 * u(rng);  // a spike
            w.Values()[std::size_t(i)] = float(x);
        }
        return ch;
    }();
    return *k;
}

void BM_PlainSum(benchmark::State& state) {
    const kav::FloatVec& v = Channel().Values();
    for (auto _ : state) {
        double sum = 0;
        for (float x : v) sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond);

void ComputeStats(benchmark::State& state, bool pyramid) {
    kav::TKanal k(QStringLiteral("X"), 'B');
    k.WriteSamples().Values() = Channel().Values();
    k.WriteSamples().EventMarks().assign(k.Values().size(), 0);
    k.ValuesChanged();
    std::unique_ptr<kav::TMinMaxPyramid> pyr;
    if (pyramid) pyr = std::make_unique<kav::TMinMaxPyramid>(k);
    const double thresholds[] = {20.0, 1.5, 50.0, 200.0};
    kav::TKanalStatParams params;
    params.FromIndex = 0;
    params.ToIndex = kSamples - 1;
    params.MarkSlots = 1432;
    params.Kind = kav::TFlankenSchwellenArt(state.range(0));
    params.Threshold = thresholds[state.range(0)];
    constexpr double kInterval = 1.0 / 86400.0;
    kav::TKanal::RangeStats r;
    for (auto _ : state) {
        r = k.StatsOf(params, kInterval, pyr.get());
        benchmark::DoNotOptimize(r.Stats.Mean);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.SetLabel(
        QStringLiteral("kind %1, %2 edges/h").arg(state.range(0)).arg(r.Stats.EdgesPerHour, 0, 'f', 1).toStdString());
}

void BM_ComputeStats(benchmark::State& state) { ComputeStats(state, false); }
BENCHMARK(BM_ComputeStats)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A zoom step after the first paint: the pyramid's block moments replace the first pass.
void BM_ComputeStatsPyramid(benchmark::State& state) { ComputeStats(state, true); }
BENCHMARK(BM_ComputeStatsPyramid)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The channel operations that make or change 10 million samples (the viewer runs them on the
// window's thread): sum of three channels, formula, HF and nT/mG conversion. They must stay well
// below a second so that the window does not freeze; each loop runs on every core.
#include "core/model/recording.h"
#include "core/ops/channelops.h"
#include "core/view/statscache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kSamples = 10'000'000;

// Three nT channels of random values, all shown, channel 0 selected.
kav::TRecording& Recording() {
    static kav::TRecording* rec = [] {
        auto* r = new kav::TRecording;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 500.0f);
        for (int c = 0; c < 3; ++c) {
            auto k = std::make_unique<kav::TKanal>(QStringLiteral("K%1").arg(c), 'B');
            k->SetSampleCount(kSamples);
            std::ranges::generate(k->WriteSamples().Values(), [&] { return u(rng); });
            r->Channels.push_back(std::move(k));
        }
        return r;
    }();
    return *rec;
}

kav::TViewState& View() {
    static kav::TViewState* view = [] {
        auto* v = new kav::TViewState;
        for (int c = 0; c < 3; ++c) v->ChannelShown[std::size_t(c)] = true;
        v->SelectedChannel = 0;
        return v;
    }();
    return *view;
}

// The statistics of a new channel over the whole recording on a graph of 1182 columns.
void StatisticsOfNew(const kav::TKanal& k) {
    static const kav::TStatsCache cache;
    const kav::TKanalStatParams whole{0, kSamples - 1, 1182, k.Criterion.Threshold, k.Criterion.Kind};
    benchmark::DoNotOptimize(cache.Of(k, whole, 0));
}

// Runs the operation that appends a channel, then removes that channel again (untimed).
template <typename Op>
void AppendAndDrop(benchmark::State& state, Op op) {
    kav::TRecording& rec = Recording();
    for (auto _ : state) {
        const int i = op(rec);
        state.PauseTiming();
        kav::DeleteChannel(rec, View(), i);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_SumThreeChannels(benchmark::State& state) {
    AppendAndDrop(state, [](kav::TRecording& rec) {
        const int i = kav::SumChannels(rec, View());
        StatisticsOfNew(*rec.Channel(i));
        return i;
    });
}
BENCHMARK(BM_SumThreeChannels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertByFormula(benchmark::State& state) {
    AppendAndDrop(state, [](kav::TRecording& rec) {
        return kav::ConvertByFormula(rec, View(), kav::TFormula{0.001, 2, 1, 19.4164}, QStringLiteral("V/m"));
    });
}
BENCHMARK(BM_ConvertByFormula)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertHF(benchmark::State& state) {
    AppendAndDrop(state, [](kav::TRecording& rec) { return kav::ConvertHF(rec, View(), 0.01); });
}
BENCHMARK(BM_ConvertHF)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConvertTeslaGauss(benchmark::State& state) {
    kav::TRecording& rec = Recording();
    for (auto _ : state) benchmark::DoNotOptimize(kav::ConvertTeslaGauss(rec, View()));
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ConvertTeslaGauss)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

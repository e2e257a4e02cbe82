// Multi-point charts: one 9-point chart rendered from scratch (the cache dropped every time, as
// after a resize or a change of mode) at the window's tile size and large, and the "Copy all"
// picture of nine data sets.
#include "render/mpchart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kav;

// A desk measured at nine points: the field falls off from one corner over the whole scale.
std::unique_ptr<TMPDataSet> Desk(int k) {
    std::vector<double> v;
    for (int p = 0; p < 9; ++p) v.push_back(8 + 900 * std::exp(-1.2 * (p % 3 + p / 3)) + 3 * k);
    return MakeMPDataSet(QStringLiteral("X%1 [nT]").arg(k), 'B', v);
}

void BM_Chart(benchmark::State& state) {
    const int side = int(state.range(0));
    auto ds = Desk(0);
    QImage target(side, side, QImage::Format_RGB32);
    QPainter p(&target);
    for (auto _ : state) {
        ds->DropChartCache();
        DrawChart(*ds, p, QRect(0, 0, side, side));
    }
}
BENCHMARK(BM_Chart)->Arg(350)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ChartCached(benchmark::State& state) {
    auto ds = Desk(0);
    QImage target(350, 350, QImage::Format_RGB32);
    QPainter p(&target);
    DrawChart(*ds, p, QRect(0, 0, 350, 350));
    for (auto _ : state) DrawChart(*ds, p, QRect(0, 0, 350, 350));
}
BENCHMARK(BM_ChartCached)->Unit(benchmark::kMicrosecond);

void BM_CopyAllNine(benchmark::State& state) {
    TMPDataSetList sets;
    for (int k = 0; k < 9; ++k) sets.push_back(Desk(k));
    for (auto _ : state) {
        for (auto& ds : sets) ds->DropChartCache();
        benchmark::DoNotOptimize(RenderMPCopyAll(sets));
    }
}
BENCHMARK(BM_CopyAllNine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

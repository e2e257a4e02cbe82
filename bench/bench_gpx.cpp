// Reading a day of 1-s GPX points (86 400 points, about 9 MB) and placing an hour of 10 Hz
// samples along the track. Target: LoadGPX well under a second; AddChannel under a second.
#include "core/gps/posdaten.h"

#include <benchmark/benchmark.h>

namespace {

// The text is built on the first call and shared afterwards; both benchmarks call this before
// their timed loops, so building it is not measured.
const QByteArray& DayOfPoints() {
    static const QByteArray gpx = [] {
        QByteArray b =
            "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
            "<trk><trkseg>\n";
        // One point per second from midnight: i = 3661 gives 01:01:01 at latitude 48.1036610,
        // longitude 11.5073220.
        for (int i = 0; i < 86400; ++i)
            b += QStringLiteral(
                     "<trkpt lat=\"%1\" lon=\"%2\"><ele>520.0</ele><time>2012-10-17T%3:%4:%5Z</time>"
                     "<sat>7</sat></trkpt>\n")
                     .arg(48.1 + i * 1e-6, 0, 'f', 7)
                     .arg(11.5 + i * 2e-6, 0, 'f', 7)
                     .arg(i / 3600, 2, 10, QLatin1Char('0'))
                     .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 60, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        b += "</trkseg></trk></gpx>\n";
        return b;
    }();
    return gpx;
}

void BM_LoadGpxDay(benchmark::State& state) {
    const QByteArray& gpx = DayOfPoints();
    // A new object per pass makes every load start without earlier points; its construction and
    // destruction are timed too.
    for (auto _ : state) {
        kav::TPosDaten pos(QStringLiteral("day"));
        pos.LoadGPX(gpx, QStringLiteral("day.gpx"));
        benchmark::DoNotOptimize(pos.TrackPoints.data());
    }
    state.SetBytesProcessed(state.iterations() * gpx.size());
}
BENCHMARK(BM_LoadGpxDay)->Unit(benchmark::kMillisecond);

void BM_KmlHourAt10Hz(benchmark::State& state) {
    kav::TPosDaten track(QStringLiteral("day"));
    track.LoadGPX(DayOfPoints(), QStringLiteral("day.gpx"));
    const int n = 36000;
    kav::TKanal ch(QStringLiteral("X"), 'B');
    ch.SetSampleCount(n);
    kav::DoubleVec axis(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ch.WriteSamples().Values()[std::size_t(i)] = float(i % 97);
        // Times are in days, so 1/864000 is 0.1 s, the same step as passed to AddChannel. The axis
        // starts at point 3600, which must exist after loading, and ends 3599.9 s later.
        axis[std::size_t(i)] = track.TrackPoints[3600].Time + i / 864000.0;
    }
    for (auto _ : state) {
        // Each pass works on its own copy, so channels do not pile up in track; the copy and
        // KmlDocument count towards the measured time.
        kav::TPosDaten pos = track;
        pos.AddChannel(ch, 0xff0000, axis, 0, 0.1 / 86400, 1, 1);
        benchmark::DoNotOptimize(pos.KmlDocument().size());
    }
}
BENCHMARK(BM_KmlHourAt10Hz)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

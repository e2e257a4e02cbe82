/*
 * Sorts one channel's samples into cells by day and hour, each with a maximum, a sum and a count,
 * and tells whether a recording reaches over more than one date. Worker threads fill separate
 * partial maps, which the calling thread merges after each block, so no cell needs a lock. The
 * merged days then become the rows of the grid.
 */
#include "core/view/heatmapgrid.h"

#include "core/base/parallelblocks.h"
#include "core/view/dailywindow.h"
#include "core/text/texts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kav {

std::optional<HeatMapGrid> ComputeHeatMap(const TRecording& rec, int channel, const std::function<bool(double)>& progress) {
    const TKanal* ch = rec.Channel(channel);
    if (!ch) throw KavError(Tr(TextId::NoSuchChannel).arg(channel).arg(rec.ChannelCount()));
    HeatMapGrid grid;
    const std::size_t n = std::size_t(std::min(ch->SampleCount(), rec.SampleCount()));
    if (progress && !progress(0)) return std::nullopt;
    // The layout below reads the first and last day, so it needs at least one sample.
    if (n == 0) return grid;

    // Cells by day in blocks of samples, each block on the cores; the calling thread reports
    // between blocks.
    using Day = std::array<HeatMapCell, 24>;
    std::map<qint64, Day> days;
    const float* v = ch->Values().data();
    // About 4.2 million samples; a cancel takes effect only between such blocks.
    constexpr std::size_t kBlock = std::size_t(1) << 22;
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t end = std::min(n, start + kBlock);
        const std::size_t parts = ParallelBlockCount(end - start);
        std::vector<std::map<qint64, Day>> partial(parts);
        ParallelBlocks(end - start, [&](std::size_t b, std::size_t begin, std::size_t stop) {
            auto& out = partial[b];
            qint64 cachedDay = std::numeric_limits<qint64>::min();
            Day* row = nullptr;
            for (std::size_t i = start + begin; i < start + stop; ++i) {
                const qint64 ms = WallMs(rec.TimeAxis[i]);
                const qint64 day = DayOfMs(ms);
                if (day != cachedDay) {
                    cachedDay = day;
                    // The pointer stays valid while other days are inserted, as std::map does not
                    // move its elements. A day whose samples are all non-finite still gets its
                    // row.
                    row = &out[day];
                }
                // DayOfMs rounds down, so the hour stays in 0..23 even before day 0: ms = -3600000
                // is day -1, hour 23.
                HeatMapCell& c = (*row)[std::size_t((ms - day * kWallMsPerDay) / 3600000)];
                const double x = v[i];
                if (!std::isfinite(x)) continue;  // not a measurement
                // Testing the count lets a negative first value become the maximum.
                if (c.Count == 0 || x > c.Maximum) c.Maximum = x;
                c.Sum += x;
                ++c.Count;
            }
        });
        for (auto& part : partial) {
            for (auto& [day, cells] : part) {
                Day& row = days[day];
                for (std::size_t h = 0; h < 24; ++h) {
                    const HeatMapCell& c = cells[h];
                    if (c.Count == 0) continue;
                    HeatMapCell& d = row[h];
                    if (d.Count == 0 || c.Maximum > d.Maximum) d.Maximum = c.Maximum;
                    d.Sum += c.Sum;
                    d.Count += c.Count;
                }
            }
        }
        if (progress && !progress(double(end) / double(n))) return std::nullopt;
    }
    const qint64 first = days.begin()->first, last = days.rbegin()->first;
    // A short span gets empty rows for days without samples; a longer one lists only days present,
    // so a stray date cannot create a huge grid.
    if (last - first < kHeatMapMaxDays) {
        for (qint64 d = first; d <= last; ++d) {
            grid.Days.push_back(d);
            const auto it = days.find(d);
            grid.Rows.push_back(it != days.end() ? it->second : Day{});
        }
    } else {
        for (const auto& [d, cells] : days) {
            grid.Days.push_back(d);
            grid.Rows.push_back(cells);
        }
    }
    return grid;
}

bool SpansSeveralDays(const TRecording& rec) {
    if (rec.TimeAxis.empty()) return false;
    // Searches the whole axis because a clock set back can leave the latest time before the end.
    const auto [lo, hi] = std::minmax_element(rec.TimeAxis.begin(), rec.TimeAxis.end());
    return DayOfMs(WallMs(*hi)) > DayOfMs(WallMs(*lo));
}

}  // namespace kav

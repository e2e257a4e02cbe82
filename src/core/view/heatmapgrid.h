#pragma once
// The week picture's figures: one row per calendar day, one cell per hour of the day holding the
// maximum and the mean of one channel's samples in that hour (wall clock as stored).

#include "core/model/recording.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kav {

enum class HeatMapValue { Maximum, Mean };

struct HeatMapCell {
    qint64 Count = 0;  // 0: no sample in this hour, the cell stays blank
    double Maximum = 0;
    double Sum = 0;
    double Value(HeatMapValue v) const { return v == HeatMapValue::Maximum ? Maximum : Sum / double(Count); }
};

struct HeatMapGrid {
    // Day numbers (days since 1899-12-30) of the rows, ascending: every day from the first
    // sample's to the last one's, or only the days with samples when that would be more than
    // kHeatMapMaxDays rows (a clock that jumped years).
    std::vector<qint64> Days;
    std::vector<std::array<HeatMapCell, 24>> Rows;
};

constexpr int kHeatMapMaxDays = 366;

// The grid of channel `channel` of rec; nothing when `progress` (fraction 0..1, from this thread)
// returned false. Throws KavError for an index that is not a channel.
std::optional<HeatMapGrid> ComputeHeatMap(const TRecording& rec, int channel,
                                          const std::function<bool(double)>& progress = {});

// Whether the recording spans more than one calendar day (the report then shows the week picture).
bool SpansSeveralDays(const TRecording& rec);

}  // namespace kav

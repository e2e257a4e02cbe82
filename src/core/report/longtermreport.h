#pragma once
// What the long-term evaluation adds to the survey report: the figures over the nights' window
// and the week pictures of a recording over more than a day, and the comparison with a
// recording (or multi-point file) of the same place before or after a remediation.

#include "core/ops/comparison.h"
#include "core/view/dailywindow.h"
#include "core/view/heatmapgrid.h"

#include <QString>

#include <optional>
#include <vector>

namespace kav {

struct TReportLongTerm {
    DailyWindow Window;
    double MedianIntervalMs = 0;
    std::vector<ChannelWindowFigures> Figures;  // per shown channel, in the chapter's order
};

struct TReportHeatMap {
    int ChannelIndex = 0;  // in rec.Channels
    HeatMapGrid Grid;
};

struct TReportComparison {
    QString FileName;  // the other recording's, without folder
    bool OtherIsBefore = true;
    TDateTime OtherStart = 0, OtherEnd = 0;
    RecordingComparison Result;
};

struct TReportMultiPointComparison {
    QString FileName, OtherFileName;  // the report's multi-point file and the one compared with it
    bool OtherIsBefore = true;
    MultiPointComparison Result;
};

}  // namespace kav

#pragma once
// The report's long-term parts as blocks of its document: the figures over the nights' window
// with each night's share of the time per class, the week pictures, and before / after.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/report/surveyreport.h"
#include "render/graphpainter.h"
#include "render/reportdoc.h"

namespace kav {

// The parts of chapter c (built from rec) that it holds, each starting a page; `other` is the
// recording a comparison was made with, drawn over rec's graph.
void AddLongTermBlocks(TDocBuilder& w, const TRecording& rec, const TViewState& view, const TRecording* other,
                       const TReportChapter& c, const GraphOptions& graph);
// Before / after of the model's two multi-point files, when it holds them.
void AddMultiPointComparisonBlocks(TDocBuilder& w, const TReportModel& m);

}  // namespace kav

#pragma once
// The histogram counts of the shown channels as text lines (the "Copy histogram data" form).

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/viewstats.h"

#include <QString>
#include <QStringList>

namespace kav {

// Per shown channel in list order: a line with its DisplayName, then one line per histogram bin
// with the lower and upper bin edge ("%10.2f"), the count and the cumulative count ("%10d"),
// separated by single blanks, from `stats`; a channel without bins gives its name line only.
QStringList HistogramDataLines(const TRecording& rec, const TViewState& view, const TViewStats& stats);

// The lines, each ended by the platform's line break; empty when no channel is shown.
QString HistogramDataText(const TRecording& rec, const TViewState& view, const TViewStats& stats);

}  // namespace kav

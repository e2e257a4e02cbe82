#pragma once
// The join of the log reader: the ranges read in parallel put together in file order, and what
// they found besides samples (comments, audio comments, directives) carried out.

#include "core/io/logranges.h"
#include "core/model/recording.h"

#include <QStringList>

namespace kav::logparse {

// Carries out the events of the ranges (whose samples are in rec's arrays, behind each other)
// in file order and cuts the arrays to the samples read; the view is the one a "#R" line gave,
// else all samples. Returns what the user should still be told (sound files left out, a last
// line without line end, no samples). Throws KavError with the sample number and the line for
// the first range that ended with an error. The ranges' comments move into rec.
QStringList JoinRanges(TRecording& rec, const QString& fileName, RangesRead& read);

}  // namespace kav::logparse

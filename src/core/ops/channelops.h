#pragma once
// Operations on the channel list of a recording.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/ops/unitformula.h"

#include <memory>

namespace kav {

class TStatsCache;

// Removes and frees the channel at index; the last channel moves into the freed place with its
// shown flag (the order is not kept). A combined channel built from it keeps its values
// but drops all its components, so it is never recomputed without it. SelectedChannel stays a
// valid index (or -1 when no channel is left). Sets Modified. An index outside the list does
// nothing.
void DeleteChannel(TRecording& rec, TViewState& view, int index);
// As DeleteChannel, but hands the removed channel to the caller instead of freeing it (so that
// it can be put back); nullptr for an index outside the list.
std::unique_ptr<TKanal> TakeChannel(TRecording& rec, TViewState& view, int index);

// The refusal of a channel beyond the kMaxChannels the viewer's tables hold.
QString TooManyChannelsMessage();

// Appends ch at the end of Channels with the palette colour of its place and returns its index.
// A full list throws KavError (TooManyChannelsMessage) and changes nothing.
int AppendChannel(TRecording& rec, TViewState& view, std::unique_ptr<TKanal> ch);

// The name of a sum: the DisplayNames of the shown channels in list order, separated by blanks.
QString SumChannelsName(const TRecording& rec, const TViewState& view);

// "Sum channels": a new channel, the root of the sum of squares of the shown channels sample by
// sample, with them as its children, appended hidden. The selected channel's unit is the
// reference: a shown channel of another unit throws KavError (message 274), as does a full list;
// nothing changes then. Returns the new index, -1 when no channel is selected. Leaves Modified
// and the new channel's statistics alone (the caller brings them up to date).
int SumChannels(TRecording& rec, TViewState& view);

// Brings the statistics of the channel at index into the cache for the view and a graph
// `width` pixels wide, as the screen's statistics run would (which then finds them current), and
// gives the channel the criterion they chose when it had none. For a new channel, before it is
// first shown. Throws KavError as TKanal::StatsOf.
void UpdateStatsForView(TRecording& rec, const TViewState& view, const TStatsCache& cache, int index, int width);

// nT <-> mG for the selected channel (1 mG = 100 nT): values, unit and the edge threshold. The
// threshold of an absolute criterion follows the unit, so the same edges stay marked; a relative
// one is a ratio and stays. The new samples have a new version: their statistics are computed anew.
// A combined channel it is part of keeps its values but drops its components (it is no longer
// recomputed), and so does the channel itself when it is a combined one.
// Sets Modified. Returns the channel's new unit code, or 0 when no channel is selected or its
// unit is neither nT nor mG (nothing changes).
char ConvertTeslaGauss(TRecording& rec, TViewState& view);

// Appends "<display name> in <unit>": the formula applied to every sample of the selected
// channel, shown at once. Its unit is targetUnit's code with that code's text; a text the unit
// table does not know (an empty one too) leaves it without unit. Sets Modified. Returns the new index, -1 when no channel is selected. A result that is not a
// finite number throws KavError (naming the channel), as does a full list; nothing changes then.
int ConvertByFormula(TRecording& rec, TViewState& view, const TFormula& f, const QString& targetUnit);

// Appends the channel "HF" in uW/m^2: |factor × sample| for every sample of the selected channel,
// read as millivolts (a channel in V is scaled to mV first). Shown at once; sets Modified.
// Returns the new index, -1 when no channel is selected. Throws KavError as ConvertByFormula.
int ConvertHF(TRecording& rec, TViewState& view, double factor);

}  // namespace kav

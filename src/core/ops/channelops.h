#pragma once
// Operations on the channel list of a recording.

#include "model/recording.h"

namespace kav {

// Removes and frees the channel at index; the last channel moves into the freed place with its
// ChannelShown flag (the order is not kept). Derived channels drop their reference to it, and
// SelectedChannel stays a valid index (or -1 when no channel is left). Sets Modified. An index
// outside the list does nothing.
void DeleteChannel(TRecording& rec, int index);

}  // namespace kav

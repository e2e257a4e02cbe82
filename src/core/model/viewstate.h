#pragma once
// How one window shows a recording: the visible range, which channels are drawn in which
// colours, the selected channel, the value axis' manual top and the cursor. The recording holds
// none of it, so two windows (or a window and an overlay) can show one recording differently.

#include "core/base/kavtypes.h"
#include "core/model/recording.h"

#include <array>
#include <vector>

namespace kav {

using TChannelPalette = std::array<TColorRGB, kMaxChannels>;

// The fixed palette entries 0..8.
extern const std::array<TColorRGB, 9> kFixedChannelColors;

// Entries 0..8 the fixed channel colours, 9..127 random 24-bit colours.
TChannelPalette NewChannelPalette();
// One palette for the whole program run, for readers and commands without a window.
const TChannelPalette& DefaultChannelPalette();

struct TViewState {
    TViewState();

    int ViewFrom = 0;  // first visible sample (inclusive)
    int ViewTo = -1;   // last visible sample (inclusive)
    TChannelPalette ChannelPalette{};
    std::array<bool, kMaxChannels> ChannelShown{};
    int SelectedChannel = -1;
    int ManualTop = -1;    // manual top of the value axis; automatic when 0 or below
    int CursorSample = 0;  // sample under the mouse, or of the comment being edited

    bool Shown(int i) const { return i >= 0 && i < kMaxChannels && ChannelShown[std::size_t(i)]; }
    // The indices of the shown channels of a recording of `channels` channels, in order.
    std::vector<int> ShownChannels(int channels) const;
    // A fresh palette, every channel hidden.
    void InitPalette();
    void HideAll() { ChannelShown.fill(false); }
    // The view of no recording: nothing shown or selected, an empty range (the palette and the
    // manual top stay).
    void ForgetRecording();
    // The range the recording was saved with (after loading).
    void TakeSavedRange(const TRecording& rec) {
        ViewFrom = rec.SavedViewFrom;
        ViewTo = rec.SavedViewTo;
    }
    // Whether ViewFrom..ViewTo is a range of at least two of rec's samples.
    bool RangeValid(const TRecording& rec) const { return ViewFrom < ViewTo && ViewFrom >= 0 && ViewTo <= rec.LastIndex(); }
};

}  // namespace kav

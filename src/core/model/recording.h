#pragma once
// The recording the viewer holds: channels on one time axis, comments, audio comments, title,
// view range and the per-channel display flags. A plain value the window owns; loading,
// computing and saving need no window.

#include "core/model/commentlist.h"
#include "core/model/kanal.h"
#include "core/base/kavtypes.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace kav {

class TWaveFile;  // model/audiocomment.h

constexpr int kMaxChannels = 128;

class TRecording {
public:
    TRecording();
    ~TRecording();
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    std::vector<std::unique_ptr<TKanal>> Channels;  // at most kMaxChannels
    DoubleVec TimeAxis;                             // one date-time per sample index
    TCommentList Comments;
    std::vector<std::unique_ptr<TWaveFile>> AudioComments;
    QString Title;
    int ViewFrom = 0;  // first visible sample (inclusive)
    int ViewTo = -1;   // last visible sample (inclusive)
    QString DocumentFileName;
    bool Modified = false;
    // Set by the loader when the time stamps never decrease (a clock set back during logging
    // breaks that); searches by time may then bisect.
    bool TimeAxisAscending = false;

    std::array<TColorRGB, kMaxChannels> ChannelPalette{};
    std::array<bool, kMaxChannels> ChannelShown{};
    int SelectedChannel = -1;

    int ManualTop = -1;   // manual top of the value axis; automatic when 0 or below
    int CursorSample = 0; // sample under the mouse, or of the comment being edited

    int ChannelCount() const { return int(Channels.size()); }
    int SampleCount() const { return int(TimeAxis.size()); }
    int LastIndex() const { return int(TimeAxis.size()) - 1; }
    TKanal* Channel(int i) const {
        return i >= 0 && i < ChannelCount() ? Channels[std::size_t(i)].get() : nullptr;
    }

    // Palette entries 0..8 are the fixed channel colours; 9..127 random 24-bit colours.
    void InitPalette();
    // Frees every channel and hides all of them (the window empties its tree itself).
    void ClearChannels();
    // No recording at all: no channels, samples, comments, audio comments or title, an empty view.
    void ClearRecording();
    // Index of ch in Channels, -1 when it is not there.
    int IndexOf(const TKanal* ch) const;
};

// The fixed palette entries 0..8.
extern const std::array<TColorRGB, 9> kFixedChannelColors;

}  // namespace kav

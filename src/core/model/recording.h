#pragma once
// A recording, what its file holds: channels on one time axis, comments, audio comments, title
// and the view range it was saved with. How a window shows it is a TViewState
// (model/viewstate.h); loading, computing and saving need no window.

#include "core/model/commentlist.h"
#include "core/model/kanal.h"
#include "core/base/kavtypes.h"

#include <QString>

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
    // The view range the file was saved with ("#R"); the live one is the window's TViewState.
    int SavedViewFrom = 0;
    int SavedViewTo = -1;
    QString DocumentFileName;
    bool Modified = false;
    // Set by the loader when the time stamps never decrease (a clock set back during logging
    // breaks that); searches by time may then bisect.
    bool TimeAxisAscending = false;

    int ChannelCount() const { return int(Channels.size()); }
    int SampleCount() const { return int(TimeAxis.size()); }
    int LastIndex() const { return int(TimeAxis.size()) - 1; }
    TKanal* Channel(int i) const { return i >= 0 && i < ChannelCount() ? Channels[std::size_t(i)].get() : nullptr; }

    // Frees every channel (the window hides them and empties its tree itself).
    void ClearChannels();
    // No recording at all: no channels, samples, comments, audio comments or title, an empty
    // saved view.
    void ClearRecording();
    // Index of ch in Channels, -1 when it is not there.
    int IndexOf(const TKanal* ch) const;
};

}  // namespace kav

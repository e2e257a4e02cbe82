/*
 * Empties a recording and finds channels by pointer identity, not by content.
 */
#include "core/model/recording.h"

#include "core/model/audiocomment.h"

namespace kav {

TRecording::TRecording() = default;

// Defined here because destroying AudioComments needs the complete TWaveFile, which the header
// only forward-declares.
TRecording::~TRecording() = default;

void TRecording::ClearChannels() { Channels.clear(); }

// DocumentFileName is left as it was.
void TRecording::ClearRecording() {
    ClearChannels();
    TimeAxis = DoubleVec();
    TimeAxisAscending = false;
    Comments.clear();
    AudioComments.clear();
    Title.clear();
    SavedViewFrom = 0;
    SavedViewTo = -1;
    Modified = false;
}

int TRecording::IndexOf(const TKanal* ch) const {
    for (std::size_t i = 0; i < Channels.size(); ++i)
        if (Channels[i].get() == ch) return int(i);
    return -1;
}

}  // namespace kav

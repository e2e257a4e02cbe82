#include "core/model/recording.h"

#include "core/model/audiocomment.h"

#include <QRandomGenerator>

namespace kav {

const std::array<TColorRGB, 9> kFixedChannelColors = {
    RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 255, 0),  RGB(255, 128, 0),  RGB(0, 170, 255),
    RGB(170, 0, 255), RGB(0, 48, 0),    RGB(128, 128, 0), RGB(0, 255, 128)};

TRecording::TRecording() { InitPalette(); }

TRecording::~TRecording() = default;

void TRecording::InitPalette() {
    for (auto& c : ChannelPalette) c = QRandomGenerator::global()->bounded(0xFFFFFFu);
    ChannelShown.fill(false);
    for (std::size_t i = 0; i < kFixedChannelColors.size(); ++i) ChannelPalette[i] = kFixedChannelColors[i];
}

void TRecording::ClearChannels() {
    Channels.clear();
    ChannelShown.fill(false);
}

void TRecording::ClearRecording() {
    ClearChannels();
    TimeAxis = DoubleVec();
    TimeAxisAscending = false;
    Comments.clear();
    AudioComments.clear();
    Title.clear();
    ViewFrom = 0;
    ViewTo = -1;
    SelectedChannel = -1;
    Modified = false;
}

int TRecording::IndexOf(const TKanal* ch) const {
    for (std::size_t i = 0; i < Channels.size(); ++i)
        if (Channels[i].get() == ch) return int(i);
    return -1;
}

}  // namespace kav

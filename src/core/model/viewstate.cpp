/*
 * Supplies a view's channel colours and tracks which channels it draws. Construction goes through
 * InitPalette, which takes a fresh palette and hides every channel, whereas ForgetRecording clears
 * the view without touching its colours.
 */
#include "core/model/viewstate.h"

#include <QRandomGenerator>

namespace kav {

const std::array<TColorRGB, 9> kFixedChannelColors = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 255, 0),
                                                      RGB(255, 128, 0), RGB(0, 170, 255), RGB(170, 0, 255),
                                                      RGB(0, 48, 0),    RGB(128, 128, 0), RGB(0, 255, 128)};

TChannelPalette NewChannelPalette() {
    TChannelPalette p;
    // The bound is exclusive, so 0xFFFFFF never comes up; the fixed colours then overwrite the
    // first nine entries.
    for (auto& c : p) c = QRandomGenerator::global()->bounded(0xFFFFFFu);
    for (std::size_t i = 0; i < kFixedChannelColors.size(); ++i) p[i] = kFixedChannelColors[i];
    return p;
}

const TChannelPalette& DefaultChannelPalette() {
    static const TChannelPalette palette = NewChannelPalette();
    return palette;
}

TViewState::TViewState() { InitPalette(); }

std::vector<int> TViewState::ShownChannels(int channels) const {
    std::vector<int> shown;
    for (int c = 0; c < channels && c < kMaxChannels; ++c)
        if (ChannelShown[std::size_t(c)]) shown.push_back(c);
    return shown;
}

void TViewState::InitPalette() {
    ChannelPalette = NewChannelPalette();
    HideAll();
}

void TViewState::ForgetRecording() {
    HideAll();
    SelectedChannel = -1;
    ViewFrom = 0;
    // An end below the start makes RangeValid fail.
    ViewTo = -1;
}

}  // namespace kav

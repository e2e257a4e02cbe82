#include "ops/channelops.h"

#include <algorithm>

namespace kav {

void DeleteChannel(TRecording& rec, int index) {
    if (index < 0 || index >= rec.ChannelCount()) return;
    const TKanal* gone = rec.Channels[std::size_t(index)].get();
    // A combined channel must not keep pointing at a freed child.
    for (auto& ch : rec.Channels) {
        auto& kids = ch->Children;
        kids.erase(std::remove(kids.begin(), kids.end(), gone), kids.end());
    }
    const int last = rec.ChannelCount() - 1;
    rec.Channels[std::size_t(index)] = std::move(rec.Channels[std::size_t(last)]);
    rec.ChannelShown[std::size_t(index)] = rec.ChannelShown[std::size_t(last)];
    rec.ChannelShown[std::size_t(last)] = false;
    rec.Channels.pop_back();
    if (rec.SelectedChannel >= rec.ChannelCount()) rec.SelectedChannel = rec.ChannelCount() - 1;
    rec.Modified = true;
}

}  // namespace kav

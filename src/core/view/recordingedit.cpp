/*
 * Takes snapshots of a recording's channel list or texts and puts them back for undo and redo. A
 * channel edit is made first and its object built afterwards, because the constructor records the
 * current state as the one after. Apply and Revert then move channels between the recording and
 * m_kept, so each channel has one owner and its address stays valid for the snapshots.
 */
#include "core/view/recordingedit.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace kav {

TChannelListState TChannelListState::Of(const TRecording& rec, const TViewState& view) {
    TChannelListState s;
    s.Entries.reserve(rec.Channels.size());
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        const TKanal* k = rec.Channel(i);
        s.Entries.push_back(
            {rec.Channel(i), k->Children, view.Shown(i), k->Name, k->Color, k->Criterion.Kind, k->Criterion.Threshold});
    }
    // Kept as a pointer because an index would mean another channel once the list is reordered or
    // shortened.
    s.Selected = rec.Channel(view.SelectedChannel);
    return s;
}

bool TChannelListState::SameChannels(const TChannelListState& other) const {
    return std::equal(Entries.begin(), Entries.end(), other.Entries.begin(), other.Entries.end(),
                      [](const Entry& a, const Entry& b) { return a.Channel == b.Channel; });
}

bool TChannelListState::SameCriteria(const TChannelListState& other) const {
    if (Entries.size() != other.Entries.size()) return false;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        const Entry &a = Entries[i], &b = other.Entries[i];
        // The channels are compared by position too, so the same criteria in another order do not
        // count as equal.
        if (a.Channel != b.Channel || a.Kind != b.Kind || a.Threshold != b.Threshold) return false;
    }
    return true;
}

TChannelListEdit::TChannelListEdit(TRecording& rec, TViewState& view, TChannelListState before,
                                   std::vector<std::unique_ptr<TKanal>> removed, bool marksModified)
    : TRecordingEdit(marksModified),
      m_rec(rec),
      m_view(view),
      m_before(std::move(before)),
      m_after(TChannelListState::Of(rec, view)),
      m_kept(std::move(removed)) {}

// Takes ownership of `before`, while `channel` remains owned by the list or by m_kept.
void TChannelListEdit::KeepContents(TKanal* channel, std::unique_ptr<TKanal> before) {
    m_changed = channel;
    m_contents = std::move(before);
}

void TChannelListEdit::Apply() {
    // The swap comes first because it exchanges the whole channel, name and colour included;
    // Restore then writes those of the wanted state. As each swap toggles the contents, Apply and
    // Revert must alternate, starting with Revert.
    SwapContents();
    Restore(m_after);
}

void TChannelListEdit::Revert() {
    SwapContents();
    Restore(m_before);
}

void TChannelListEdit::SwapContents() {
    if (!m_changed || !m_contents) return;
    // Exchanges the contents, not the pointers, so snapshots that refer to this channel's address
    // still find it.
    std::swap(*m_changed, *m_contents);
    m_changed->ValuesChanged();  // caches built from the other samples must not be reused
}

// Puts the channel list of `state` back. Its channels come from the list or from m_kept; those no
// longer in the list go to m_kept.
void TChannelListEdit::Restore(const TChannelListState& state) {
    // Must be found out before the list is taken apart below.
    const bool sameList = state.SameChannels(TChannelListState::Of(m_rec, m_view));
    std::unordered_map<TKanal*, std::unique_ptr<TKanal>> owned;
    std::unordered_map<const TKanal*, bool> shownNow;
    for (int i = 0; i < m_rec.ChannelCount(); ++i) {
        shownNow[m_rec.Channel(i)] = m_view.Shown(i);
        TKanal* k = m_rec.Channels[std::size_t(i)].get();
        owned[k] = std::move(m_rec.Channels[std::size_t(i)]);
    }
    for (auto& k : m_kept) {
        TKanal* p = k.get();
        owned[p] = std::move(k);
    }
    m_kept.clear();
    m_rec.Channels.clear();
    m_view.HideAll();
    for (const TChannelListState::Entry& e : state.Entries) {
        const auto it = owned.find(e.Channel);
        if (it == owned.end() || !it->second) continue;  // cannot happen while the history is linear
        TKanal* k = it->second.get();
        k->Children = e.Children;
        k->Name = e.Name;
        k->Color = e.Color;
        k->Criterion.Kind = e.Kind;
        k->Criterion.Threshold = e.Threshold;
        const auto shown = shownNow.find(k);
        // Channels.size() is the index this channel is about to get, so the flag has to be set
        // before the push_back.
        m_view.ChannelShown[m_rec.Channels.size()] = shown != shownNow.end() ? shown->second : e.Shown;
        m_rec.Channels.push_back(std::move(it->second));
    }
    // Entries whose pointer was not moved into the list above are the channels this state lacks;
    // keeping them lets the opposite step bring them back.
    for (auto& [p, k] : owned)
        if (k) m_kept.push_back(std::move(k));
    if (sameList) return;
    // If the selected channel is not in the list, the old index is kept but limited to the last
    // channel.
    const int selected = m_rec.IndexOf(state.Selected);
    if (selected >= 0) m_view.SelectedChannel = selected;
    else m_view.SelectedChannel = std::min(m_view.SelectedChannel, m_rec.ChannelCount() - 1);
}

// Must be built after the change, since index 1 is filled from the recording as it is now.
TTextsEdit::TTextsEdit(TRecording& rec, TCommentList commentsBefore, QString titleBefore)
    : TRecordingEdit(true), m_rec(rec) {
    m_comments[0] = std::move(commentsBefore);
    m_comments[1] = rec.Comments;
    m_title[0] = std::move(titleBefore);
    m_title[1] = rec.Title;
}

void TTextsEdit::Put(int i) {
    // Copies rather than moves, so the same state can be put back any number of times.
    m_rec.Comments = m_comments[std::size_t(i)];
    m_rec.Title = m_title[std::size_t(i)];
}

}  // namespace kav

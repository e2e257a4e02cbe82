#pragma once
// Edits of a recording that can be taken back: comments and title, and the channel list with
// its channels' names, colours, components, edge criteria and samples. An edit is made as the
// operation always makes it; the edit object then holds the state before and after it, and
// Revert and Apply put one of them back, so no operation needs an inverse. The window's undo
// stack wraps them; nothing here needs a widget.

#include "core/model/commentlist.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QString>

#include <memory>
#include <vector>

namespace kav {

class TRecordingEdit {
public:
    explicit TRecordingEdit(bool marksModified) : m_marksModified(marksModified) {}
    virtual ~TRecordingEdit() = default;
    TRecordingEdit(const TRecordingEdit&) = delete;
    TRecordingEdit& operator=(const TRecordingEdit&) = delete;

    // The state after the edit, and before it.
    virtual void Apply() = 0;
    virtual void Revert() = 0;
    // The edit changes what the recording's file holds (a colour, a sum shown only on screen do
    // not): only then does taking it back or doing it again make the recording differ from its file.
    bool MarksModified() const { return m_marksModified; }

private:
    bool m_marksModified;
};

// The channel list as far as edits change it: the channels in their order, each with its
// components, shown flag, name, colour and edge criterion, and the selected channel.
struct TChannelListState {
    struct Entry {
        TKanal* Channel = nullptr;
        std::vector<TKanal*> Children;
        bool Shown = false;
        QString Name;
        TColorRGB Color = 0;
        TFlankenSchwellenArt Kind = fs_absAnst;
        double Threshold = 0;
    };
    std::vector<Entry> Entries;
    TKanal* Selected = nullptr;

    static TChannelListState Of(const TRecording& rec, const TViewState& view);
    // The same channels in the same order.
    bool SameChannels(const TChannelListState& other) const;
    // Same edge criterion (kind and threshold) for every channel.
    bool SameCriteria(const TChannelListState& other) const;
};

// A change of the channel list or of channels' names, colours and criteria, made between
// `before` (taken with TChannelListState::Of) and the construction, which takes the state after.
// The channels the change removed are handed over and kept (not copied) while the edit lives.
// A channel in the list before and after keeps the shown flag it has (showing is not an edit);
// one that comes back gets its old flag; the selection changes only with the list.
class TChannelListEdit : public TRecordingEdit {
public:
    TChannelListEdit(TRecording& rec, TViewState& view, TChannelListState before,
                     std::vector<std::unique_ptr<TKanal>> removed, bool marksModified);
    // A change of one channel's samples in place: `before` is the channel as it was; Apply and
    // Revert exchange it with the channel's contents, which then have a new ValuesVersion, so no
    // cache built from the other samples (statistics, pyramids) is taken for them.
    void KeepContents(TKanal* channel, std::unique_ptr<TKanal> before);

    void Apply() override;
    void Revert() override;

private:
    void Restore(const TChannelListState& state);
    void SwapContents();

    TRecording& m_rec;
    TViewState& m_view;
    TChannelListState m_before;
    TChannelListState m_after;
    std::vector<std::unique_ptr<TKanal>> m_kept;  // channels of the other state, not in the list now
    TKanal* m_changed = nullptr;
    std::unique_ptr<TKanal> m_contents;
};

// A change of the comments or the title, made between `commentsBefore`/`titleBefore` and the
// construction. Always an edit of what the file holds.
class TTextsEdit : public TRecordingEdit {
public:
    TTextsEdit(TRecording& rec, TCommentList commentsBefore, QString titleBefore);

    void Apply() override { Put(1); }
    void Revert() override { Put(0); }

private:
    void Put(int i);

    TRecording& m_rec;
    TCommentList m_comments[2];  // before, after: copies that share their texts
    QString m_title[2];
};

}  // namespace kav

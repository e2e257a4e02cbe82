#pragma once
// Undo and redo of what changes a recording. The window makes a change as it always did and then
// pushes a command holding the state before and after it: undo and redo put one of the two states
// back, so no operation needs an inverse. A command's first redo (the push) does nothing.

#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <vector>

class QUndoStack;

namespace kav {

// The undo captions and the delete prompt; the message table has no rows for them.
enum class TUndoText {
    Undo,               // "Undo" with nothing to undo
    Redo,
    UndoAction,         // "Undo %1"
    RedoAction,
    AddComment,
    EditComment,
    DeleteComment,
    DeleteVisibleOne,   // the prompt for one visible comment
    DeleteVisibleMany,  // "Delete %1 visible comments?"
    EdgeThreshold,      // the threshold line dragged in the graph
    ChangeColour,
    SumChannels,
    HFConversion,
};
QString UndoText(TUndoText text);

class TRecordingCommand : public QUndoCommand {
public:
    // refresh(undone) brings the window up to date after every undo and redo, as the original
    // action did after the change. marksModified: the change is one the recording's file holds
    // (a colour is not).
    TRecordingCommand(const QString& text, bool marksModified, std::function<void(bool undone)> refresh);
    bool MarksModified() const { return m_marksModified; }
    void undo() final;
    void redo() final;

protected:
    virtual void Apply(bool undo) = 0;

private:
    bool m_marksModified;
    bool m_pushed = false;
    std::function<void(bool)> m_refresh;
};

// Whether the recording differs from the stack's clean state: some command between the clean
// index and the current one changes what the file holds. A clean state that was dropped from the
// stack counts as different.
bool ModifiedByUndoStack(const QUndoStack& stack);

// The channel list as far as commands change it: the channels in their order, each with its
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

// A change of the channel list or of channels' names, colours and criteria. The channels the
// change removed are handed over and kept (not copied) until the command goes.
class TChannelsCommand : public TRecordingCommand {
public:
    TChannelsCommand(TRecording& rec, TViewState& view, TChannelListState before, std::vector<std::unique_ptr<TKanal>> removed,
                     const QString& text, bool marksModified, std::function<void(bool)> refresh);
    // A change of one channel's samples in place: `before` is the channel as it was; undo and
    // redo exchange it with the channel's contents.
    void KeepContents(TKanal* channel, std::unique_ptr<TKanal> before);

protected:
    void Apply(bool undo) override;

private:
    TRecording& m_rec;
    TViewState& m_view;
    TChannelListState m_before;
    TChannelListState m_after;
    std::vector<std::unique_ptr<TKanal>> m_kept;  // channels of the other state, not in the list now
    TKanal* m_changed = nullptr;
    std::unique_ptr<TKanal> m_contents;
};

// A change of the comments or the title.
class TTextsCommand : public TRecordingCommand {
public:
    TTextsCommand(TRecording& rec, TCommentList commentsBefore, QString titleBefore,
                  const QString& text, std::function<void(bool)> refresh);

protected:
    void Apply(bool undo) override;

private:
    TRecording& m_rec;
    TCommentList m_comments[2];  // before, after: copies that share their texts
    QString m_title[2];
};

}  // namespace kav

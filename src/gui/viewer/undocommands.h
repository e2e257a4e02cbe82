#pragma once
// The window's undo stack over the recording's edits (core/view/recordingedit): the window makes
// a change as it always did and then pushes a command with the edit that holds the states before
// and after it. A command's first redo (the push) does nothing; undo and redo revert and apply the
// edit and bring the window up to date.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/recordingedit.h"

#include <QString>
#include <QUndoCommand>

#include <functional>
#include <memory>
#include <vector>

class QUndoStack;

namespace kav {

class TRecordingCommand : public QUndoCommand {
public:
    // refresh(undone) brings the window up to date after every undo and redo, as the original
    // action did after the change.
    TRecordingCommand(const QString& text, std::unique_ptr<TRecordingEdit> edit, std::function<void(bool undone)> refresh);
    bool MarksModified() const { return m_edit->MarksModified(); }
    void undo() final;
    void redo() final;

protected:
    TRecordingEdit& Edit() { return *m_edit; }

private:
    std::unique_ptr<TRecordingEdit> m_edit;
    bool m_pushed = false;
    std::function<void(bool)> m_refresh;
};

// Whether the recording differs from the stack's clean state: some command between the clean
// index and the current one changes what the file holds. A clean state that was dropped from the
// stack counts as different.
bool ModifiedByUndoStack(const QUndoStack& stack);

// A change of the channel list or of channels' names, colours and criteria (TChannelListEdit).
class TChannelsCommand : public TRecordingCommand {
public:
    TChannelsCommand(TRecording& rec, TViewState& view, TChannelListState before,
                     std::vector<std::unique_ptr<TKanal>> removed, const QString& text, bool marksModified,
                     std::function<void(bool)> refresh);
    // A change of one channel's samples in place (TChannelListEdit::KeepContents).
    void KeepContents(TKanal* channel, std::unique_ptr<TKanal> before);
};

// A change of the comments or the title (TTextsEdit).
class TTextsCommand : public TRecordingCommand {
public:
    TTextsCommand(TRecording& rec, TCommentList commentsBefore, QString titleBefore, const QString& text,
                  std::function<void(bool)> refresh);
};

}  // namespace kav

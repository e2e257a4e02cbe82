/*
 * Adapts recording edits to Qt's undo stack: undo and redo forward to the edit a command owns,
 * then call the window's refresh with true for undo and false for redo. The two derived commands
 * only choose which edit is built. ModifiedByUndoStack walks the stack's commands and asks each
 * whether it touches what the file holds.
 */
#include "gui/viewer/undocommands.h"

#include <QUndoStack>

#include <algorithm>
#include <utility>

namespace kav {

// --- commands ---

TRecordingCommand::TRecordingCommand(const QString& text, std::unique_ptr<TRecordingEdit> edit,
                                     std::function<void(bool)> refresh)
    : QUndoCommand(text), m_edit(std::move(edit)), m_refresh(std::move(refresh)) {}

void TRecordingCommand::undo() {
    m_edit->Revert();
    if (m_refresh) m_refresh(true);
}

void TRecordingCommand::redo() {
    // Pushed after the window made the change: nothing to do yet.
    if (!m_pushed) {
        m_pushed = true;
        return;
    }
    m_edit->Apply();
    if (m_refresh) m_refresh(false);
}

bool ModifiedByUndoStack(const QUndoStack& stack) {
    if (stack.isClean()) return false;
    const int clean = stack.cleanIndex();
    if (clean < 0) return true;
    // The clean state may lie on either side of the current index. With clean 2 and index 5,
    // commands 2, 3 and 4 were applied since; with clean 3 and index 1, commands 1 and 2 were
    // undone.
    const int from = std::min(clean, stack.index()), to = std::max(clean, stack.index());
    for (int i = from; i < to; ++i) {
        const auto* c = dynamic_cast<const TRecordingCommand*>(stack.command(i));
        // A command of another type cannot be asked, so it counts as a modification.
        if (!c || c->MarksModified()) return true;
    }
    return false;
}

TChannelsCommand::TChannelsCommand(TRecording& rec, TViewState& view, TChannelListState before,
                                   std::vector<std::unique_ptr<TKanal>> removed, const QString& text, bool marksModified,
                                   std::function<void(bool)> refresh)
    : TRecordingCommand(text,
                        std::make_unique<TChannelListEdit>(rec, view, std::move(before), std::move(removed), marksModified),
                        std::move(refresh)) {}

void TChannelsCommand::KeepContents(TKanal* channel, std::unique_ptr<TKanal> before) {
    // The cast holds because the constructor always wraps a TChannelListEdit.
    static_cast<TChannelListEdit&>(Edit()).KeepContents(channel, std::move(before));
}

TTextsCommand::TTextsCommand(TRecording& rec, TCommentList commentsBefore, QString titleBefore, const QString& text,
                             std::function<void(bool)> refresh)
    : TRecordingCommand(text, std::make_unique<TTextsEdit>(rec, std::move(commentsBefore), std::move(titleBefore)),
                        std::move(refresh)) {}

}  // namespace kav

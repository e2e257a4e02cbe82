// The viewer's undo and redo, and the notice of a written file in the status bar.
#include "gui/viewer/qumaform.h"
#include "core/text/texts.h"

#include "gui/app/prompts.h"
#include "gui/app/writtennotice.h"
#include "core/ops/channelops.h"
#include "gui/viewer/neupaintbox.h"

#include <QAction>
#include <QGuiApplication>
#include <QUndoStack>

#include <algorithm>

namespace kav {

namespace {

// Old steps go first; the kept channels of deleted ones go with them.
constexpr int kUndoLimit = 100;

}  // namespace

void TQUMAForm::CreateUndo() {
    UndoStack = new QUndoStack(this);
    UndoStack->setObjectName(QStringLiteral("UndoStack"));
    UndoStack->setUndoLimit(kUndoLimit);
    A_Undo->setEnabled(false);
    A_Redo->setEnabled(false);
    connect(UndoStack, &QUndoStack::canUndoChanged, A_Undo, &QAction::setEnabled);
    connect(UndoStack, &QUndoStack::canRedoChanged, A_Redo, &QAction::setEnabled);
    // The captions name the step they undo or redo.
    connect(UndoStack, &QUndoStack::undoTextChanged, this, [this](const QString& text) {
        A_Undo->setText(text.isEmpty() ? Tr(TextId::Undo) : Tr(TextId::UndoAction).arg(text));
    });
    connect(UndoStack, &QUndoStack::redoTextChanged, this, [this](const QString& text) {
        A_Redo->setText(text.isEmpty() ? Tr(TextId::Redo) : Tr(TextId::RedoAction).arg(text));
    });
    connect(UndoStack, &QUndoStack::indexChanged, this, [this] {
        if (!m_pushing) m_rec.Modified = ModifiedByUndoStack(*UndoStack);
        UpdateModifiedMark();
    });
    // Not while a file is read or written: the recording is in the reader's or writer's hands.
    connect(A_Undo, &QAction::triggered, this, [this] {
        if (!m_busy) UndoStack->undo();
    });
    connect(A_Redo, &QAction::triggered, this, [this] {
        if (!m_busy) UndoStack->redo();
    });

    m_writtenNotice = new TWrittenNotice(StatusBar1);
    OpenFolderButton = m_writtenNotice->Button();
}

void TQUMAForm::PushUndo(TRecordingCommand* command) {
    // The change was made already and set Modified as it does without undo.
    m_pushing = true;
    UndoStack->push(command);
    m_pushing = false;
}

void TQUMAForm::ChannelsChanged(TKanal* added) {
    const int index = m_rec.IndexOf(added);
    QString error;
    if (index >= 0) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            UpdateStatsForView(m_rec, m_view, m_statsCache, index, std::max(1, GraphPaintbox->width()));
        } catch (const KavError& e) {
            error = e.message();
        }
        QGuiApplication::restoreOverrideCursor();
    }
    UpdateTeslaGaus();
    RebuildChannelTree();
    RepaintGraph();
    if (!error.isEmpty()) Prompts().ShowMessage(this, error);
}

void TQUMAForm::ShowWritten(const QString& path) { m_writtenNotice->Show(path); }

}  // namespace kav

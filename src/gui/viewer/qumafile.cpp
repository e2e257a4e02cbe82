// The viewer's file commands: open (prompt, dialog, progress), save, save as, drops.
#include "gui/viewer/qumaform.h"

#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/progressform.h"
#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "core/model/audiocomment.h"
#include "gui/multipoint/qumampform.h"
#include "core/ops/preparerecording.h"
#include "core/text/messages.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/neupaintbox.h"
#include "core/base/filekinds.h"
#include "core/base/filename.h"
#include "gui/app/outputprompt.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace kav {

namespace {

// Busy cursor and the no-re-entry flag for the length of one file operation.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) {
        m_busy = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyScope() { Release(); }
    void Release() {
        if (!m_busy) return;
        QGuiApplication::restoreOverrideCursor();
        m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

// The progress window of one operation, created when the operation announces itself.
struct ProgressHooks {
    QWidget* owner;
    std::unique_ptr<TProgressForm> form;

    void Begin(const QString& caption, const QString& text) {
        form = std::make_unique<TProgressForm>(owner);
        form->Update(0);
        form->setWindowTitle(caption);
        form->SetTask(text);
        form->show();
        form->Update(0);
    }
    void Step(double fraction) {
        if (form) form->Update(fraction);
    }
};

QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void TQUMAForm::SetCommandLineFiles(const QStringList& files) { m_commandLineFiles = files; }

bool TQUMAForm::PromptToSaveBefore() {
    if (!m_rec.Modified) return true;
    switch (AskSaveChanges()) {
    case kAnswerNo: return true;
    case kAnswerYes: return SaveBeforeLeaving();
    default: return false;
    }
}

bool TQUMAForm::SaveBeforeLeaving() {
    if (!A_SaveExecute()) return false;  // the error has been shown
    // Without a recording there is nothing to lose.
    if (!m_rec.Modified || m_rec.SampleCount() == 0) return true;
    // The writer wrote nothing (a ".KRD" name): leaving now would lose the changes.
    Prompts().ShowMessage(
        this, Tr(TextId::ChangesNotWrittenUseSaveAs).arg(m_rec.DocumentFileName, WithoutMnemonic(A_SaveAs->text())));
    return false;
}

void TQUMAForm::File_OpenClick() {
    if (m_busy) return;
    // A survey named on the command line (kavsoft -e FILE.kavsurvey) asks its own save question.
    if (!m_commandLineFiles.isEmpty() && IsSurveyName(m_commandLineFiles.last())) {
        const QString survey = m_commandLineFiles.last();
        m_commandLineFiles.clear();
        OpenSurvey(survey);
        return;
    }
    if (!PromptToSaveBefore()) return;
    QString name;
    if (!m_commandLineFiles.isEmpty()) {
        // Files named on the command line are taken once; later File/Open asks again.
        name = m_commandLineFiles.last();
        m_commandLineFiles.clear();
    } else {
        name = Prompts().OpenFileName(
            this, Msg(MsgId::OpenExistingFile),
            {QStringLiteral("Logdateien (*.txt *.TXT *.?PM *.?pm)"), QStringLiteral("KRD-Dateien (*.krd *.KRD)")},
            RememberedDirectory(kDirViewerOpen));
        if (name.isEmpty()) return;
        RememberDirectoryOf(kDirViewerOpen, name);
    }
    if (!FileNameExists(name)) return;
    if (IsSurveyName(name)) {
        OpenSurvey(name, false);
        return;
    }
    LoadFile(name);
}

bool TQUMAForm::OpenFile(const QString& name) {
    if (IsSurveyName(name)) return OpenSurvey(name);
    return OpenLogFile(name);
}

bool TQUMAForm::OpenLogFile(const QString& name, bool askSave) {
    if (m_busy || !FileNameExists(name) || (askSave && !PromptToSaveBefore())) return false;
    LoadFile(name);
    return true;
}

void TQUMAForm::ResetRecording() {
    UndoStack->clear();  // its steps belong to the recording that goes
    ChannelTree->clear();
    m_rec.ClearRecording();
    m_view.ForgetRecording();
    m_rec.Comments.Add({}, 0);  // the viewer's start state holds one empty entry
    m_statsCache.Clear();
    m_graphPaint = {};
    m_pyramids.Clear();
}

void TQUMAForm::LoadFile(const QString& name) {
    if (m_busy) return;
    LoadResult result;
    QString error;
    {
        BusyScope busy(m_busy);
        ProgressHooks progress{this, nullptr};
        LoadProgress hooks;
        hooks.begin = [&progress](const QString& caption, const QString& text) { progress.Begin(caption, text); };
        hooks.update = [&progress](double f) { progress.Step(f); };
        try {
            const ShownChannels before = ShownChannelsOf(m_rec, m_view);
            result = Loader(m_rec, name, hooks);
            if (result.outcome == LoadOutcome::Loaded) {
                // The figures of the channels that went are of no further use.
                m_statsCache.Clear();
                PrepareRecording(m_rec, m_view, m_statsCache, before, std::max(1, GraphPaintbox->width()));
            }
        } catch (const KavError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }

    if (!error.isEmpty()) {
        // Nothing of a failed load is kept, and Save stays off so that it cannot write an
        // empty recording over the file.
        ResetRecording();
        A_Save->setEnabled(false);
        A_SaveAs->setEnabled(false);
        SetCaption(QStringLiteral("KAVsee"));
        UpdateScrollbar();
        RepaintGraph();
        Prompts().ShowMessage(this, error);
        return;
    }
    switch (result.outcome) {
    case LoadOutcome::InvalidFile: Prompts().ShowMessage(this, result.message); break;
    case LoadOutcome::MultiPoint:
        if (TQumaMPForm::ShowFileModal(name, this)) RememberRecentFile(name);
        break;
    case LoadOutcome::Document: break;  // the document reader reads nothing
    case LoadOutcome::Loaded:
        UndoStack->clear();  // a new recording: nothing to undo, and this is the saved state
        A_Save->setEnabled(true);
        A_SaveAs->setEnabled(true);
        SetCaption(QStringLiteral("KAV: ") + DisplayFileName(name));
        UpdateScrollbar();
        RebuildChannelTree();
        RepaintGraph();
        RememberRecentFile(name);
        OfferSurveyBeside(name);
        // Left-out sound files, no samples: the recording is shown, and the user is told.
        if (!result.warnings.isEmpty()) Prompts().ShowMessage(this, result.warnings.join(QStringLiteral("\r\n\r\n")));
        break;
    }
}

bool TQUMAForm::A_SaveExecute() {
    if (m_busy) return false;
    m_saveDeclined = false;
    // Nothing loaded: never write an empty recording over a file.
    if (m_view.ViewFrom == m_view.ViewTo || m_rec.SampleCount() == 0) return true;
    QString error;
    {
        BusyScope busy(m_busy);
        ProgressHooks progress{this, nullptr};
        SaveProgress hooks;
        hooks.begin = [&progress](const QString& caption, const QString& text) { progress.Begin(caption, text); };
        hooks.update = [&progress](double f) { progress.Step(f); };
        hooks.confirmUncopiedSounds = [this](const QString& text) {
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
            const bool yes = Prompts().Confirm(this, QApplication::applicationDisplayName(),
                                               text + Tr(TextId::SaveAnywayWithoutSoundFiles));
            QGuiApplication::restoreOverrideCursor();
            return yes;
        };
        // The file keeps the range the window shows; a save that writes nothing keeps the old one.
        const int savedFrom = m_rec.SavedViewFrom, savedTo = m_rec.SavedViewTo;
        m_rec.SavedViewFrom = m_view.ViewFrom;
        m_rec.SavedViewTo = m_view.ViewTo;
        try {
            m_saveDeclined = Saver(m_rec, hooks) == SaveOutcome::Cancelled;
        } catch (const KavError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty() || m_saveDeclined) {
            m_rec.SavedViewFrom = savedFrom;
            m_rec.SavedViewTo = savedTo;
        }
    }
    if (!error.isEmpty()) {
        Prompts().ShowMessage(this, error);
        return false;
    }
    // Undoing back to here gives the file's state again (the document writer writes nothing).
    if (!m_rec.Modified) UndoStack->setClean();
    UpdateModifiedMark();
    return !m_saveDeclined;
}

void TQUMAForm::A_SaveAsExecute() {
    if (m_busy) return;
    const QString name = Prompts().SaveFileName(this, {QStringLiteral("*.txt"), QStringLiteral("KRD (*.krd)")},
                                                RememberedDirectory(kDirViewerSaveAs));
    if (name.isEmpty() || !OutputAllowed(this, name, {}, TFileContent::Recording)) return;
    RememberDirectoryOf(kDirViewerSaveAs, name);
    const QString previous = m_rec.DocumentFileName;
    m_rec.DocumentFileName = name;
    SetCaption(QStringLiteral("KAV: ") + name);
    // Only a file that was written is worth reopening (the document writer writes nothing).
    if (A_SaveExecute() && QFileInfo::exists(name)) RememberRecentFile(name);
    // Called off because sound files could not go along: the recording stays where it was.
    if (m_saveDeclined) {
        m_rec.DocumentFileName = previous;
        SetCaption(QStringLiteral("KAV: ") + previous);
    }
}

void TQUMAForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TQUMAForm::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Opened after the drop has finished: the prompt and the progress window must not hold
    // up the program the file came from.
    const QString name = files.first();
    QTimer::singleShot(0, this, [this, name] { OpenFile(name); });
}

}  // namespace kav

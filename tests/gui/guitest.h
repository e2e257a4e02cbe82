#pragma once
// Helpers for driving the windows in tests: scripted answers instead of modal dialogs, a small
// recording built in code, and a guard for the few tests that answer a real modal dialog.

#include "gui/app/prompts.h"
#include "core/io/logreader.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/view/statscache.h"
#include "gui/viewer/qumaform.h"
#include "tests/common/testutil.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QScreen;
class QWidget;

namespace kav {
class TQUMAForm;
}

namespace kavtest {

// Answers every question from queues; a question nobody scripted fails the test and is
// answered with "cancel", so no test can wait for a dialog.
class ScriptedPrompts : public kav::TPrompts {
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    std::deque<int> saveAnswers;
    std::deque<QString> openNames;
    std::deque<QString> saveNames;
    std::deque<QString> folderNames;
    std::deque<std::function<bool(QString&)>> inputs;
    std::deque<bool> confirmAnswers;

    int saveQuestions = 0;
    int openDialogs = 0;
    QStringList openTitles;
    QStringList openDirs;  // the folder each file dialog started in (empty: working directory)
    QStringList saveDirs;
    QStringList saveProposals;  // the names the save dialogs proposed
    QStringList messages;
    QStringList confirmTexts;
    QStringList openedFolders;  // folders handed to the desktop (nothing is launched)

    int AskSaveChanges(QWidget* owner) override;
    QString OpenFileName(QWidget* owner, const QString& title, const QStringList& filters,
                         const QString& directory = QString()) override;
    QString SaveFileName(QWidget* owner, const QStringList& filters, const QString& directory = QString(),
                         const QString& proposed = QString()) override;
    QString FolderName(QWidget* owner, const QString& title, const QString& directory = QString()) override;
    bool InputText(const QString& caption, const QString& prompt, QString& text) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    bool Confirm(QWidget* owner, const QString& caption, const QString& text) override;
    void OpenFolder(QWidget* owner, const QString& folder) override;

private:
    kav::TPrompts* m_previous;
};

// Two or more channels of `samples` samples one second apart, the first one shown, as a loaded
// log leaves them (view over everything, not modified).
void FillRecording(kav::TRecording& rec, kav::TViewState& view, int channels, int samples,
                   const QString& codes = QStringLiteral("BEU"));

// A loader that fills the recording like FillRecording and remembers the names it was given.
struct FakeLoader {
    QStringList names;
    int channels = 2;
    int samples = 50;
    kav::LoadResult operator()(kav::TRecording& rec, const QString& name, const kav::LoadProgress& progress);
};

// Runs `answer` on the next modal dialog; fails (and closes it) when none comes or it stays open.
void AnswerNextModal(std::function<void(QWidget*)> answer);

// The viewer's widgets, to check what it shows and to press its buttons.
inline kav::TQUMAFormWidgets& W(kav::TQUMAForm& v) { return v.WidgetsForTests(); }
inline const kav::TQUMAFormWidgets& W(const kav::TQUMAForm& v) { return v.WidgetsForTests(); }

// The statistics the viewer keeps for channel i in its view at the graph's width, null when it
// has computed none (never computes).
kav::TStatsCache::Result KeptStats(const kav::TQUMAForm& v, int channel);
// Gives the viewer these figures for channel i in its view, as if it had computed them.
void SetKeptStats(const kav::TQUMAForm& v, int channel, const kav::TKanalstats& figures);
// The test screen of this size (tests/common/main_widgets.cpp: 800×600 and 1366×768), or null.
QScreen* ScreenOfSize(int width, int height);
// Puts a window that is not shown yet on `screen`, as a window manager opens it there.
void PutOnScreen(QWidget* window, QScreen* screen);

}  // namespace kavtest

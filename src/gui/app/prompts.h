#pragma once
// The questions the windows ask the user (save prompt, file choice, one-line input, messages,
// yes/no) and the hand-over of a folder to the desktop, behind one replaceable object so that tests can answer them without a modal dialog.

#include <QString>
#include <QStringList>

class QWidget;

namespace kav {

// Modal results of the unsaved-changes prompt.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
constexpr int kAnswerCancel = 2;

class TPrompts {
public:
    virtual ~TPrompts() = default;
    // The unsaved-changes prompt: kAnswerYes (save), kAnswerNo (do not save), kAnswerCancel.
    virtual int AskSaveChanges(QWidget* owner);
    // A file-open dialog starting in directory (empty: the working directory; a file's path: its
    // folder with that file selected); empty when cancelled.
    virtual QString OpenFileName(QWidget* owner, const QString& title, const QStringList& filters,
                                 const QString& directory = QString());
    // A file-save dialog starting in directory (empty: the working directory); the default suffix
    // follows the chosen filter. `proposed` (a name, or a path whose folder the dialog then opens
    // in) is preselected. Empty when cancelled.
    virtual QString SaveFileName(QWidget* owner, const QStringList& filters, const QString& directory = QString(),
                                 const QString& proposed = QString());
    // The one-line input: true and text changed only when confirmed with OK.
    // A folder-choosing dialog starting in directory; empty when cancelled.
    virtual QString FolderName(QWidget* owner, const QString& title, const QString& directory = QString());
    virtual bool InputText(const QString& caption, const QString& prompt, QString& text);
    // A message box with an error or a notice.
    virtual void ShowMessage(QWidget* owner, const QString& text);
    // A Yes/No question whose default answer is No; true for Yes.
    virtual bool Confirm(QWidget* owner, const QString& caption, const QString& text);
    // Shows a folder in the desktop's file manager (an export's "open folder"), or opens a file
    // with the desktop's program for it (a report just written).
    virtual void OpenFolder(QWidget* owner, const QString& folder);
};

// The object every window asks.
TPrompts& Prompts();
// Replaces it (tests); nullptr brings back the real dialogs. Not owned. Returns the previous one.
TPrompts* SetPrompts(TPrompts* prompts);

}  // namespace kav

/*
 * Sends the windows' questions through one current object, at first the built-in TPrompts, whose
 * methods open real dialogs. Code that calls Prompts() at each question gets a replacement from
 * SetPrompts at once. The current pointer is never null, but it is only borrowed: a replacement
 * must live until another is set.
 */
#include "gui/app/prompts.h"

#include "gui/app/inputform.h"
#include "gui/app/safeform.h"
#include "core/base/filename.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QUrl>

namespace kav {

namespace {
TPrompts g_realPrompts;
TPrompts* g_prompts = &g_realPrompts;

// "KRD (*.krd)" -> "krd"; "*.txt" -> "txt".
QString SuffixOfFilter(const QString& filter) {
    // Captures the first pattern only: "Images (*.png *.jpg)" gives "png". "All files (*)" has no
    // suffix to capture and gives an empty text.
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.(\w+))"));
    const auto m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}
}  // namespace

int TPrompts::AskSaveChanges(QWidget* owner) {
    Tsafeform form(owner);
    return form.Ask();
}

QString TPrompts::OpenFileName(QWidget* owner, const QString& title, const QStringList& filters, const QString& directory) {
    return QFileDialog::getOpenFileName(owner, title, directory.isEmpty() ? QDir::currentPath() : directory,
                                        filters.join(QStringLiteral(";;")));
}

QString TPrompts::FolderName(QWidget* owner, const QString& title, const QString& directory) {
    return QFileDialog::getExistingDirectory(owner, title, directory.isEmpty() ? QDir::currentPath() : directory);
}

QString TPrompts::SaveFileName(QWidget* owner, const QStringList& filters, const QString& directory,
                               const QString& proposed) {
    QFileDialog dlg(owner);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDirectory(directory.isEmpty() ? QDir::currentPath() : directory);
    dlg.setNameFilters(filters);
    // The suffix is added to a name typed without one: "trip" becomes "trip.krd" under "KRD
    // (*.krd)". It is set here for the first filter, as filterSelected reports only later choices.
    if (!filters.isEmpty()) dlg.setDefaultSuffix(SuffixOfFilter(filters.first()));
    // Comes after setDirectory, so that a path in `proposed` wins over `directory`.
    if (!proposed.isEmpty()) dlg.selectFile(proposed);
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                     [&dlg](const QString& f) { dlg.setDefaultSuffix(SuffixOfFilter(f)); });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

bool TPrompts::InputText(const QString& caption, const QString& prompt, QString& text) {
    // The kav:: is needed: a plain InputText would find this member itself and call it without
    // end.
    return kav::InputText(caption, prompt, text);
}

void TPrompts::ShowMessage(QWidget* owner, const QString& text) {
    // A file name that is not UTF-8 shows its stray bytes as \xNN.
    QMessageBox::warning(owner, QApplication::applicationDisplayName(), DisplayFileName(text));
}

// Anything but Yes counts as No, including closing the box with Escape.
bool TPrompts::Confirm(QWidget* owner, const QString& caption, const QString& text) {
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

void TPrompts::OpenFolder(QWidget*, const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

TPrompts& Prompts() { return *g_prompts; }

// Passing the returned pointer back in restores the earlier object, so replacements can be nested.
TPrompts* SetPrompts(TPrompts* prompts) {
    TPrompts* previous = g_prompts;
    g_prompts = prompts ? prompts : &g_realPrompts;
    return previous;
}

}  // namespace kav

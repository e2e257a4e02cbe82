#pragma once
// What the program remembers for the user between runs: the recent files, the folder of each file
// dialog and the viewer's window layout. Kept with QSettings in the user's standard settings
// location; the presets file and the language file are separate and untouched by this.

#include <QString>
#include <QStringList>

namespace kav {

// The recent-files list: most recent first, one entry per file, at most kMax entries.
// Plain list logic, independent of where the list is stored.
class TRecentFiles {
public:
    static constexpr int kMax = 8;

    TRecentFiles() = default;
    // A stored list: duplicates and entries beyond kMax are dropped, order kept.
    explicit TRecentFiles(const QStringList& entries);

    const QStringList& Entries() const { return m_entries; }

    // Puts path first, removing an older entry of the same file (compared by canonical path,
    // so a link and its target count as one) and the oldest entry beyond kMax.
    void Push(const QString& path);
    // Removes the entry of path; false when it was not listed.
    bool Remove(const QString& path);
    // Removes path when the file no longer exists; true when it was removed.
    bool DropIfMissing(const QString& path);

private:
    QStringList m_entries;
};

// The keys of the file dialogs: each dialog has its own remembered folder.
inline constexpr const char* kDirViewerOpen = "Dialogs/ViewerOpen";
inline constexpr const char* kDirViewerSaveAs = "Dialogs/ViewerSaveAs";
inline constexpr const char* kDirLauncherOpen = "Dialogs/LauncherOpen";

// The folder the dialog of `key` showed last; empty when none is remembered or it is gone
// (the dialog then starts in the working directory).
QString RememberedDirectory(const char* key);
// Remembers the folder of a file chosen in the dialog of `key`.
void RememberDirectoryOf(const char* key, const QString& fileName);

TRecentFiles LoadRecentFiles();
void SaveRecentFiles(const TRecentFiles& list);
// Puts fileName first in the stored list.
void AddRecentFile(const QString& fileName);

// The recent surveys (File ▸ Recent surveys), kept apart from the recent files.
TRecentFiles LoadRecentSurveys();
void SaveRecentSurveys(const TRecentFiles& list);
void AddRecentSurvey(const QString& fileName);

// The GPX track last used with the log at logPath (KML export or report): a survey's walk belongs
// to its log. Empty when none is remembered, the file is gone or logPath is empty.
QString RememberedGpxOf(const QString& logPath);
// Remembers gpx for the log (an empty one forgets it); nothing without a log path.
void RememberGpxOf(const QString& logPath, const QString& gpx);

// A stored window or splitter state; empty when none.
QByteArray RememberedState(const char* key);
void RememberState(const char* key, const QByteArray& state);

}  // namespace kav

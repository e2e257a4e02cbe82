/*
 * Stores small pieces of user state in QSettings and checks remembered paths when reading them
 * back: a folder must still be a directory, a GPX track must still exist. The recent lists are
 * loaded into a TRecentFiles, changed there and written back whole, with files and surveys under
 * separate keys. FileKey decides when two paths mean the same file.
 */
#include "gui/app/remembered.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kav {

namespace {

constexpr const char* kRecentKey = "Viewer/RecentFiles";

// The identity of a file: its canonical path while it exists, else its cleaned absolute path.
QString FileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The key of a log's GPX track: a hash of its absolute path (a key holds no slashes of its own).
// Named when only the report remembered it; kept so that nothing remembered is lost.
QString GpxKey(const QString& logPath) {
    const QByteArray path = QFileInfo(logPath).absoluteFilePath().toUtf8();
    return QStringLiteral("Report/GpxOf/") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex());
}

}  // namespace

TRecentFiles::TRecentFiles(const QStringList& entries) {
    // Entries are normalised by FileKey before the duplicate test, so two spellings of one file
    // count once. The first one seen stays, which keeps its more recent position.
    for (const QString& e : entries)
        if (!e.isEmpty() && !m_entries.contains(FileKey(e)) && m_entries.size() < kMax) m_entries << FileKey(e);
}

void TRecentFiles::Push(const QString& path) {
    if (path.isEmpty()) return;
    // Removing first moves a file already listed to the front instead of listing it twice. With
    // eight entries and a new ninth, the last one drops out.
    Remove(path);
    m_entries.prepend(FileKey(path));
    while (m_entries.size() > kMax) m_entries.removeLast();
}

bool TRecentFiles::Remove(const QString& path) {
    const QString key = FileKey(path);
    const qsizetype before = m_entries.size();
    // Stored entries are keyed again for the comparison, because a file that appeared or vanished
    // since it was stored may now yield a different key.
    m_entries.removeIf([&key](const QString& e) { return FileKey(e) == key; });
    return m_entries.size() != before;
}

// Remove runs only when the file is gone, so an existing file stays listed and the answer is
// false.
bool TRecentFiles::DropIfMissing(const QString& path) { return !QFileInfo::exists(path) && Remove(path); }

QString RememberedDirectory(const char* key) {
    const QString dir = QSettings().value(QLatin1String(key)).toString();
    return !dir.isEmpty() && QFileInfo(dir).isDir() ? dir : QString();
}

void RememberDirectoryOf(const char* key, const QString& fileName) {
    if (fileName.isEmpty()) return;
    QSettings().setValue(QLatin1String(key), QFileInfo(fileName).absolutePath());
}

TRecentFiles LoadRecentFiles() { return TRecentFiles(QSettings().value(QLatin1String(kRecentKey)).toStringList()); }

void SaveRecentFiles(const TRecentFiles& list) { QSettings().setValue(QLatin1String(kRecentKey), list.Entries()); }

void AddRecentFile(const QString& fileName) {
    TRecentFiles list = LoadRecentFiles();
    list.Push(fileName);
    SaveRecentFiles(list);
}

constexpr const char* kRecentSurveysKey = "Viewer/RecentSurveys";

TRecentFiles LoadRecentSurveys() { return TRecentFiles(QSettings().value(QLatin1String(kRecentSurveysKey)).toStringList()); }

void SaveRecentSurveys(const TRecentFiles& list) { QSettings().setValue(QLatin1String(kRecentSurveysKey), list.Entries()); }

void AddRecentSurvey(const QString& fileName) {
    TRecentFiles list = LoadRecentSurveys();
    list.Push(fileName);
    SaveRecentSurveys(list);
}

QString RememberedGpxOf(const QString& logPath) {
    if (logPath.isEmpty()) return {};
    // The path is stored as UTF-8 bytes by RememberGpxOf and has to be decoded the same way here.
    const QString gpx = QString::fromUtf8(QSettings().value(GpxKey(logPath)).toByteArray());
    return !gpx.isEmpty() && QFileInfo::exists(gpx) ? gpx : QString();
}

void RememberGpxOf(const QString& logPath, const QString& gpx) {
    if (!logPath.isEmpty()) QSettings().setValue(GpxKey(logPath), gpx.toUtf8());
}

QByteArray RememberedState(const char* key) { return QSettings().value(QLatin1String(key)).toByteArray(); }

void RememberState(const char* key, const QByteArray& state) { QSettings().setValue(QLatin1String(key), state); }

}  // namespace kav

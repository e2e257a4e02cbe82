/*
 * Plans, makes and undoes the copies of sound files that a log needs when it is saved into another
 * folder. The TSoundCopies constructor only plans: it gives each comment an index into m_targets,
 * or -1 to leave it alone. Copy then writes the targets marked for writing, Redirect swaps the
 * comments' file names for the new paths, and Restore swaps them back from what Redirect recorded.
 * Comments are matched by position, so the recording's list must keep its order between these
 * calls. The destructor deletes what Copy made unless Keep was called first.
 */
#include "core/io/soundfiles.h"

#include "core/base/atomicfile.h"
#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/model/audiocomment.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

#include <sys/stat.h>

namespace kav {
namespace {

constexpr qint64 kCopyBlock = 1 << 20;
constexpr int kMaxNamesListed = 20;

// Any entry counts, a dangling link too: the atomic writer would write through it.
bool Taken(const QString& path) {
    struct stat st {};
    return ::lstat(FileNameBytes(path).constData(), &st) == 0;
}

// The folder as the system resolves it (links followed), so that two names of one folder match.
QString CanonicalDir(const QString& dir) {
    // canonicalPath is empty for a folder that does not exist; the cleaned absolute path then
    // stands in, with links unresolved.
    const QString c = QDir(dir).canonicalPath();
    return c.isEmpty() ? QDir::cleanPath(QDir(dir).absolutePath()) : c;
}

// "0001.WAV" -> "0001_2.WAV"; "note" -> "note_2".
QString NumberedName(const QString& name, int n) {
    // Only the last dot counts, and a leading one is no extension: "a.b.wav" gives "a.b_2.wav",
    // ".wav" gives ".wav_2".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return name + u'_' + QString::number(n);
    return name.left(dot) + u'_' + QString::number(n) + name.mid(dot);
}

// A file that cannot be opened or read counts as different, so the caller goes on to another name
// instead of reusing it.
bool SameContent(const QString& a, const QString& b) {
    try {
        QFile fa, fb;
        OpenRegularFile(fa, a);
        OpenRegularFile(fb, b);
        if (fa.size() != fb.size()) return false;
        for (;;) {
            const QByteArray x = fa.read(kCopyBlock), y = fb.read(kCopyBlock);
            if (x != y) return false;
            // An empty read means the end or an error; only the error state tells them apart.
            if (x.isEmpty()) return fa.error() == QFileDevice::NoError && fb.error() == QFileDevice::NoError;
        }
    } catch (const KavError&) {
        return false;
    }
}

QString NameList(const QStringList& names) {
    QStringList shown;
    // With 23 names, 20 are listed and the closing text gets the number 3.
    for (qsizetype i = 0; i < names.size() && i < kMaxNamesListed; ++i) shown << DisplayFileName(names[i]);
    QString text = shown.join(QStringLiteral(", "));
    if (names.size() > kMaxNamesListed) text += Tr(TextId::AndMore).arg(names.size() - kMaxNamesListed);
    return text;
}

}  // namespace

TSoundCopies::TSoundCopies(const TRecording& rec, const QString& logFileName) : m_targetOf(rec.AudioComments.size(), -1) {
    // Standard output and devices have no folder of their own (/dev/stdout may lead to a file).
    const QString absolute = QDir::cleanPath(QFileInfo(logFileName).absoluteFilePath());
    // Returning here leaves every m_targetOf at -1 and no targets, so Copy and Redirect change
    // nothing.
    if (absolute == u"/dev/stdout" || absolute == u"/dev/stderr" || absolute.startsWith(u"/dev/fd/") ||
        absolute.startsWith(u"/proc/"))
        return;
    const QFileInfo log(logFileName);
    // A log that does not exist yet passes: it will be created in its folder.
    if (log.exists() && !log.isFile()) return;
    // A link is written through: its target's folder is where the log lands.
    const QString dir = CanonicalDir(log.exists() ? QFileInfo(log.canonicalFilePath()).absolutePath() : log.absolutePath());

    // Comments that name the same absolute path share one target, hence one copy.
    std::map<QString, int> bySource;
    QStringList claimed;  // names given out, compared without case (a memory card may ignore it)
    for (std::size_t i = 0; i < rec.AudioComments.size(); ++i) {
        const TWaveFile* w = rec.AudioComments[i].get();
        if (!w || w->FileName.isEmpty()) continue;
        const QFileInfo source(w->FileName);
        if (CanonicalDir(source.absolutePath()) == dir) continue;
        const QString sourcePath = source.absoluteFilePath();
        if (auto it = bySource.find(sourcePath); it != bySource.end()) {
            m_targetOf[i] = it->second;
            continue;
        }
        // An unreadable source still gets a target and a name, so its comment is redirected like
        // the others; only the writing is left out.
        bool readable = true;
        try {
            RequireRegularFile(sourcePath);
        } catch (const KavError& e) {
            m_uncopiable << e.message();
            readable = false;
        }
        Target t{sourcePath, {}, false};
        const QString name = source.fileName();
        // Tries the plain name, then _2, _3 and so on. Planned names are not on disk yet, so
        // claimed must be asked as well: a/0001.WAV and b/0001.WAV going into an empty folder
        // become 0001.WAV and 0001_2.WAV.
        for (int n = 1;; ++n) {
            const QString candidate = n == 1 ? name : NumberedName(name, n);
            if (claimed.contains(candidate, Qt::CaseInsensitive)) continue;
            const QString path = dir + u'/' + candidate;
            if (!Taken(path)) {
                t.path = path;
                t.write = readable;
            } else if (readable && SameContent(sourcePath, path)) {
                // t.write stays false, so this existing file never enters m_made and the
                // destructor does not delete it.
                t.path = path;
            } else {
                continue;
            }
            claimed << candidate;
            break;
        }
        // The size before push_back is the index the new target will have.
        bySource.emplace(sourcePath, int(m_targets.size()));
        m_targetOf[i] = int(m_targets.size());
        m_targets.push_back(std::move(t));
    }
    if (!m_targets.empty()) m_targetDir = dir;
}

TSoundCopies::~TSoundCopies() {
    for (const QString& path : m_made) QFile::remove(path);
}

QString TSoundCopies::UncopiableMessage() const {
    return Tr(TextId::SoundFilesNotCopied).arg(DisplayFileName(m_targetDir), m_uncopiable.join(QStringLiteral("\r\n")));
}

void TSoundCopies::Copy() {
    for (const Target& t : m_targets) {
        if (!t.write) continue;
        QFile in;
        OpenRegularFile(in, t.source);
        TAtomicFile out(t.path);
        for (;;) {
            const QByteArray block = in.read(kCopyBlock);
            // This also ends the loop on a read error, so the error is checked below, before
            // Commit gives the partial copy its final name.
            if (block.isEmpty()) break;
            out.Write(block);
        }
        if (in.error() != QFileDevice::NoError)
            throw KavError(Tr(TextId::FileCannotRead).arg(DisplayFileName(t.source), in.errorString()));
        // Never put a copy over a file that appeared meanwhile: that may be another note.
        if (Taken(t.path))
            throw KavError(Tr(TextId::SoundFileAppeared).arg(DisplayFileName(t.source), DisplayFileName(t.path)));
        out.Commit();
        // Noted only after Commit: if a later target throws, the destructor removes just the
        // copies finished so far.
        m_made << t.path;
    }
}

// A second call without Restore in between would record the new paths as the old names.
void TSoundCopies::Redirect(TRecording& rec) {
    m_oldNames.assign(rec.AudioComments.size(), QString());
    for (std::size_t i = 0; i < rec.AudioComments.size() && i < m_targetOf.size(); ++i) {
        if (m_targetOf[i] < 0 || !rec.AudioComments[i]) continue;
        m_oldNames[i] = rec.AudioComments[i]->FileName;
        rec.AudioComments[i]->FileName = m_targets[std::size_t(m_targetOf[i])].path;
    }
}

// An empty old name marks a comment that Redirect left alone; the constructor gives no target to a
// comment without a file name.
void TSoundCopies::Restore(TRecording& rec) const {
    for (std::size_t i = 0; i < rec.AudioComments.size() && i < m_oldNames.size(); ++i)
        if (!m_oldNames[i].isEmpty() && rec.AudioComments[i]) rec.AudioComments[i]->FileName = m_oldNames[i];
}

QString MissingSoundFilesMessage(const QString& dir, const QStringList& names) {
    return Tr(TextId::SoundFilesNotFound).arg(DisplayFileName(dir), NameList(names));
}

QString ForeignSoundReferencesMessage(const QStringList& names) {
    return Tr(TextId::SoundReferencesLeftOut).arg(NameList(names));
}

}  // namespace kav

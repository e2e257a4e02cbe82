#pragma once
// The sound files of a recording go with its log: a log saved into another folder takes copies
// of the spoken notes it references, so that it finds them there when it is opened again.

#include "core/model/recording.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kav {

// Where the sound files of rec go when rec is saved as the log logFileName, and the copying.
// Nothing is done for a sound file that lies in the log's folder already, nor for a log that is
// not a regular file (standard output, a device). A sound file goes into the log's folder under
// its own name; when a file of that name with other content is there, under a free name
// ("0001_2.WAV"); a file with the same content there is used as it is.
class TSoundCopies {
public:
    TSoundCopies(const TRecording& rec, const QString& logFileName);
    // Removes the copies made, unless Keep() was called: a save that failed leaves nothing.
    ~TSoundCopies();
    TSoundCopies(const TSoundCopies&) = delete;
    TSoundCopies& operator=(const TSoundCopies&) = delete;

    // One line per sound file that cannot be copied (missing, not a regular file), with the reason.
    const QStringList& Uncopiable() const { return m_uncopiable; }
    // Those lines under a heading that names the folder.
    QString UncopiableMessage() const;
    // The folder the log goes to; empty when no sound file needs to go anywhere.
    const QString& TargetDir() const { return m_targetDir; }

    // Copies through the atomic writer; throws KavError naming the file that failed.
    void Copy();
    // Points the audio comments at their new place (the log then references those names);
    // Restore puts the old names back.
    void Redirect(TRecording& rec);
    void Restore(TRecording& rec) const;
    // The save succeeded: the copies stay.
    void Keep() { m_made.clear(); }

private:
    struct Target {
        QString source;
        QString path;        // in the log's folder
        bool write = false;  // false: the file there is used as it is, or the source cannot be read
    };
    std::vector<Target> m_targets;    // one per distinct sound file that changes folder
    std::vector<int> m_targetOf;      // per audio comment: index into m_targets, or -1
    std::vector<QString> m_oldNames;  // per audio comment, set by Redirect
    QStringList m_uncopiable;
    QStringList m_made;  // copies written by Copy
    QString m_targetDir;
};

// The load's one message for the sound files a log names that are not in its folder (dir).
QString MissingSoundFilesMessage(const QString& dir, const QStringList& names);
// The message for references that name no file in the log's folder ("../x.wav", "/etc/x").
QString ForeignSoundReferencesMessage(const QStringList& names);

}  // namespace kav

#pragma once
// The analyser's log reader: one channel per measured column on a shared time axis, event marks,
// comments, audio comments, and the directive lines a saved recording carries.

#include "core/base/filekinds.h"  // the kinds LoadFile chooses its reader by
#include "core/model/recording.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kav {

// Hooks for the window's progress form and busy cursor; every member may be empty.
struct LoadProgress {
    // Once, before the samples are read: window caption and text line (message 20 ...).
    std::function<void(const QString& caption, const QString& text)> begin;
    // Fraction 0..1; called at the start with 0 and then every 5000 lines.
    std::function<void(double fraction)> update;
};

enum class LoadOutcome {
    Loaded,       // the recording was replaced by the file's content
    InvalidFile,  // header without a semicolon: LoadResult::message is message 21; rec unchanged
    MultiPoint,   // a multi-point file ("PM" extension): handed to the multi-point window, rec unchanged
    Document,     // a ".KRD" document: DocumentFileName set, nothing read
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Loaded;
    QString message;  // for InvalidFile: the text to show
    // Loaded: what the user should still be told (sound files left out, no samples found).
    QStringList warnings = {};
};

// Reads fileName into rec with the reader its name chooses: a multi-point file and a ".KRD"
// document are only reported, anything else is read as a log and replaces the recording (all
// channels of the file, the view from a "#R" line or over all samples, Modified false; no
// statistics: see PrepareRecording for what the windows do next). A read error throws KavError
// whose message carries the context lines (the header line; or the sample number and the
// line); the partial recording is then discarded (rec holds no channels and no samples,
// SavedViewFrom 0, SavedViewTo -1, no comments, no title). A file that cannot be opened throws KavError
// and leaves rec as it was, as "Invalid file" does. Big files are read on the threads of the
// process's budget; progress is reported from the calling thread.
LoadResult LoadFile(TRecording& rec, const QString& fileName, const LoadProgress& progress = {});

}  // namespace kav

#pragma once
// Saving a recording in the analyser's log format, with the directive lines that keep the edge
// criteria, the view range and the title.

#include "model/recording.h"

#include <QString>

#include <functional>

namespace kav {

struct SaveProgress {
    std::function<void(const QString& caption, const QString& text)> begin;  // message 24
    std::function<void(double fraction)> update;                             // every 5000 samples
};

enum class SaveOutcome {
    Saved,          // written to DocumentFileName; Modified is now false
    NothingToSave,  // ViewFrom == ViewTo (no recording): nothing happened
    Document,       // a ".KRD" name: handed to the document writer, which writes nothing
};

// The viewer's Save: writes rec to rec.DocumentFileName. The file is written to a temporary file
// in the same directory and renamed over the target only when everything was written, so a failed
// save never destroys the file it was saving over. Throws KavError on failure (Modified unchanged).
SaveOutcome SaveRecording(TRecording& rec, const SaveProgress& progress = {});

// Writes the log text of rec to fileName (atomically, as above). Throws KavError on failure.
void WriteLogFile(const TRecording& rec, const QString& fileName, const SaveProgress& progress = {});

}  // namespace kav

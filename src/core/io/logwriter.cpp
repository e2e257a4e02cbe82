#include "io/logwriter.h"

#include "io/logreader.h"

namespace kav {

SaveOutcome SaveRecording(TRecording& rec, const SaveProgress& progress) {
    if (rec.ViewFrom == rec.ViewTo) return SaveOutcome::NothingToSave;
    if (IsDocumentName(rec.DocumentFileName)) return SaveOutcome::Document;
    WriteLogFile(rec, rec.DocumentFileName, progress);
    rec.Modified = false;
    return SaveOutcome::Saved;
}

void WriteLogFile(const TRecording&, const QString&, const SaveProgress&) {
    throw KavError(QStringLiteral("The log writer is not built yet"));
}

}  // namespace kav

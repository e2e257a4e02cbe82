#pragma once
// Saving a recording in the analyser's log format, with the directive lines that keep the edge
// criteria, the view range and the title.

#include "core/model/recording.h"

#include <QString>

#include <functional>

namespace kav {

struct SaveProgress {
    std::function<void(const QString& caption, const QString& text)> begin;  // message 24
    std::function<void(double fraction)> update;                             // every 5000 samples
    // Asked before anything is written when sound files of the recording cannot be copied into
    // the log's folder (the text names them): true saves all the same, the notes keeping their
    // references. Without it such a save fails with that text.
    std::function<bool(const QString& text)> confirmUncopiedSounds;
};

enum class SaveOutcome {
    Saved,          // written to DocumentFileName; Modified is now false
    NothingToSave,  // SavedViewFrom == SavedViewTo, or no channels or samples (no recording): nothing happened
    Document,       // a ".KRD" name: handed to the document writer, which writes nothing
    Cancelled,      // confirmUncopiedSounds said no: nothing was written
};

// The viewer's Save: writes rec to rec.DocumentFileName. The file is written to a temporary file
// in the same directory and renamed over the target only when everything was written, so a failed
// save never destroys the file it was saving over. Throws KavError on failure (Modified unchanged).
// The sound files of the audio comments go into the log's folder first (TSoundCopies); the
// audio comments then name the copies, which the saved log references.
SaveOutcome SaveRecording(TRecording& rec, const SaveProgress& progress = {});

// Writes the log text of rec to fileName (atomically, as above). Throws KavError on failure.
void WriteLogFile(const TRecording& rec, const QString& fileName, const SaveProgress& progress = {});

// The pieces of a data line, shared with the generator of large logs. Both write into `out`
// (at least kLogFieldMax bytes) and return the number of bytes written; no terminator.
constexpr int kLogFieldMax = 64;
// The decimals a log holds for a value: 3, 2, 1 or 0 by comparing v with 10, 100 and 1000 (every
// negative value gets three).
constexpr int LogValueDecimals(double v) { return v < 10 ? 3 : v < 100 ? 2 : v < 1000 ? 1 : 0; }
// A magnitude scaled by 10^decimals and rounded (decimals 0..3), split into its whole part and
// its decimals. The constant divisors of the cases compile to multiplications, not divisions.
template <typename U>
constexpr void SplitScaledDecimals(U scaled, int decimals, U& whole, U& part) {
    whole = scaled;
    part = 0;
    switch (decimals) {
    case 3: whole = scaled / 1000, part = scaled % 1000; break;
    case 2: whole = scaled / 100, part = scaled % 100; break;
    case 1: whole = scaled / 10, part = scaled % 10; break;
    default: break;
    }
}
// The value as a log holds it: LogValueDecimals decimals, rounded half away from zero (what Save
// writes), so that a converted channel's float noise does not reach the exports.
double RoundAsLogged(float v);
// A value with LogValueDecimals decimals, rounded half away from zero, decimal comma ("1,500",
// "12,35", "123,5", "1235").
int FormatLogValue(float v, char* out);
// "dd.mm.yyyy hh:nn:ss,zzz" (without the closing semicolon).
int FormatLogTimestamp(TDateTime t, char* out);

}  // namespace kav

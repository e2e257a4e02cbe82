#pragma once
// The KML export of a recording along a GPS track: the settings of the export dialog, the time
// difference it suggests, and filling the document from the recording.

#include "core/gps/posdaten.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QString>

#include <vector>

namespace kav {

struct TKmlSettings {
    bool AllChannels = true;        // else only the shown channels
    double Scaling = 1;             // metres per unit of the value
    int ValueChoice = 1;            // 0 minimum, 1 maximum, 2 average
    double TimeStep = 0.1 / 86400;  // days
    double TimeDifference = 0;      // days; device time less this is GPS time
};

// The colour as KML's style id suffix: BBGGRR, upper-case hexadecimal.
QString KmlColorHex(TColorRGB color);

// The scaling items of the dialog and their metres per unit.
extern const char* const kKmlScalingTexts[9];
double KmlScalingOf(int item);   // 1 for no item
double KmlTimeStepOf(int item);  // days: 10 s, 1 s, else 0.1 s

// The time difference (seconds) the dialog offers: start of the first audio comment less the
// first waypoint when both exist (the walker sets a waypoint when speaking a note), else the
// recording's start less the first track point, as whole hours when within an hour, else 0.
double SuggestTimeDifference(const TPosDaten& pos, TDateTime startTime, const std::vector<TDateTime>& audioTimes);

// How much of the exported span (start ... end less the time difference d, in GPS time) the
// track's time span covers: Share 0 ... 1 (a recording of one instant: 1 inside, 0 outside).
struct TrackCoverage {
    TDateTime From = 0, To = 0;            // the exported span in GPS time
    TDateTime TrackFrom = 0, TrackTo = 0;  // the track's span
    double Share = 0;
};
TrackCoverage CoverageOfTrack(const TPosDaten& pos, TDateTime start, TDateTime end, double d);
// A warning naming both spans when less than half of the exported span lies inside the track's
// (the values outside would pile up at the track's ends); empty otherwise.
QString TrackOverlapWarning(const TPosDaten& pos, TDateTime start, TDateTime end, double d);

// The pin's name for a comment: a text comment's words (split at commas and white space, a
// quoted part kept whole) joined by single blanks; an audio mark's whole text.
QString PlacemarkText(const QString& commentText);

// The start times of the recording's audio comments in list order.
std::vector<TDateTime> AudioStartTimes(const TRecording& rec);

// One line per exported channel, one pin per comment, handed to `out` as they are produced.
void WriteKml(TKmlOutput& out, const TPosDaten& pos, const TRecording& rec, const TViewState& view,
              const TKmlSettings& settings);
// The same kept in pos (its KmlNodes), for a look at the parts.
void FillKml(TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& settings);
// The same written to fileName while it is produced, atomically; memory does not grow with the
// recording's length. Throws KavError naming the file.
void SaveKml(const TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& settings,
             const QString& fileName);

}  // namespace kav

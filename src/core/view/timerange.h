#pragma once
// Choosing the visible range by typing its start and end as date and time.

#include "core/model/recording.h"
#include "core/model/viewstate.h"

#include <QString>

namespace kav {

// The fields' text form: "YYYY-MM-DD hh:mm:ss" (19 characters); milliseconds are dropped.
QString FormatMaskDateTime(TDateTime t);
// Reads characters 1-4 as year, 6-7 month, 9-10 day, 12-13 hour, 15-16 minute, 18-19 second
// (the separators are not checked). Throws KavError naming the text when a field is blank or
// not a number or the date or time does not exist.
TDateTime ParseMaskDateTime(const QString& text);
bool TryParseMaskDateTime(const QString& text, TDateTime& out);

// The sample whose time is nearest to t on an ascending time axis; of equally near samples the
// earliest. `fallback` when the axis is empty or no sample lies within 2147483647 days.
int NearestSample(const DoubleVec& axis, TDateTime t, int fallback);
// The same on any time axis (a clock set back during logging): every sample is compared.
int NearestSampleScan(const DoubleVec& axis, TDateTime t, int fallback);

// Whether the dialog can be offered: the recording has samples.
bool CanSelectTimeRange(const TRecording& rec);
// The times the dialog starts with: those of the view's ends (limited to the recording).
void TimeRangeOfView(const TRecording& rec, const TViewState& view, TDateTime& from, TDateTime& to);

// Moves the view to the samples nearest to `from` and `to` (in either order), widened to a
// window of 100 samples around the end when narrower, limited to the recording. Returns whether
// the range changed. Bisects only when rec.TimeAxisAscending is set.
bool SelectTimeRange(const TRecording& rec, TViewState& view, TDateTime from, TDateTime to);
// The dialog was confirmed with these field texts. Both are converted before anything moves:
// a field that is not a valid date and time throws KavError (naming the field) and the view
// stays as it was.
bool SelectTimeRange(const TRecording& rec, TViewState& view, const QString& fromText, const QString& toText);

}  // namespace kav

#pragma once
// What a survey makes of its recordings: each log loaded with its view, one place per comment,
// the photos placed by their capture time or by hand, and the report's input — the same steps
// for the report dialog and the command line, so that a saved survey gives the same report.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/report/photos.h"
#include "core/report/survey.h"
#include "core/report/surveyreport.h"

#include <memory>
#include <vector>

namespace kav {

// A survey's log, loaded, with the view the survey keeps for it.
struct TSurveyLog {
    std::unique_ptr<TRecording> Recording;
    TViewState View;
};
// What the functions below read of each recording, in the survey's order.
struct TRecordingView {
    const TRecording* Recording = nullptr;
    const TViewState* View = nullptr;
};
std::vector<TRecordingView> RecordingViews(const std::vector<TSurveyLog>& logs);

// Loads the log as the viewer does (LoadFile, PrepareRecording for the report's graph width) and
// applies the survey's view; the loader's warnings are added to warnings. Throws KavError for a
// file that is no log or a view that does not fit the recording.
TSurveyLog LoadSurveyRecording(const TSurveyRecording& recording, QStringList& warnings);
// The view of the recording as the survey keeps it (From, To, the shown and selected channels,
// the manual top); throws KavError when it does not fit.
void ApplySurveyView(const TSurveyRecording& recording, const TRecording& rec, TViewState& view);
// The other way: what the survey keeps of a view.
void TakeSurveyView(const TRecording& rec, const TViewState& view, TSurveyRecording& recording);

// Every comment of rec in time order (comments at one sample in their list order).
std::vector<int> CommentsInTimeOrder(const TRecording& rec);
// Makes recording.Places one place per comment of rec in time order, each found again by its
// comment's time (or, where the file gives no time, its number) with its description and photos;
// places whose comment is gone stay behind them, so that nothing the consultant wrote is lost.
void SyncPlaces(TSurveyRecording& recording, const TRecording& rec);

// The time windows of the places in the view of each recording, as the report's sections show
// them (recs[i] is the survey's recording i, its places synchronised).
std::vector<TPlaceSpan> SurveyPlaceSpans(const TSurvey& survey, const std::vector<TRecordingView>& recs);

// Puts each photo of `photos` (the folder's) on the place whose window holds its capture time
// shifted by survey.PhotoShift, or on the unplaced list. Photos put by hand stay where they are.
// With again, photos placed by time before are placed anew (a new folder or shift); without, only
// the photos the survey does not name yet are placed.
void PlacePhotosByTime(TSurvey& survey, const std::vector<TPlaceSpan>& spans, std::vector<TPhotoInfo> photos, bool again);
// Puts a photo on a place by hand (recording and place indices), or on none with recording -1;
// it leaves wherever it was.
void PutPhoto(TSurvey& survey, const QString& file, int recording, int place);

// For each comment in the view in time order, the index of its place (after SyncPlaces).
std::vector<int> PlacesInView(const TRecordingView& recording);

// The place of the report's number (1-based, on through the recordings' places in their views):
// false when there is no such place.
bool PlaceOfNumber(const TSurvey& survey, const std::vector<TRecordingView>& recs, int number, int& recording, int& place);

// The photos that no section of the report shows: the unplaced ones and those of places outside
// the views or without their comment.
QStringList PhotosOutsideReport(const TSurvey& survey, const std::vector<TRecordingView>& recs);

// The report's fields of the survey (everything but the graphs' drawing options).
void SurveyReportInput(const TSurvey& survey, TReportInput& input);
// The recordings with their tracks and places for BuildReportModel.
std::vector<TReportRecordingInput> SurveyReportRecordings(const TSurvey& survey, const std::vector<TRecordingView>& recs);

}  // namespace kav

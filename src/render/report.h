#pragma once
// The survey report laid out as a text document (headings, tables, the graphs as pictures at
// print resolution) and written as PDF (A4, a header and "page n of N" on every page), as
// OpenDocument text that a word processor edits or as one HTML file, by the output's extension.

#include "graphpainter.h"
#include "base/kavtypes.h"
#include "model/recording.h"
#include "report/surveyreport.h"

#include <QString>

#include <functional>
#include <memory>

class QTextDocument;

namespace kav {

struct TReportOptions : TReportInput {
    GraphOptions Graph;          // drawing options of the graphs (edges, white background)
    TDateTime CreationTime = 0;  // the footer's date; now when 0
    // Called as the work goes on with the steps done and their total; returning false cancels.
    std::function<bool(int done, int total)> Progress;
};

enum class TReportFormat { Pdf, Odt, Html, Unknown };
// By the extension: .pdf, .odt, .html or .htm (any case).
TReportFormat ReportFormatOf(const QString& path);

// The document of a model: text, tables and pictures (graphs drawn from rec, which must be the
// recording the model was built from), in units of 96 per inch. With vectors the pictures are
// objects that replay their drawing (for printing), else bitmaps at 288 dots per inch (for ODT).
// Returns null after a failure with its message in *error.
std::unique_ptr<QTextDocument> LayOutReport(TRecording& rec, const TReportModel& model, const TReportOptions& options,
                                            bool vectors, QString* error);

// Gathers the report of rec's view and shown channels and writes it to path atomically (an
// existing file is replaced only on success) in the format of its extension. The view is left
// as it was, the statistics are not (the caller repaints). Returns the message of a failure
// (nothing is written then), empty on success.
QString WriteSurveyReport(TRecording& rec, const TReportOptions& options, const QString& path);

}  // namespace kav

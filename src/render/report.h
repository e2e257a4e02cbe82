#pragma once
// The survey report: one multi-page A4 PDF of a recording with a title page, the graph of the
// view, a section per comment, the statistics of the shown channels, the charts of multi-point
// files and the track of a GPX file. Drawn with the painters of the viewer's pictures.

#include "graphpainter.h"
#include "model/kavtypes.h"
#include "model/recording.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kav {

// The width of the report's graphs in PDF pixels (96 per inch); the statistics of the report
// are those of a graph this wide, as `kavsoft-cli stats --width` computes them.
constexpr int kReportGraphWidth = 680;

struct TReportSections {
    bool Graph = true;       // the graph of the view
    bool Comments = true;    // a section per comment in the view
    bool Statistics = true;  // statistics box and histogram of every shown channel
    bool MultiPoint = true;  // the charts of MultiPointFiles
    bool Track = true;       // the track of GpxFile with the comment pins
};

struct TReportOptions {
    TReportSections Sections;
    double Delay = -3;      // seconds from a comment to the start of its window (value table)
    double Duration = 2.9;  // seconds
    QString GpxFile;                // none when empty
    QStringList MultiPointFiles;    // in this order
    GraphOptions Graph;             // drawing options of the graphs (edges, white background)
    TDateTime CreationTime = 0;     // the footer's date; now when 0
    // Called after each page with the pages done and the total; returning false cancels.
    std::function<bool(int done, int total)> Progress;
};

// The window around a comment as the value table takes it: the samples nearest to
// t + Delay and t + Delay + Duration within the view; the value table's maximum over it.
struct TReportCommentWindow {
    int CommentIndex = 0;  // in rec.Comments
    int FirstSample = 0;
    int LastSample = 0;
};
std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, double delay, double duration);

// Writes the report of rec's view and shown channels to path atomically (an existing file is
// replaced only on success). The statistics are computed for the view and a graph
// kReportGraphWidth wide; the view itself is left as it was, the statistics are not (the caller
// repaints). Returns the message of a failure (nothing is written then), empty on success.
QString WriteSurveyReport(TRecording& rec, const TReportOptions& options, const QString& path);

}  // namespace kav

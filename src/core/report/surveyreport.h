#pragma once
// What the survey report says, gathered from the recording, its comments, the statistics, a GPX
// track and multi-point files: plain data in the order of the report, laid out elsewhere.

#include "core/base/kavtypes.h"
#include "core/model/kanal.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/multipoint/mpdataset.h"
#include "core/ops/valuetable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace kav {

class TPosDaten;

// The width in pixels of a graph whose statistics the report gives (the edge cells depend on it),
// as `kavsoft-cli stats --width` computes them.
constexpr int kReportGraphWidth = 680;

// Windows from a comment to the next one are cut at this length: a place is measured in minutes.
constexpr double kReportMaxWindowSeconds = 600;

struct TReportSections {
    bool Summary = true;     // the table of the comments and multi-point maxima
    bool Graph = true;       // the graph of the view
    bool Comments = true;    // a section per comment in the view
    bool Statistics = true;  // statistics box and histogram of every shown channel
    bool MultiPoint = true;  // the charts of MultiPointFiles
    bool Track = true;       // the track of GpxFile with the comment pins
};

// What the user chose to put in.
struct TReportInput {
    TReportSections Sections;
    QString Client, Address, Consultant, Remarks;  // the title page's fields; empty ones are left out
    QString LogoFile;  // an image above the title (read where the report is laid out); none when empty
    TValueKind Kind = TValueKind::Maximum;  // the summary's values, by the value table's rule
    double Delay = -3;      // seconds from a comment to the start of its value-table window
    double Duration = 2.9;  // seconds
    // Off: a comment's section covers the time to the next comment (at most
    // kReportMaxWindowSeconds); on: the value-table window Delay ... Delay + Duration.
    bool FixedWindow = false;
    QString GpxFile;              // none when empty
    QStringList MultiPointFiles;  // in this order
};

// The window of a comment: the samples FirstSample ... LastSample (inclusive, within the view).
struct TReportCommentWindow {
    int CommentIndex = 0;  // in rec.Comments
    int FirstSample = 0;
    int LastSample = 0;
};
// The value table's windows of the comments in the view, in time order.
std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, const TViewState& view, double delay, double duration);
// From each comment to the next one in time (its sample included; the last one: to the view's
// end), at most maxSeconds.
std::vector<TReportCommentWindow> ReportPlaceWindows(const TRecording& rec, const TViewState& view, double maxSeconds);

// The name of an evaluation band 0 ... 3 (EvaluationBand); empty for -1.
QString ReportLevelName(int band);

struct TReportFigures {
    double Minimum = 0, Maximum = 0, Mean = 0, Percentile95 = 0;
};
// Min, max, mean and the 95th percentile (nearest rank) of first ... last of a channel.
TReportFigures WindowFigures(const TKanal& ch, int first, int last);

struct TReportChannel {
    int Index = 0;  // in rec.Channels
    QString Name, UnitText;
    char UnitCode = '_';
    TColorRGB Color = 0;
};

struct TReportSummaryRow {
    int Number = 0;  // 1, 2, ... the comments' numbers throughout the report
    int CommentIndex = 0;  // in rec.Comments
    TDateTime Time = 0;
    QString Text;                // without the kind letter; lines joined by blanks
    std::vector<double> Values;  // per shown channel
    std::vector<int> Bands;      // per shown channel, -1 without levels
    int Band = -1;               // the highest of Bands
};

struct TReportSection {
    int Number = 0;
    int CommentIndex = 0;
    TDateTime Time = 0;
    QStringList TextLines;
    int FirstSample = 0, LastSample = 0;
    std::vector<TReportFigures> Figures;  // per shown channel
};

struct TReportMultiPointMaximum {
    QString Quantity, UnitText;
    double Value = 0;
    int Point = 0;  // 1-based
    int Band = -1;
};

struct TReportMultiPoint {
    QString FileName;  // without folder
    QString Caption;
    std::shared_ptr<TMPDataSetList> DataSets;
    std::vector<TReportMultiPointMaximum> Maxima;  // per quantity
};

struct TReportPin {
    int Number = 0;
    double Lat = 0, Lon = 0;
};

struct TReportTrack {
    QString FileName;
    std::shared_ptr<TPosDaten> Track;
    TDateTime Start = 0, End = 0;  // the recording
    double Shift = 0;              // days, the KML export's suggestion
    std::vector<TReportPin> Pins;
};

struct TReportModel {
    QString Title;  // the recording's title, else its file name
    QString FileName;
    QString Client, Address, Consultant, Remarks;
    QString LogoFile;
    TDateTime SurveyDate = 0, RecordingStart = 0, RecordingEnd = 0, ViewStart = 0, ViewEnd = 0;
    int SampleCount = 0;
    double SampleInterval = 0;  // seconds
    int ViewFrom = 0, ViewTo = 0;
    TReportSections Sections;
    TValueKind Kind = TValueKind::Maximum;
    bool FixedWindow = false;
    double Delay = 0, Duration = 0;

    std::vector<TReportChannel> AllChannels;  // every channel, with Shown below
    std::vector<bool> Shown;
    std::vector<TReportChannel> Channels;  // the shown ones, list order
    std::vector<char> LevelCodes;          // distinct unit codes with evaluation levels
    std::vector<TReportSummaryRow> Summary;
    std::vector<TReportSection> CommentSections;
    std::vector<TKanalstats> Statistics;  // per shown channel, over the view
    std::vector<TReportMultiPoint> MultiPoints;
    bool HasTrack = false;
    TReportTrack Track;
};

// Gathers the report of rec's view and shown channels. Reads the GPX and multi-point files and
// computes the statistics of the view for a graph kReportGraphWidth wide (apart from the
// channels' own). Returns the message of a failure (a file that cannot be read, statistics that
// cannot be computed, a view of fewer than two samples), empty on success.
QString BuildReportModel(const TRecording& rec, const TViewState& view, const TReportInput& input, TReportModel& model);

}  // namespace kav

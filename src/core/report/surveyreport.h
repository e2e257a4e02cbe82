#pragma once
// What the survey report says, gathered from the recording, its comments, the statistics, a GPX
// track and multi-point files: plain data in the order of the report, laid out elsewhere. The
// title page, the instrument and the multi-point files belong to the report; what comes from a
// recording forms a chapter of it.

#include "core/base/kavtypes.h"
#include "core/model/kanal.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/multipoint/mpdataset.h"
#include "core/ops/valuetable.h"
#include "core/report/longtermreport.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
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
    bool LongTerm = true;    // the figures over the nights' window, for a recording over more than a day
    bool HeatMap = true;     // the week picture of every shown channel, for a recording over more than a day
    bool Comparison = true;  // before / after with CompareRecording or CompareMultiPointFile
};

// The measuring device of the title page; empty fields are left out.
struct TReportInstrument {
    QString Device, Serial, Uncertainty;
    QDate Calibrated, CalibrationDue;  // null when not given
    bool IsEmpty() const {
        return Device.isEmpty() && Serial.isEmpty() && Uncertainty.isEmpty() && Calibrated.isNull() &&
               CalibrationDue.isNull();
    }
};

// A regulatory reference level for the general public at 50 Hz that the summary's values are
// compared with.
enum class TReportReference { None, Eu1999, Icnirp2010 };

// What the user chose to put in.
struct TReportInput {
    TReportSections Sections;
    QString Client, Address, Consultant, Remarks;  // the title page's fields; empty ones are left out
    QString LogoFile;  // an image above the title (read where the report is laid out); none when empty
    TReportInstrument Instrument;
    TReportReference Reference = TReportReference::None;
    TValueKind Kind = TValueKind::Maximum;  // the summary's values, by the value table's rule
    double Delay = -3;                      // seconds from a comment to the start of its value-table window
    double Duration = 2.9;                  // seconds
    // Off: a comment's section covers the time to the next comment (at most
    // kReportMaxWindowSeconds); on: the value-table window Delay ... Delay + Duration.
    bool FixedWindow = false;
    QString GpxFile;              // none when empty
    QStringList MultiPointFiles;  // in this order
    // The long-term figures' daily window.
    DailyWindow LongTermWindow;
    // A recording of the same place to compare with (not owned; none when null), its file name,
    // whether it was made before, and how the two are aligned.
    const TRecording* CompareRecording = nullptr;
    QString CompareFileName;
    bool CompareIsBefore = true;
    CompareOptions Compare;
    // A multi-point file compared with the first of MultiPointFiles; none when empty.
    QString CompareMultiPointFile;
    QStringList Letterhead;  // the company's lines (name, address, phone, web); none when empty
    // The consultant's own paragraphs after the summary the program writes; left out when empty.
    QString SummaryText, Recommendations;
};

// What a survey adds to a measuring place (a comment in the view).
struct TReportPlaceInput {
    QString Description;  // a line naming the place; the comment's text stands for it when empty
    QStringList Photos;   // files, in this order
};

// One recording of a report of several, seen in its view, with its track and its places.
struct TReportRecordingInput {
    const TRecording* Recording = nullptr;
    const TViewState* View = nullptr;
    QString GpxFile;                 // none when empty
    std::optional<double> GpxShift;  // seconds added to the track's times; none: the KML export's suggestion
    // By the comments in the view in time order; places beyond its end have nothing added.
    std::vector<TReportPlaceInput> Places;
};

// The window of a comment: the samples FirstSample ... LastSample (inclusive, within the view).
struct TReportCommentWindow {
    int CommentIndex = 0;  // in rec.Comments
    int FirstSample = 0;
    int LastSample = 0;
};
// The value table's windows of the comments in the view, in time order.
std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, const TViewState& view, double delay,
                                                       double duration);
// From each comment to the next one in time (its sample included; the last one: to the view's
// end), at most maxSeconds.
std::vector<TReportCommentWindow> ReportPlaceWindows(const TRecording& rec, const TViewState& view, double maxSeconds);

// The class of a value on the evaluation levels, as the graph's bands, the histograms and the
// workbook colour it: 0 below level 0, 1 below level 1, 2 below level 2, 3 from level 2 on;
// -1 for a quantity without levels.
int ReportLevelClass(char unitCode, double value);
// The name of a class 0 ... 3 in the current language ("slight anomaly"); empty for -1.
QString ReportLevelName(int levelClass);
// Whether a unit's levels are the guideline values for sleeping areas SBM-2015 (nT, mG, V/m,
// mV, µW/m²); the µT and V levels are the analyser's own.
bool LevelsFromSbm2015(char unitCode);
// The quantity a unit measures, for the legend of the levels ("Magnetic flux density").
QString ReportQuantityName(char unitCode);

// The reference level's name in the current language ("Council Recommendation 1999/519/EC
// (100 µT, 5 kV/m)"); empty for None.
QString ReferenceName(TReportReference reference);
// A value in its unit as a fraction of the reference level; NaN for a quantity the reference does
// not cover (only magnetic flux density and electric field strength are).
double ReferenceShare(TReportReference reference, char unitCode, double value);

// The warning of a recording made after the instrument's calibration fell due, naming the file
// and both dates; empty when the due date is not given or not passed.
QString CalibrationWarning(const TReportInstrument& instrument, TDateTime recordingEnd, const QString& fileName);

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
    int Number = 0;        // 1, 2, ... the comments' numbers throughout the report
    int CommentIndex = 0;  // in rec.Comments
    // The start of the row's value window, as the value table gives it; the comment's own time
    // beside it.
    TDateTime Time = 0, CommentTime = 0;
    QString Text;                // without the kind letter; lines joined by blanks
    QString Place;               // the place's description, else Text
    std::vector<double> Values;  // per shown channel
    std::vector<int> Classes;    // per shown channel, -1 without levels
    int Class = -1;              // the highest of Classes
};

struct TReportSection {
    int Number = 0;
    int CommentIndex = 0;
    TDateTime Time = 0;
    QStringList TextLines;
    int FirstSample = 0, LastSample = 0;
    bool LastPlace = false;               // no comment follows: the window runs to the view's end
    QString Description;                  // the place's, empty when none was given
    QStringList Photos;                   // the place's photo files
    std::vector<TReportFigures> Figures;  // per shown channel
};

struct TReportMultiPointMaximum {
    QString Quantity, UnitText;
    double Value = 0;
    int Point = 0;  // 1-based
    int Class = -1;
};

struct TReportMultiPoint {
    QString FileName;  // without folder
    QString Caption;
    std::shared_ptr<TMPDataSetList> DataSets;      // their names as the channels are named ("Total [nT]")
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

// What one recording adds to the report.
struct TReportChapter {
    QString Title;  // the recording's title, else its file name
    QString FileName;
    TDateTime RecordingStart = 0, RecordingEnd = 0, ViewStart = 0, ViewEnd = 0;
    // The recording runs over more than one calendar day: its times are written with their date.
    bool MultiDay = false;
    int SampleCount = 0;
    double SampleInterval = 0;  // seconds
    int ViewFrom = 0, ViewTo = 0;
    // The instrument's calibration had fallen due when the recording was made; empty otherwise.
    QString CalibrationWarning;

    std::vector<TReportChannel> AllChannels;  // every channel, with Shown below
    std::vector<bool> Shown;
    std::vector<TReportChannel> Channels;  // the shown ones, list order
    std::vector<char> LevelCodes;          // distinct unit codes of shown channels with evaluation levels
    std::vector<TReportSummaryRow> Summary;
    std::vector<TReportSection> CommentSections;
    std::vector<TKanalstats> Statistics;  // per shown channel, over the view
    bool HasTrack = false;
    TReportTrack Track;
    std::optional<TReportLongTerm> LongTerm;
    std::vector<TReportHeatMap> HeatMaps;
    std::optional<TReportComparison> Comparison;
};

struct TReportModel {
    QString Title;  // of the report: the first chapter's
    QString Client, Address, Consultant, Remarks;
    QString LogoFile;
    TReportInstrument Instrument;
    TReportReference Reference = TReportReference::None;
    TDateTime SurveyDate = 0;
    TReportSections Sections;
    TValueKind Kind = TValueKind::Maximum;
    bool FixedWindow = false;
    double Delay = 0, Duration = 0;
    std::vector<TReportChapter> Chapters;  // one per recording, in order
    std::vector<TReportMultiPoint> MultiPoints;
    std::optional<TReportMultiPointComparison> MultiPointComparison;
    QStringList Letterhead;
    // The program's sentence per place of every chapter, in the places' order (PlaceSummaryText).
    QStringList PlaceSummaries;
    QString SummaryText, Recommendations;  // the consultant's
};

// The program's own sentence on a place, in the current language: its name, the quantity of the
// highest class its summary row reached with the value, that class and the levels' source, and the
// value's share of the reference level when one is chosen and covers the quantity ("Bedroom, bed:
// Magnetic flux density 110 nT — strong anomaly according to SBM-2015"). Empty when no channel is
// shown.
QString PlaceSummaryText(const TReportChapter& chapter, const TReportSummaryRow& row, TReportReference reference);
// A share of a reference level as a percentage: "0.12 %", "< 0.01 %", "12.5 %".
QString ReferenceShareText(double share);

// Gathers the report of rec's view and shown channels. Reads the GPX and multi-point files and
// computes the statistics of the view for a graph kReportGraphWidth wide (apart from the
// channels' own). Returns the message of a failure (a file that cannot be read, statistics that
// cannot be computed, a view of fewer than two samples), empty on success.
QString BuildReportModel(const TRecording& rec, const TViewState& view, const TReportInput& input, TReportModel& model);
// The report of several recordings, a chapter each in this order; the places are numbered on
// through the chapters.
QString BuildReportModel(const std::vector<TReportRecordingInput>& recordings, const TReportInput& input,
                         TReportModel& model);
// The long-term parts of a chapter (built by BuildReportChapter): the nights' figures and week
// pictures of a recording over more than a day, the comparison with in.CompareRecording.
QString AddLongTermToChapter(const TRecording& rec, const TReportInput& in, TReportChapter& chapter);
// The comparison of in.CompareMultiPointFile with the first multi-point file (by BuildReportModel).
QString AddMultiPointComparison(const TReportInput& in, TReportModel& model);
// One recording's chapter (its summary, sections, statistics and track).
QString BuildReportChapter(const TRecording& rec, const TViewState& view, const TReportInput& input, TReportChapter& chapter);
// The same with the recording's track and places, its places numbered from firstNumber on.
QString BuildReportChapter(const TReportRecordingInput& recording, const TReportInput& input, int firstNumber,
                           TReportChapter& chapter);

}  // namespace kav

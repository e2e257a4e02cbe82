#pragma once
// A survey as one case: the client and the consultant, the instrument and the letterhead, the
// recordings (each with its GPX track, the track's time shift and its view), the measuring places
// with their descriptions and photos, the multi-point files, the consultant's own texts and the
// outputs last written. Kept in a survey file (JSON, "Version" key, paths relative to the file's
// folder); keys this version does not know are kept when the file is written again.

#include "core/base/kavtypes.h"
#include "core/ops/comparison.h"
#include "core/view/dailywindow.h"
#include "core/report/surveyreport.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kav {

// The version this program writes; files of later versions are read for what they share.
constexpr int kSurveyVersion = 1;
// A survey file is a page of settings, not a data file.
constexpr qint64 kSurveyMaxBytes = qint64(16) << 20;

struct TSurveyPhoto {
    QString File;         // absolute
    bool ByHand = false;  // put here (or taken off every place) by hand: placing by time leaves it
    QJsonObject Extra;    // keys of the file this version does not know
};

// A measuring place: a comment of its recording, found again by the comment's time.
struct TSurveyPlace {
    TDateTime Time = 0;   // the comment's sample time; 0 when the file gives none (then Number counts)
    int Number = 0;       // 1-based in the time order of all the recording's comments
    QString Comment;      // the comment's text when it was saved, for the reader of the file
    QString Description;  // a line of the consultant's
    std::vector<TSurveyPhoto> Photos;
    QJsonObject Extra;
};

struct TSurveyRecording {
    QString LogFile;  // absolute
    QString GpxFile;  // absolute, empty without a track
    // Seconds added to the track's times; none: the KML export's suggestion.
    std::optional<double> GpxShift;
    // The view: none leaves what the loader leaves (the range of a saved file, channel 0 shown).
    std::optional<int> ViewFrom, ViewTo;
    std::optional<std::vector<int>> Shown;
    int Selected = 0;
    int ManualTop = -1;
    std::vector<TSurveyPlace> Places;
    QJsonObject Extra;
};

struct TSurveyLetterhead {
    QString Name, Address, Phone, Web;
    // The lines that are given, in this order.
    QStringList Lines() const;
    bool IsEmpty() const { return Lines().isEmpty(); }
};

struct TSurvey {
    int Version = kSurveyVersion;  // as read; written as kSurveyVersion
    QString Client, Address, Consultant, Remarks;
    QString SummaryText, Recommendations;  // the consultant's paragraphs after the program's summary
    QString LogoFile;                      // absolute, empty without one
    TSurveyLetterhead Letterhead;
    TReportInstrument Instrument;
    QString Language;  // "de", "en", "fr", "es"; empty: the program's
    TReportReference Reference = TReportReference::None;
    TReportSections Sections;
    TValueKind Kind = TValueKind::Maximum;
    bool FixedWindow = false;
    double Delay = -3, Duration = 2.9;
    bool Edges = false, White = false;  // the graphs' drawing
    DailyWindow LongTermWindow;         // the nights' window of the long-term figures
    // A recording (or multi-point file) of the same place to compare with; none when empty.
    QString CompareFile;
    bool CompareAfter = false;  // it was made after the survey's recordings
    CompareAlign CompareAlignment = CompareAlign::Start;
    std::vector<TSurveyRecording> Recordings;  // the report's chapters, in this order
    QStringList MultiPointFiles;               // absolute, in this order
    QString PhotoFolder;                       // absolute, empty without one
    double PhotoShift = 0;                     // seconds added to the cameras' times
    std::vector<TSurveyPhoto> Unplaced;        // photos on no place
    QStringList Outputs;                       // the reports last written, absolute
    QJsonObject Extra;
};

// The survey in a file's JSON, paths relative to `folder` where they lie below or beside it
// (absolute otherwise); throws KavError for a path the JSON cannot name (bytes that are not UTF-8).
QByteArray SurveyJson(const TSurvey& survey, const QString& folder);
// Reads the JSON of a survey file whose relative paths start at `folder`. Generous where the
// meaning is plain (a number written as text, a text as lines, a missing key left at its
// default); anything else throws KavError naming the key and what it should be. `name` names the
// file in the messages.
TSurvey ParseSurvey(const QByteArray& json, const QString& folder, const QString& name);

// The file at path, read bounded; throws KavError with the reason.
TSurvey ReadSurveyFile(const QString& path);
// Written atomically: a failure leaves an existing file as it was.
void WriteSurveyFile(const TSurvey& survey, const QString& path);

// The language code's index (LangGerman ...), -1 for an empty or unknown code.
int SurveyLanguage(const QString& code);

}  // namespace kav

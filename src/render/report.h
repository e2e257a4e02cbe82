#pragma once
// The survey report laid out as a document (headings, tables, the graphs as pictures) in the
// current language and written as PDF (A4, a header and "page n of N" on every page, the graphs as
// vectors), as OpenDocument text that a word processor edits or as one HTML file, by the output's
// extension.

#include "render/graphpainter.h"
#include "render/reportdoc.h"
#include "core/base/kavtypes.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/report/surveyreport.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace kav {

struct TReportOptions : TReportInput {
    GraphOptions Graph;          // drawing options of the graphs (edges, white background)
    TDateTime CreationTime = 0;  // the footer's date; now when 0
    // Called as the work goes on with the steps done and their total; returning false cancels.
    std::function<bool(int done, int total)> Progress;
};

// The logo above the title: Qt's image plugins read it (PNG, JPEG, SVG where that plugin is
// installed), fitted into kReportLogoBox page units (96 per inch, about 64 x 25 mm); a bitmap is
// never enlarged beyond its pixels, a drawing fills the box.
constexpr QSize kReportLogoBox(240, 96);
// A logo file is at most kReportLogoMaxBytes; a drawing (SVG, or .svgz once unpacked) at most
// kReportLogoMaxSvgBytes and draws no file it names; a bitmap at most Qt's image limit (128 MB).
constexpr qint64 kReportLogoMaxBytes = qint64(32) << 20;
constexpr qint64 kReportLogoMaxSvgBytes = qint64(16) << 20;
struct TReportLogo {
    QImage Image;  // at most three times Size in pixels (the pictures' print resolution)
    QSize Size;    // on the page
};
// Reads the logo of file; returns why it cannot be used ("…: the logo cannot be read (…)"), empty
// on success.
QString ReadReportLogo(const QString& file, TReportLogo& logo);

enum class TReportFormat { Pdf, Odt, Html, Unknown };
// By the extension: .pdf, .odt, .html or .htm (any case).
TReportFormat ReportFormatOf(const QString& path);

// The document of a model: headings, text, tables and pictures (the logo, graphs drawn from rec,
// which must be the recording the model was built from), in the current language. Returns false
// after a failure with its message in *error.
bool LayOutReport(const TRecording& rec, const TViewState& view, const TReportModel& model, const TReportOptions& options,
                  TReportDocument& doc, QString* error);
// The same for a model of several recordings: recordings[i] is the one of chapter i.
bool LayOutReport(const std::vector<TReportRecordingInput>& recordings, const TReportModel& model,
                  const TReportOptions& options, TReportDocument& doc, QString* error);

// Laying out pages costs time that grows faster than the length of an unbroken text (a word of a
// million letters took minutes), so the PDF shows a table cell, a heading or the title to
// kReportPdfCellChars characters and a paragraph to kReportPdfTextChars, with a note where it was
// shortened; the ODT and HTML reports hold every character.
constexpr qsizetype kReportPdfCellChars = 1000;
constexpr qsizetype kReportPdfTextChars = 10000;
TReportDocument ShortenedForPages(TReportDocument doc);

// Gathers the report of rec's view and shown channels and writes it to path atomically (an
// existing file is replaced only on success) in the format of its extension. The recording is
// only read: each graph's statistics are computed apart. Returns the message of a failure
// (nothing is written then: the logo, the GPX and multi-point files are read first), empty on
// success.
QString WriteSurveyReport(const TRecording& rec, const TViewState& view, const TReportOptions& options, const QString& path);
// The report of several recordings, a chapter each in their order, with their tracks, places and
// photos (options.GpxFile is left to the recordings' own).
QString WriteSurveyReport(const std::vector<TReportRecordingInput>& recordings, const TReportOptions& options,
                          const QString& path);

}  // namespace kav

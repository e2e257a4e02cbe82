#pragma once
// The values of a recording as a spreadsheet workbook (.xlsx): real date-times, numbers rounded
// to the digits a log holds, a frozen header row "name [unit]", the comments in their column,
// every value cell filled in the colour of its evaluation level, and a chart sheet with a line
// per channel in its colour, titled, its axes titled with the time and the units.

#include "core/ops/csvexport.h"

#include <QStringList>

namespace kav {

// A worksheet holds at most this many rows; the header takes one.
constexpr qint64 kXlsxMaxSamples = 1048575;

// Writes the workbook to path atomically (as ExportCsvFile; the separator, decimal and time
// options do not apply), in the current language. A range of more samples than a sheet holds is
// written by the shortest period whose rows fit (see XlsxPeriodFor); that, and a comment cut to
// the 32767 characters a cell holds, is said in `notes`. Returns false when cancelled; throws
// KavError with the reason when the file cannot be written or not even hours fit a sheet.
bool ExportXlsxFile(const QString& path, const TRecording& rec, const CsvExportOptions& opt,
                    const CsvProgress& progress = {}, QStringList* notes = nullptr);

// The period the workbook of these options is written by: theirs, or for more samples than a
// sheet holds the shortest whose rows fit (None: one row per sample).
ExportPeriod XlsxPeriodFor(const TRecording& rec, const CsvExportOptions& opt);

// Whether a file name asks for a workbook (".xlsx", any letter case).
bool IsXlsxName(const QString& path);

}  // namespace kav

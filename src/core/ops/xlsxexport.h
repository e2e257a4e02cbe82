#pragma once
// The values of a recording as a spreadsheet workbook (.xlsx): real date-times, numbers rounded
// to the digits a log holds, a frozen header row "name [unit]", the comments in their column,
// every value cell filled in the colour of its evaluation level, and a chart sheet with a line
// per channel.

#include "core/ops/csvexport.h"

namespace kav {

// A worksheet holds at most this many rows; the header takes one.
constexpr qint64 kXlsxMaxSamples = 1048575;

// Writes the workbook to path atomically (as ExportCsvFile; the separator, decimal and time
// options do not apply). Returns false when cancelled; throws KavError with the reason when the
// file cannot be written or the range has more than kXlsxMaxSamples samples.
bool ExportXlsxFile(const QString& path, const TRecording& rec, const CsvExportOptions& opt,
                    const CsvProgress& progress = {});

// Whether a file name asks for a workbook (".xlsx", any letter case).
bool IsXlsxName(const QString& path);

}  // namespace kav

#pragma once
// The values of a recording as delimited text for spreadsheets: a header line with "Time" and
// each channel's name and unit, one line per sample, the comments at that sample in a last
// column. Written as a stream, so that a recording of millions of samples never sits in memory
// as text.

#include "core/model/recording.h"
#include "core/ops/exportrows.h"

#include <QChar>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QIODevice;

namespace kav {

enum class CsvTimeForm {
    Iso,    // "YYYY-MM-DDTHH:MM:SS.zzz": read by spreadsheets whatever their language
    Local,  // the locale's short date, a blank and "HH:MM:SS" with the decimal separator and ms
};

struct CsvExportOptions {
    std::vector<int> Channels;  // channel indices, in column order
    int From = 0;               // first and last sample written (inclusive)
    int To = -1;
    QChar Separator = u';';
    QChar Decimal = u',';
    bool Bom = false;  // a UTF-8 byte-order mark first, for spreadsheets that guess the encoding
    CsvTimeForm Time = CsvTimeForm::Iso;
    // A row per period instead of one per sample: its start, and each channel's minimum, mean
    // and maximum ("NAME [UNIT] min", "… mean", "… max"), the period's comments joined by " | ".
    ExportPeriod Aggregate = ExportPeriod::None;
};

// The options for every channel and every sample of rec.
CsvExportOptions CsvAllOf(const TRecording& rec);

// The number of samples From..To the options export (0 when To lies before From); throws
// KavError when they name a channel or samples the recording lacks.
qint64 CheckedExportRows(const TRecording& rec, const CsvExportOptions& opt);
// A channel's column title: its name and, when it has one, its unit in brackets.
QString ExportColumnTitle(const TKanal& ch);

// The live comments of each sample that has any, by sample, without their kind letter; several
// at one sample joined by line breaks (list order).
std::vector<std::pair<int, QString>> CommentsBySample(const TRecording& rec);

// A value's text in the export: v rounded as a log holds it (RoundAsLogged), in the shortest text
// that reads back as that number (std::to_chars' general form; a value that rounds to zero is
// "0"), its decimal point replaced by `decimal`. out needs 32 bytes; returns the length.
int CsvValueText(float v, char decimal, char* out);

// Called with the fraction done (0..1) now and then; returning false cancels the export.
using CsvProgress = std::function<bool(double fraction)>;

// Writes the text to dev: values as CsvValueText writes them (the numbers of the workbook), NaN and
// infinities as empty cells; items quoted as JoinDelimited quotes them, channel names and comments
// as SpreadsheetText so that a log's text never runs as a formula. Returns false when the progress callback cancelled; throws KavError
// when the device refuses data or the options name a channel or sample the recording lacks.
bool WriteCsv(QIODevice& dev, const TRecording& rec, const CsvExportOptions& opt, const CsvProgress& progress = {});

// WriteCsv into path atomically: the file appears only complete, an existing one is replaced
// only on success. Returns false when cancelled (nothing is written); throws KavError with the
// reason when the file cannot be written.
bool ExportCsvFile(const QString& path, const TRecording& rec, const CsvExportOptions& opt, const CsvProgress& progress = {});

}  // namespace kav

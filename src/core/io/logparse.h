#pragma once
// The pieces of the log reader that work on one line: number and timestamp parsing, and the
// parsing of a data line. A data line has two parsers: the fast one for lines whose fields
// hold no quotes, and the general one built on SplitDelimited for every line. Both must give
// the same result; the fast one hands a line it cannot take to the general one.

#include "core/base/kavtypes.h"

#include <QString>

class QFile;

#include <string>
#include <string_view>
#include <vector>

namespace kav {
class TCommentList;  // model/commentlist.h
}

namespace kav::logparse {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer: an optional sign and at least one digit, nothing else. False when
// unreadable or beyond the 32-bit range.
bool ParseInt(std::string_view s, int& out);

// '"s" is an invalid integer'
QString InvalidIntegerText(std::string_view s);

// A value field: commas become full stops, everything but digits, '-' and '.' is dropped, the
// rest is read as a decimal number; 0 when that is not a valid number or does not fit a float.
float ParseValue(std::string_view field);

// Text of the file: UTF-8, or Latin-1 when the bytes are not valid UTF-8.
QString DecodeText(std::string_view bytes);

// Fields of a line, one by one, as SplitDelimited splits them, for lines without quotes: a
// field that begins with a double quote is reported as quoted and not taken apart.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view line);
    // False when the line has no further field. `quoted` is set for a field that begins with
    // a double quote; `field` then holds nothing useful.
    bool Next(std::string_view& field, bool& quoted);

private:
    const char* m_p;
    const char* m_e;
    bool m_notFirst = false;
};

// What a line of the file is.
enum class LineKind {
    Skip,       // no comma, not a directive: ignored
    Directive,  // '#' and at least one more character; the caller looks at the letter
    Data,       // a sample: time, values, mark, trailing text
    Stop,       // reading ends quietly before this line
    Error,      // reading ends with an error (unreadable or invalid date or time)
};

struct LineResult {
    LineKind kind = LineKind::Skip;
    double time = 0;        // Data
    bool mark = false;      // Data: the trailing text begins with "E"
    bool trailing = false;  // Data: the trailing text is a comment or an audio reference
    std::string_view text;  // Data: the trailing text (as TrailingText); valid until the next line
};

// Parses lines of a log with n channels. Keeps the last date it converted: the lines of one
// day share it. Three parsers, each giving what the next one gives: one for the shape the
// device writes (date, blank, time, values each ended by a semicolon, no trailing text), one
// for lines without quotes, and the general one.
class LineParser {
public:
    explicit LineParser(int channels) : m_n(channels) {}

    // The line without its line end. Data: values[0..n-1] receive the values.
    LineResult Parse(std::string_view line, float* values);
    // The same with the general parser only (for comparison in tests).
    LineResult ParseGeneral(std::string_view line, float* values);

    // The message of the last line that gave LineKind::Error.
    const QString& Error() const { return m_error; }

    // Timestamp of the date and time fields; false with the error text when unreadable.
    bool ParseTimestamp(std::string_view date, std::string_view time, double& out, QString& error);

private:
    LineResult Classify(std::string_view line) const;
    bool ParseHot(std::string_view line, float* values, LineResult& r);
    bool ParseFast(std::string_view line, float* values, LineResult& r);
    void FinishGeneral(std::string_view line, float* values, LineResult& r);
    void SetTrailing(std::string_view text, LineResult& r);

    int m_n;
    std::vector<std::string> m_fields;
    std::string m_trailing;
    QString m_error;
    char m_dateKey[16] = {};
    std::size_t m_dateKeyLen = 0;
    double m_day = 0;
    bool m_haveDay = false;
};

// The trailing text of a data line with n channels (fields n+2 on, each followed by a blank,
// blanks at both ends removed), as bytes. Empty when the line has no trailing fields.
std::string TrailingText(std::string_view line, int channels);
// The trailing fields themselves (fields n+2 on).
std::vector<std::string> TrailingFields(std::string_view line, int channels);
// Joins fields from..to-1 as the trailing text is joined: each followed by a blank, then
// blanks at both ends removed.
std::string JoinTrailing(const std::vector<std::string>& fields, std::size_t from, std::size_t to = std::size_t(-1));

// For a data line with the trailing text `text` (LineResult::text): when it is a comment (its
// first character none of "E", "A", "#"), appends it (as FileText gives it) to comments and
// returns true; an empty text or one beginning with "#" is nothing and returns true as well.
// False when the join must look at the line (a mark or an audio reference).
bool CollectComment(std::string_view text, int sample, TCommentList& comments);
// Appends bytes of the file as a comment: the text FileText gives, held as UTF-8.
void AppendFileText(TCommentList& comments, std::string_view bytes, int sample);

// How the reader cuts a file into ranges read in parallel: at most maxRanges (0: no limit),
// each at least minBytes long (0: 4 MB). For tests; the defaults suit real files.
void SetRangeSplitting(int maxRanges, long long minBytes);
int MaxRanges();
long long MinRangeBytes();

// Messages and text of a log file, shared by the parts of the reader.

// Characters of a line quoted in an error message.
constexpr int kContextChars = 1000;

// Read buffers need no zeroing: every byte is read into before it is looked at.
using CharVec = std::vector<char, DefaultInitAllocator<char>>;

// The start of a line for a message (at most kContextChars characters, then an ellipsis).
QString ContextLine(std::string_view line);
// message, with the sample number and the line as its context.
KavError LineError(const QString& message, qint64 sample, std::string_view line);
// Text of the file with its line separators (U+2028, written for line breaks) as line feeds.
QString FileText(std::string_view bytes);
// 'Cannot read "FILE": reason'.
[[noreturn]] void ThrowReadError(const QFile& f);

}  // namespace kav::logparse

#pragma once
// Splitting of delimited text with quotes, as the log files and the edge-criterion texts use it:
// fields end at the delimiter or at any run of characters 0..32 outside quotes; a field that begins
// with a double quote runs to the next lone double quote (a doubled quote stands for one).

#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace kav {

// Byte-level form for the loader: appends the fields of `line` to `out` (cleared first).
// Quoted fields have their doubled quotes collapsed.
void SplitDelimited(std::string_view line, char delimiter, std::vector<std::string>& out);

QStringList SplitDelimited(const QString& text, QChar delimiter);

// The inverse for one list: items that contain a character 0..32, the quote or the delimiter are
// quoted, inner quotes doubled; items joined by the delimiter.
QString JoinDelimited(const QStringList& items, QChar delimiter);

// One item as JoinDelimited writes it, and whether it gets quotes. Every writer of delimited text
// quotes through these so that the readers' splitting gives its items back.
QString QuoteDelimited(const QString& item, QChar delimiter);
bool NeedsDelimitedQuotes(QStringView item, QChar delimiter);
// The same test for UTF-8 text, for writers that build their lines as bytes.
bool NeedsDelimitedQuotes(std::string_view utf8, QChar delimiter);

// A text cell for a spreadsheet: one that begins with "=", "+", "-", "@", a tab or a carriage
// return would be run as a formula, so it gets a leading apostrophe and stays text. Only for
// text: numbers are written as they are (a negative value is no formula).
QString SpreadsheetText(const QString& text);

}  // namespace kav

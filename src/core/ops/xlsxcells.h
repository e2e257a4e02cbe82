#pragma once
// The workbook's XML text: a column's letters, text escaped for attributes and element data, and
// a string cell that holds any text a log or a user gave.

#include <QString>

#include <string>
#include <string_view>

namespace kav {

// "A", "B", …, "Z", "AA": the letters of column `col` (from 0).
std::string XlsxColumnName(int col);

// Text for XML attributes and element data (&, <, > and " escaped); what XML cannot hold (control
// characters, U+FFFE, U+FFFF: a channel's name from a log) is left out.
void AppendXlsxEscaped(std::string& s, std::string_view text);
std::string XlsxEscaped(const QString& text);

// <c r="B7" s="3" t="inlineStr"><is><t>…</t></is></c> (no s for style 0, the default format): &, <
// and > escaped, control characters but tab and line feed as _xHHHH_, U+FFFE and U+FFFF (which
// XML cannot hold either) as _xFFFE_ and _xFFFF_, the whitespace kept when the text begins or
// ends in some.
std::string XlsxStringCell(const std::string& ref, int style, std::string_view text);

}  // namespace kav

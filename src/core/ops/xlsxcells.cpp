#include "core/ops/xlsxcells.h"

#include <algorithm>

namespace kav {
namespace {

// U+FFFE or U+FFFF in UTF-8 at p (at least three bytes there): no character XML may hold.
bool IsNonCharacter(const unsigned char* p) { return p[0] == 0xEF && p[1] == 0xBF && (p[2] & 0xFE) == 0xBE; }

// A string cell's text: &, < and > escaped, control characters but tab and line feed as _xHHHH_,
// U+FFFE and U+FFFF (which XML cannot hold either) as _xFFFE_ and _xFFFF_.
char* PutCellText(char* p, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0xEF && i + 2 < text.size() && IsNonCharacter(reinterpret_cast<const unsigned char*>(text.data() + i))) {
            p = std::copy_n(static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_", 7, p);
            i += 2;
        } else if (c == '&') p = std::copy_n("&amp;", 5, p);
        else if (c == '<') p = std::copy_n("&lt;", 4, p);
        else if (c == '>') p = std::copy_n("&gt;", 4, p);
        else if (c < 0x20 && c != '\t' && c != '\n') {
            p = std::copy_n("_x00", 4, p);
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
            *p++ = '_';
        } else {
            *p++ = ch;
        }
    }
    return p;
}

}  // namespace

std::string XlsxColumnName(int col) {
    std::string name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), char('A' + (c - 1) % 26));
    return name;
}

void AppendXlsxEscaped(std::string& s, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        if (u == 0xEF && i + 2 < text.size() && IsNonCharacter(reinterpret_cast<const unsigned char*>(text.data() + i))) {
            i += 2;
            continue;
        }
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        default: s += c;
        }
    }
}
std::string XlsxEscaped(const QString& text) {
    std::string s;
    AppendXlsxEscaped(s, text.toStdString());
    return s;
}

std::string XlsxStringCell(const std::string& ref, int style, std::string_view text) {
    std::string s = "<c r=\"" + ref + (style ? "\" s=\"" + std::to_string(style) : std::string()) +
                    "\" t=\"inlineStr\"><is><t";
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    if (!text.empty() && (blank(text.front()) || blank(text.back()))) s += " xml:space=\"preserve\"";
    s += '>';
    const std::size_t at = s.size();
    s.resize(at + text.size() * 7);  // a control character becomes the 7 bytes of _x00HH_
    s.resize(std::size_t(PutCellText(s.data() + at, text) - s.data()));
    s += "</t></is></c>";
    return s;
}

}  // namespace kav

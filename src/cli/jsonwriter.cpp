#include "cli/jsonwriter.h"

#include "core/base/recenttexts.h"
#include "core/io/blockwriter.h"
#include "core/text/numtext.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kav::cli {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

// u must be 0 to 15: 9 gives '9' and 10 gives 'a'.
char HexDigit(unsigned u) { return char(u < 10 ? '0' + u : 'a' + u - 10); }

// The escapes QJsonDocument uses below U+0080: the short forms where JSON has them, else \u00xx.
void EscapeAscii(std::string& out, char16_t u) {
    if (u >= 0x20 && u != u'"' && u != u'\\') {
        out += char(u);
        return;
    }
    out += '\\';
    switch (u) {
    case u'"': out += '"'; break;
    case u'\\': out += '\\'; break;
    case 0x8: out += 'b'; break;
    case 0xc: out += 'f'; break;
    case 0xa: out += 'n'; break;
    case 0xd: out += 'r'; break;
    case 0x9: out += 't'; break;
    default:
        out += "u00";
        out += HexDigit(u >> 4);
        out += HexDigit(u & 0xf);
    }
}

// The shortest digits of a scientific to_chars text (sign already taken off), without the point,
// and the exponent read off its digits.
struct Digits {
    char digits[24];
    int n = 0;
    int exponent = 0;
};

Digits SplitScientific(const char* p, const char* end) {
    Digits d;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.n++] = *p;
    // "e+XX" or "e-XXX": at most three digits.
    const bool negative = p + 1 < end && p[1] == '-';
    int e = 0;
    for (p += 2; p < end; ++p) e = e * 10 + (*p - '0');
    d.exponent = negative ? -e : e;
    return d;
}

// Qt's 'g' placement of the digits: the decimal form unless the exponent form (e, sign, two
// digits at least) is shorter.
char* PlaceDigits(const Digits& d, char* out) {
    const char* digits = d.digits;
    const int n = d.n;
    const int exponent = d.exponent;
    const int decpt = exponent + 1;
    if (n == 1 && digits[0] == '0') {
        *out++ = '0';
        return out;
    }
    // Qt's choice of the shorter form, ties to the decimal one: the exponent form adds "e", a
    // sign and two digits; the decimal form pads zeros up to or after the point, and only one
    // of the two writes a point when there is one digit or the digits end before the point.
    int bias = 4;
    if (n > 1 && n <= decpt) ++bias;
    else if (n == 1 && decpt <= 0) --bias;
    const bool decimal = decpt <= 0 ? 1 - decpt <= bias : decpt <= n || decpt <= n + bias;
    if (decimal) {
        if (decpt <= 0) {
            *out++ = '0';
            *out++ = '.';
            for (int k = 0; k < -decpt; ++k) *out++ = '0';
            std::memcpy(out, digits, std::size_t(n));
            return out + n;
        }
        if (decpt >= n) {
            std::memcpy(out, digits, std::size_t(n));
            out += n;
            for (int k = n; k < decpt; ++k) *out++ = '0';
            return out;
        }
        std::memcpy(out, digits, std::size_t(decpt));
        out += decpt;
        *out++ = '.';
        std::memcpy(out, digits + decpt, std::size_t(n - decpt));
        return out + (n - decpt);
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, std::size_t(n - 1));
        out += n - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int e = exponent < 0 ? -exponent : exponent;
    if (e < 10) *out++ = '0';
    return std::to_chars(out, out + 8, e).ptr;
}

}  // namespace

char* FormatShortestDouble(double v, char* out) {
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    if (*p == '-') *out++ = *p++;
    return PlaceDigits(SplitScientific(p, r.ptr), out);
}

namespace {

char* UncachedFloatValue(float v, char* out) {
    // The float's shortest digits are also the shortest of the double they read back as (a
    // double tells apart every text of up to 15 digits), so the double is never made.
    if (v == 0) {
        *out++ = '0';
        return out;
    }
    char sci[32];
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    const Digits d = SplitScientific(p, r.ptr);
    const int decpt = d.exponent + 1;
    if (decpt >= d.n && std::fabs(v) >= 16777216.0f) {
        // From 2^24 on every float is whole and its shortest text may be the fixed form with
        // every digit of the value ("556659712", not 5.566597e8): the printed double decides.
        const double x = FloatAsPrintedDouble(v);
        if (std::fabs(x) <= 9007199254740992.0) return std::to_chars(out, out + 24, (long long)x).ptr;
        return FormatShortestDouble(x, out);
    }
    if (negative) *out++ = '-';
    if (decpt >= d.n) {
        // A whole number: written as the integer it is.
        std::memcpy(out, d.digits, std::size_t(d.n));
        out += d.n;
        for (int k = d.n; k < decpt; ++k) *out++ = '0';
        return out;
    }
    return PlaceDigits(d, out);
}

}  // namespace

char* FormatFloatValue(float v, char* out) {
    thread_local TRecentTexts<float, 12, 19> recent;
    return recent.Write(v, out, UncachedFloatValue);
}

// The extra 4096 bytes leave room for the value that crosses the threshold, which otherwise would
// often make the buffer grow.
JsonStreamWriter::JsonStreamWriter(Sink sink) : m_sink(std::move(sink)) { m_buf.reserve(kFlushAt + 4096); }

JsonStreamWriter::JsonStreamWriter(Sink sink, std::size_t depth, bool afterOthers)
    : m_sink(std::move(sink)), m_stack(depth) {
    m_buf.reserve(kFlushAt + 4096);
    if (depth > 0) m_stack.back().empty = !afterOthers;
}

void JsonStreamWriter::ParallelArray(std::size_t count, const ArrayItems& items, std::size_t perBlock) {
    BeginArray();
    if (count > 0) {
        Flush();
        const std::size_t depth = m_stack.size();
        perBlock = std::max<std::size_t>(perBlock, 1);
        const std::size_t blocks = (count + perBlock - 1) / perBlock;
        WriteBlocks(
            blocks,
            [&](std::size_t b, TextBlock& text) {
                char* p = text.Start();
                JsonStreamWriter w(
                    [&](const char* data, std::size_t size) {
                        p = text.Room(p, size);
                        std::memcpy(p, data, size);
                        p += size;
                    },
                    depth, b > 0);
                const std::size_t first = b * perBlock;
                items(first, std::min(count, first + perBlock), w);
                w.Flush();
                text.Finish(p);
            },
            [this](const char* data, std::size_t size) { m_sink(data, size); });
        m_stack.back().empty = false;
    }
    EndArray();
}

void JsonStreamWriter::Flush() {
    if (m_buf.empty()) return;
    m_sink(m_buf.data(), m_buf.size());
    m_buf.clear();
}

void JsonStreamWriter::Indent(std::size_t depth) { m_buf.append(4 * depth, ' '); }

void JsonStreamWriter::BeforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // An empty stack means the value is the root, which has neither separator nor indent.
    if (m_stack.empty()) return;  // the document itself
    Level& level = m_stack.back();
    if (level.object) throw std::logic_error("JSON: a value in an object without its key");
    if (!level.empty) m_buf += ",\n";
    level.empty = false;
    Indent(m_stack.size());
}

void JsonStreamWriter::AfterValue() {
    // Flushing only between values means a piece never ends inside a string or a UTF-8 sequence,
    // which JsonOutput relies on when it decodes each piece by itself.
    if (m_buf.size() >= kFlushAt) Flush();
}

void JsonStreamWriter::Key(std::string_view key) {
    // The last condition catches two keys in a row, where the first never got its value.
    if (m_stack.empty() || !m_stack.back().object || m_afterKey) throw std::logic_error("JSON: a key outside an object");
    Level& level = m_stack.back();
    // The comparison is strict, so a repeated key is refused as well. Each level has its own
    // lastKey, so a nested object starts its order afresh.
    if (!level.empty && !(level.lastKey < key))
        throw std::logic_error("JSON: keys out of order: \"" + std::string(key) + "\" after \"" + level.lastKey + "\"");
    if (!level.empty) m_buf += ",\n";
    level.empty = false;
    level.lastKey.assign(key);
    Indent(m_stack.size());
    m_buf += '"';
    for (char c : key) EscapeAscii(m_buf, char16_t(uchar(c)));
    m_buf += "\": ";
    m_afterKey = true;
}

void JsonStreamWriter::Open(char bracket, bool object) {
    // BeforeValue must run before the push, so that the comma and indent come from the parent
    // container.
    BeforeValue();
    m_buf += bracket;
    m_buf += '\n';
    m_stack.push_back({object, true, {}});
}

void JsonStreamWriter::Close(char bracket, bool object) {
    if (m_stack.empty() || m_stack.back().object != object || m_afterKey) throw std::logic_error("JSON: unbalanced close");
    // Open has already written a line feed, so an empty container needs no second one.
    if (!m_stack.back().empty) m_buf += '\n';
    m_stack.pop_back();
    // The level is popped first, which puts the closing bracket at the indent of the line that
    // opened it.
    Indent(m_stack.size());
    m_buf += bracket;
    if (m_stack.empty()) {
        m_buf += '\n';
        Flush();
    } else {
        AfterValue();
    }
}

void JsonStreamWriter::BeginObject() { Open('{', true); }
void JsonStreamWriter::EndObject() { Close('}', true); }
void JsonStreamWriter::BeginArray() { Open('[', false); }
void JsonStreamWriter::EndArray() { Close(']', false); }

void JsonStreamWriter::String(QStringView text) {
    BeforeValue();
    m_buf += '"';
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    while (s < end) {
        const char16_t u = *s++;
        if (u < 0x80) {
            EscapeAscii(m_buf, u);
        } else if (u < 0x800) {
            // Two bytes hold 11 bits: U+00E9 becomes C3 A9.
            m_buf += char(0xc0 | (u >> 6));
            m_buf += char(0x80 | (u & 0x3f));
        } else if (u < 0xd800 || u > 0xdfff) {
            m_buf += char(0xe0 | (u >> 12));
            m_buf += char(0x80 | ((u >> 6) & 0x3f));
            m_buf += char(0x80 | (u & 0x3f));
        } else if (u < 0xdc00 && s < end && *s >= 0xdc00 && *s <= 0xdfff) {
            // A pair carries ten bits in each half above 0x10000: D83D DE00 gives 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*s++) - 0xdc00);
            m_buf += char(0xf0 | (c >> 18));
            m_buf += char(0x80 | ((c >> 12) & 0x3f));
            m_buf += char(0x80 | ((c >> 6) & 0x3f));
            m_buf += char(0x80 | (c & 0x3f));
        } else {
            // A surrogate without its partner has no UTF-8 form: the escape keeps it.
            m_buf += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) m_buf += HexDigit((u >> shift) & 0xf);
        }
    }
    m_buf += '"';
    AfterValue();
}

void JsonStreamWriter::Utf8(std::string_view text) {
    BeforeValue();
    m_buf += '"';
    // Valid UTF-8 is the output already: only the ASCII escapes are needed, between runs copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20; as uchar
        // they stay in the run and are copied unchanged.
        const uchar u = uchar(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        m_buf.append(text.data() + run, i - run);
        EscapeAscii(m_buf, u);
        run = i + 1;
    }
    // Copies what follows the last escape, or the whole text if nothing needed one.
    m_buf.append(text.data() + run, text.size() - run);
    m_buf += '"';
    AfterValue();
}

void JsonStreamWriter::Latin1(std::string_view text) {
    BeforeValue();
    m_buf += '"';
    // Runs of plain ASCII (a time's digits) are copied whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uchar u = uchar(text[i]);
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') continue;
        m_buf.append(text.data() + run, i - run);
        run = i + 1;
        if (u < 0x80) {
            EscapeAscii(m_buf, u);
        } else {
            m_buf += char(0xc0 | (u >> 6));
            m_buf += char(0x80 | (u & 0x3f));
        }
    }
    m_buf.append(text.data() + run, text.size() - run);
    m_buf += '"';
    AfterValue();
}

void JsonStreamWriter::Double(double v) {
    if (!std::isfinite(v)) return Null();
    // QJsonValue keeps a whole double within 2^53 as an integer: 100000 is "100000", not
    // "1e+05", and -0.0 is "0".
    if (std::fabs(v) <= 9007199254740992.0 && std::trunc(v) == v) return Integer((long long)(v));
    BeforeValue();
    char buf[40];
    m_buf.append(buf, FormatShortestDouble(v, buf));
    AfterValue();
}

void JsonStreamWriter::Float(float v) {
    if (!std::isfinite(v)) return Null();
    BeforeValue();
    char buf[40];
    m_buf.append(buf, FormatFloatValue(v, buf));
    AfterValue();
}

void JsonStreamWriter::Integer(long long v) {
    BeforeValue();
    char buf[24];
    m_buf.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    AfterValue();
}

void JsonStreamWriter::Bool(bool v) {
    BeforeValue();
    m_buf += v ? "true" : "false";
    AfterValue();
}

void JsonStreamWriter::Null() {
    BeforeValue();
    m_buf += "null";
    AfterValue();
}

}  // namespace kav::cli

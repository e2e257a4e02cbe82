#include "core/io/logparse.h"

#include "core/base/delimited.h"
#include "core/base/parallelblocks.h"
#include "core/model/commentlist.h"
#include "core/model/datetime.h"
#include "core/text/texts.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace kav::logparse {
namespace {

inline bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Copy(s, index, count) with a 0-based index: shorter or empty near the end.
inline std::string_view Copy(std::string_view s, std::size_t index, std::size_t count) {
    if (index >= s.size()) return {};
    return s.substr(index, count);
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^-k rounded to double. For m < 2^24 and k <= 8, float(m * 10^-k) equals float(m / 10^k):
// m / 10^k is never a float rounding midpoint (a dyadic m / 10^k has at most 24 significant
// bits), and it lies at least 2^-35 (relative) away from every midpoint, while the product is
// within 2^-52 of it. The multiplication saves the division in the hot loop.
constexpr double kInvPow10[] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};

// float(m / 10^frac) with the quotient rounded to double first; m <= 2^53, frac <= 22.
inline float DecimalToFloat(std::uint64_t m, int frac, bool neg) {
    double d;
    if (m < (1u << 24) && frac <= 8) d = double(m) * kInvPow10[frac];
    else d = double(m) / kPow10[frac];
    const float f = float(neg ? -d : d);
    return std::isinf(f) ? 0.0f : f;  // a number beyond the float range is not a usable value
}

float ToFloat(double d) {
    const float f = float(d);
    return std::isinf(f) ? 0.0f : f;  // a number beyond the float range is not a usable value
}

// The slow way for numbers with many digits: the cleaned text through from_chars.
float ParseValueSlow(std::string_view field) {
    std::string clean;
    clean.reserve(field.size());
    for (char c : field) {
        if (c == ',') c = '.';
        if (IsDigit(c) || c == '-' || c == '.') clean += c;
    }
    double d = 0;
    const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), d, std::chars_format::fixed);
    if (ec != std::errc() || ptr != clean.data() + clean.size()) return 0.0f;
    return ToFloat(d);
}

bool ReadNumber(std::string_view s, int& out, QString& error) {
    if (ParseInt(s, out)) return true;
    error = InvalidIntegerText(s);
    return false;
}

}  // namespace

bool ParseInt(std::string_view s, int& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!IsDigit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > std::numeric_limits<int>::max()) return false;
    out = int(v);
    return true;
}

QString InvalidIntegerText(std::string_view s) { return Tr(TextId::InvalidInteger).arg(DecodeText(s)); }

float ParseValue(std::string_view field) {
    // One pass over the field as if it were cleaned: '-' only in front, one decimal point,
    // at least one digit. Up to 19 significant digits are gathered in an integer; with at most
    // 2^53 and 22 decimals one division by an exact power of ten rounds correctly.
    std::uint64_t m = 0;
    int sig = 0, frac = 0, kept = 0;
    bool neg = false, point = false, digit = false, valid = true;
    for (const char c : field) {
        if (IsDigit(c)) {
            digit = true;
            ++kept;
            if (m == 0 && c == '0') {
                if (point) ++frac;
                continue;
            }
            if (sig == 19) return ParseValueSlow(field);
            m = m * 10 + std::uint64_t(c - '0');
            ++sig;
            if (point) ++frac;
        } else if (c == '.' || c == ',') {
            valid &= !point;
            point = true;
            ++kept;
        } else if (c == '-') {
            if (kept == 0) neg = true;
            else valid = false;
            ++kept;
        }
    }
    if (!valid || !digit) return 0.0f;
    if (m > (std::uint64_t(1) << 53) || frac > 22) return ParseValueSlow(field);
    return DecimalToFloat(m, frac, neg);
}

QString DecodeText(std::string_view bytes) {
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
    if (ascii) return QString::fromLatin1(view);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(view);
    if (!utf8.hasError()) return s;
    return QString::fromLatin1(view);
}

FieldCursor::FieldCursor(std::string_view line) : m_p(line.data()), m_e(line.data() + line.size()) {
    while (m_p < m_e && Blank(*m_p)) ++m_p;
}

bool FieldCursor::Next(std::string_view& field, bool& quoted) {
    if (m_p >= m_e) return false;
    if (m_notFirst && *m_p == ';') ++m_p;
    while (m_p < m_e && Blank(*m_p)) ++m_p;
    quoted = false;
    field = {};
    if (m_p < m_e) {
        if (*m_p == '"') {
            quoted = true;
            return true;
        }
        const char* s = m_p;
        while (m_p < m_e && !Blank(*m_p) && *m_p != ';') ++m_p;
        field = std::string_view(s, std::size_t(m_p - s));
    }
    // At the end of the line after a semicolon: the trailing empty field.
    while (m_p < m_e && Blank(*m_p)) ++m_p;
    m_notFirst = true;
    return true;
}

bool LineParser::ParseTimestamp(std::string_view date, std::string_view time, double& out, QString& error) {
    // The seven numbers are read in order (day, month, year, hours, minutes, seconds, tenths);
    // the first unreadable one is the error. Then the date and the time must be valid.
    const bool cached = m_haveDay && date.size() == m_dateKeyLen && std::memcmp(date.data(), m_dateKey, m_dateKeyLen) == 0;
    int day = 0, month = 0, year = 0;
    if (!cached && (!ReadNumber(Copy(date, 0, 2), day, error) || !ReadNumber(Copy(date, 3, 2), month, error) ||
                    !ReadNumber(Copy(date, 6, 4), year, error)))
        return false;
    int h, mi, s, tenths;
    const char* t = time.data();
    if (time.size() >= 10 && IsDigit(t[0]) && IsDigit(t[1]) && IsDigit(t[3]) && IsDigit(t[4]) && IsDigit(t[6]) &&
        IsDigit(t[7]) && IsDigit(t[9])) {
        h = (t[0] - '0') * 10 + (t[1] - '0');
        mi = (t[3] - '0') * 10 + (t[4] - '0');
        s = (t[6] - '0') * 10 + (t[7] - '0');
        tenths = t[9] - '0';
    } else if (!ReadNumber(Copy(time, 0, 2), h, error) || !ReadNumber(Copy(time, 3, 2), mi, error) ||
               !ReadNumber(Copy(time, 6, 2), s, error) || !ReadNumber(Copy(time, 9, 1), tenths, error)) {
        return false;
    }
    double dayNumber = m_day;
    if (!cached) {
        if (!TryEncodeDate(year, month, day, dayNumber)) {
            error = Tr(TextId::InvalidDate).arg(DecodeText(date));
            return false;
        }
        if (date.size() <= sizeof m_dateKey) {
            std::memcpy(m_dateKey, date.data(), date.size());
            m_dateKeyLen = date.size();
            m_day = dayNumber;
            m_haveDay = true;
        }
    }
    double fraction = 0;
    if (!TryEncodeTime(h, mi, s, tenths * 100, fraction)) {
        error = Tr(TextId::InvalidTime).arg(DecodeText(time));
        return false;
    }
    out = dayNumber >= 0 ? dayNumber + fraction : dayNumber - fraction;
    return true;
}

LineResult LineParser::Classify(std::string_view line) const {
    LineResult r;
    if (line.size() >= 2 && line[0] == '#') r.kind = LineKind::Directive;
    else if (std::memchr(line.data(), ',', line.size()) == nullptr) r.kind = LineKind::Skip;
    else if (!IsDigit(line[0])) r.kind = LineKind::Stop;
    else r.kind = LineKind::Data;
    return r;
}

LineResult LineParser::Parse(std::string_view line, float* values) {
    LineResult r;
    r.kind = LineKind::Data;
    // The device's shape with a comma in the time field is a data line without looking further.
    if (line.size() > 19 && line[19] == ',' && IsDigit(line[0]) && ParseHot(line, values, r)) return r;
    r = Classify(line);
    if (r.kind != LineKind::Data) return r;
    if (ParseHot(line, values, r)) return r;
    if (!ParseFast(line, values, r)) {
        r = LineResult{};
        r.kind = LineKind::Data;
        FinishGeneral(line, values, r);
    }
    return r;
}

LineResult LineParser::ParseGeneral(std::string_view line, float* values) {
    LineResult r = Classify(line);
    if (r.kind == LineKind::Data) FinishGeneral(line, values, r);
    return r;
}

namespace {

// A plain value field at p: an optional '-', digits with at most one decimal comma or point, at
// least one digit, ended by ';' within the line. On success p moves past the ';'.
// The caller makes sure that the line ends with ';' (e[-1]) and that p < e: every loop below
// stops at that ';' at the latest, so none needs to look at e.
inline bool PlainValue(const char*& p, const char* e, float& out) {
    const char* q = p;
    const bool neg = *q == '-';
    q += neg;
    // Integer digits, then the digits after a decimal comma or point: no state per character.
    const char* const first = q;
    std::uint64_t m = 0;
    unsigned d = 0;
    while ((d = unsigned(static_cast<unsigned char>(*q)) - '0') < 10) {
        m = m * 10 + d;
        ++q;
    }
    int digits = int(q - first), frac = 0;
    if (*q == ',' || *q == '.') {
        const char* const f = ++q;
        while ((d = unsigned(static_cast<unsigned char>(*q)) - '0') < 10) {
            m = m * 10 + d;
            ++q;
        }
        frac = int(q - f);
        digits += frac;
    }
    // At most 15 digits stay below 2^53: one division by a power of ten rounds correctly.
    if (digits == 0 || digits > 15 || q >= e || *q != ';') return false;
    out = DecimalToFloat(m, frac, neg);
    p = q + 1;
    return true;
}

}  // namespace

// "dd.mm.yyyy hh:nn:ss,t...;v;v;...;" with a date seen before, plain numbers (digits, one
// decimal comma or point, a leading minus) each ended by a semicolon, after the last nothing
// or words separated by single blanks.
// Anything else is left to ParseFast.
bool LineParser::ParseHot(std::string_view line, float* values, LineResult& r) {
    const char* p = line.data();
    const char* const e = p + line.size();
    if (line.size() < 22 || !m_haveDay || m_dateKeyLen != 10 || p[10] != ' ' || std::memcmp(p, m_dateKey, 10) != 0)
        return false;
    const char* t = p + 11;
    if (!IsDigit(t[0]) || !IsDigit(t[1]) || !IsDigit(t[3]) || !IsDigit(t[4]) || !IsDigit(t[6]) || !IsDigit(t[7]) ||
        !IsDigit(t[9]) || Blank(t[2]) || t[2] == ';' || Blank(t[5]) || t[5] == ';' || Blank(t[8]) || t[8] == ';')
        return false;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int mi = (t[3] - '0') * 10 + (t[4] - '0');
    const int s = (t[6] - '0') * 10 + (t[7] - '0');
    if (h > 23 || mi > 59 || s > 59) return false;
    const int ms = ((h * 60 + mi) * 60 + s) * 1000 + (t[9] - '0') * 100;
    // The rest of the time field (further digits are ignored), up to its semicolon.
    p = t + 10;
    while (p<e&& static_cast<unsigned char>(*p)> 32 && *p != ';') ++p;
    if (p >= e || *p != ';') return false;
    ++p;
    // The values end at the line's last ';'; a plain trailing text (a mark or a comment) may
    // follow it.
    const char* ve = e;
    if (e[-1] != ';') {
        const void* last = memrchr(p, ';', std::size_t(e - p));
        if (!last) return false;
        ve = static_cast<const char*>(last) + 1;
    }
    for (int i = 0; i < m_n; ++i)
        if (p >= ve || !PlainValue(p, ve, values[i])) return false;
    if (p != ve) return false;
    if (ve != e) {
        // Words separated by single blanks, no quote: the fields' join is the text itself.
        const std::string_view text(ve, std::size_t(e - ve));
        if (Blank(text.front()) || Blank(text.back())) return false;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"' || (Blank(c) && (c != ' ' || Blank(text[i - 1])))) return false;
        }
        if (text.front() == '"') return false;
        SetTrailing(text, r);
    }
    const double fraction = double(ms) / 86400000.0;
    r.time = m_day >= 0 ? m_day + fraction : m_day - fraction;
    return true;
}

bool LineParser::ParseFast(std::string_view line, float* values, LineResult& r) {
    FieldCursor c(line);
    std::string_view date, time, f;
    bool q = false;
    // Fewer than n + 2 fields end the reading before the timestamp is looked at.
    if (!c.Next(date, q) || q) return q ? false : (r.kind = LineKind::Stop, true);
    if (!c.Next(time, q) || q) return q ? false : (r.kind = LineKind::Stop, true);
    for (int i = 0; i < m_n; ++i) {
        if (!c.Next(f, q)) {
            r.kind = LineKind::Stop;
            return true;
        }
        if (q) return false;
        values[i] = ParseValue(f);
    }
    // The trailing text as JoinTrailing gives it: fields each followed by a blank, trimmed.
    m_trailing.clear();
    std::size_t lead = 0;  // blanks at its start (of empty fields)
    while (c.Next(f, q)) {
        if (q) return false;
        if (m_trailing.size() == lead && f.empty()) ++lead;
        m_trailing += f;
        m_trailing += ' ';
    }
    if (!ParseTimestamp(date, time, r.time, m_error)) {
        r.kind = LineKind::Error;
        return true;
    }
    std::string_view text(m_trailing);
    text.remove_prefix(std::min(lead, text.size()));
    if (!text.empty()) text.remove_suffix(1);  // fields hold no blanks: only the last one's
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    SetTrailing(text, r);
    return true;
}

void LineParser::FinishGeneral(std::string_view line, float* values, LineResult& r) {
    SplitDelimited(line, ';', m_fields);
    if (m_fields.size() < std::size_t(m_n) + 2) {
        r.kind = LineKind::Stop;
        return;
    }
    for (int i = 0; i < m_n; ++i) values[i] = ParseValue(m_fields[std::size_t(i) + 2]);
    if (!ParseTimestamp(m_fields[0], m_fields[1], r.time, m_error)) {
        r.kind = LineKind::Error;
        return;
    }
    m_trailing = JoinTrailing(m_fields, std::size_t(m_n) + 2);
    SetTrailing(m_trailing, r);
}

void LineParser::SetTrailing(std::string_view text, LineResult& r) {
    const char first = text.empty() ? 0 : text[0];
    r.mark = first == 'E';
    r.trailing = first != 0 && first != 'E' && first != '#';
    r.text = text;
}

std::vector<std::string> TrailingFields(std::string_view line, int channels) {
    std::vector<std::string> fields;
    SplitDelimited(line, ';', fields);
    const std::size_t from = std::size_t(channels) + 2;
    if (fields.size() <= from) return {};
    return std::vector<std::string>(fields.begin() + std::ptrdiff_t(from), fields.end());
}

std::string JoinTrailing(const std::vector<std::string>& fields, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t k = from; k < std::min(to, fields.size()); ++k) {
        text += fields[k];
        text += ' ';
    }
    std::size_t a = 0, b = text.size();
    while (a < b && Blank(text[a])) ++a;
    while (b > a && Blank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

namespace {
std::atomic<int> g_maxRanges{0};
// Small enough that a range's samples stay in the cache until they are placed.
constexpr long long kDefaultRangeBytes = 4LL << 20;
std::atomic<long long> g_minRangeBytes{kDefaultRangeBytes};
}  // namespace

void SetRangeSplitting(int maxRanges, long long minBytes) {
    g_maxRanges = maxRanges;
    g_minRangeBytes = minBytes > 0 ? minBytes : kDefaultRangeBytes;
}

int MaxRanges() {
    const int m = g_maxRanges.load();
    return m > 0 ? m : std::numeric_limits<int>::max();
}

long long MinRangeBytes() { return g_minRangeBytes.load(); }

std::string TrailingText(std::string_view line, int channels) { return JoinTrailing(TrailingFields(line, channels), 0); }

QString ContextLine(std::string_view line) {
    QString s = DecodeText(line.substr(0, std::min<std::size_t>(line.size(), kContextChars * 4)));
    if (s.size() > kContextChars) s = s.left(kContextChars) + QChar(0x2026);
    return s;
}

KavError LineError(const QString& message, qint64 sample, std::string_view line) {
    return KavError(message).withContext(QString::number(sample) + QStringLiteral("\r\n") + ContextLine(line));
}

bool CollectComment(std::string_view text, int sample, TCommentList& comments) {
    if (text.empty() || text[0] == '#') return true;
    if (text[0] == 'E' || text[0] == 'A') return false;
    AppendFileText(comments, text, sample);
    return true;
}

void AppendFileText(TCommentList& comments, std::string_view bytes, int sample) {
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    if (i == bytes.size()) {
        comments.AddUtf8(bytes, sample);
        return;
    }
    // As DecodeText: UTF-8 when the bytes are valid UTF-8, else Latin-1; then U+2028 as a line
    // feed. Decoded into a buffer of the thread and encoded into the list, with no string per comment.
    thread_local std::u16string wide;
    wide.resize(bytes.size());
    QChar* const w0 = reinterpret_cast<QChar*>(wide.data());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar* w1 = utf8.appendToBuffer(w0, QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (utf8.hasError()) {
        char* out = comments.BeginText(bytes.size() * 2);
        char* p = out;
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80) {
                *p++ = c;
            } else {
                *p++ = char(0xC0 | (u >> 6));
                *p++ = char(0x80 | (u & 0x3F));
            }
        }
        comments.CommitText(std::size_t(p - out), sample);
        return;
    }
    for (QChar* c = w0; c != w1; ++c)
        if (c->unicode() == 0x2028) *c = u'\n';
    QStringEncoder enc(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QStringView decoded(w0, w1 - w0);
    char* out = comments.BeginText(std::size_t(enc.requiredSpace(decoded.size())));
    char* end = enc.appendToBuffer(out, decoded);
    comments.CommitText(std::size_t(end - out), sample);
}

QString FileText(std::string_view bytes) {
    QString s = DecodeText(bytes);
    s.replace(QChar(0x2028), u'\n');
    return s;
}

[[noreturn]] void ThrowReadError(const QFile& f) {
    const QString name = f.fileName().isEmpty() ? f.objectName() : f.fileName();  // see OpenRegularFile
    throw KavError(Tr(TextId::FileCannotRead).arg(name, f.errorString()));
}

}  // namespace kav::logparse

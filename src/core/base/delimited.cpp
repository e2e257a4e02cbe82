/*
 * Splits delimited lines into fields and quotes items so that they can be joined again. Both split
 * functions run one template, which differs only in the character type and in how an empty field
 * is made. The quote test decides for QuoteDelimited, and through it for JoinDelimited, using the
 * same blank limit of 32 as the splitter; the two must change together or written items would
 * split differently when read.
 */
#include "core/base/delimited.h"

namespace kav {
namespace {

// Through unsigned char, because a signed char would turn UTF-8 bytes from 0x80 up into negative
// values.
inline unsigned Code(char c) { return static_cast<unsigned char>(c); }
inline unsigned Code(QChar c) { return c.unicode(); }

// One splitter for bytes and for UTF-16 text.
template <typename Str, typename Ch, typename Out, typename Make>
void SplitImpl(const Str& s, Ch delim, Out& out, Make make) {
    const qsizetype n = qsizetype(s.size());
    auto blank = [&](qsizetype i) { return Code(s[i]) <= 32u; };
    qsizetype i = 0;
    bool notFirst = false;
    while (i < n && blank(i)) ++i;
    while (i < n) {
        // Takes at most one delimiter per field, so "a,,b" split at commas gives "a", "" and "b".
        // A delimiter that is itself blank, such as a tab, is already gone with the blanks skipped
        // after the previous field, so a run of tabs separates only once.
        if (notFirst && i < n && s[i] == delim) ++i;
        while (i < n && blank(i)) ++i;
        if (i < n) {
            if (s[i] == Ch('"')) {
                qsizetype j = i + 1;
                auto field = make();
                // Stops at a lone quote or at the end of the text; a doubled quote adds one
                // character and moves on by two.
                while (j < n && (s[j] != Ch('"') || (j + 1 < n && s[j + 1] == Ch('"')))) {
                    field.push_back(s[j]);
                    j += (s[j] == Ch('"')) ? 2 : 1;
                }
                out.push_back(std::move(field));
                i = j + 1;
            } else {
                qsizetype j = i;
                while (j < n && !blank(j) && s[j] != delim) ++j;
                auto field = make();
                for (qsizetype k = i; k < j; ++k) field.push_back(s[k]);
                out.push_back(std::move(field));
                i = j;
            }
        } else if (notFirst) {
            // The text ended right after a delimiter: "a," gives "a" and an empty field.
            out.push_back(make());
        }
        while (i < n && blank(i)) ++i;
        notFirst = true;
    }
}

}  // namespace

void SplitDelimited(std::string_view line, char delimiter, std::vector<std::string>& out) {
    out.clear();
    SplitImpl(line, delimiter, out, [] { return std::string(); });
}

QStringList SplitDelimited(const QString& text, QChar delimiter) {
    QStringList out;
    SplitImpl(text, delimiter, out, [] { return QString(); });
    return out;
}

bool NeedsDelimitedQuotes(QStringView item, QChar delimiter) {
    for (QChar c : item)
        if (c.unicode() <= 32 || c == u'"' || c == delimiter) return true;
    return false;
}

bool NeedsDelimitedQuotes(std::string_view utf8, QChar delimiter) {
    const unsigned d = delimiter.unicode();
    const bool asciiDelimiter = d < 128u;
    for (char ch : utf8) {
        const unsigned c = Code(ch);
        // Comparing single bytes is enough here, since UTF-8 uses only bytes from 128 up inside
        // longer characters.
        if (c <= 32u || c == '"' || (asciiDelimiter && c == d)) return true;
    }
    // A delimiter beyond ASCII is several bytes long: look for it in the decoded text.
    return !asciiDelimiter && QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).contains(delimiter);
}

QString QuoteDelimited(const QString& item, QChar delimiter) {
    if (!NeedsDelimitedQuotes(QStringView(item), delimiter)) return item;
    QString q = item;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString JoinDelimited(const QStringList& items, QChar delimiter) {
    QString out;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k) out += delimiter;
        out += QuoteDelimited(items.at(k), delimiter);
    }
    return out;
}

QString SpreadsheetText(const QString& text) {
    // front() needs at least one character.
    if (text.isEmpty()) return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return u'\'' + text;
    default: return text;
    }
}

}  // namespace kav

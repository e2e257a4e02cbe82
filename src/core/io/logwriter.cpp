#include "core/io/logwriter.h"

#include "core/base/atomicfile.h"
#include "core/io/blockwriter.h"
#include "core/base/delimited.h"
#include "core/io/logreader.h"
#include "core/io/soundfiles.h"
#include "core/model/audiocomment.h"
#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

// What the file keeps and how (the reader in logreader.cpp undoes each of these):
// - Channel names are quoted in the header with inner double quotes doubled.
// - The audio references and the comments of one sample form the trailing text of its data line:
//   each audio reference ("A" + file name) is a field of its own, the comments follow as ONE
//   field holding their concatenation (two comments at one sample come back as one). A field
//   is quoted when the reader would not give it back: a file name with a character <= 32, ';'
//   or '"'; a comment only when its words would not come back joined by one blank each.
// - The device's event marks: a flagged sample without other trailing text gets the field "E";
//   one that also carries a comment or an audio reference keeps them on its line and its mark
//   becomes a directive line "#E<sample>" after the "#T" line.
// - A comment that the trailing text would not give back as a comment (its text begins with
//   'A', 'E', '#' or a blank, or ends with a blank) is written as a directive line
//   "#K<sample> <text>" after the "#T" line. A reader that does not know "#K" stops quietly
//   there, after everything else was read.
// - Line breaks in names, comments and the title are written as U+2028 (LINE SEPARATOR); the
//   reader turns them back into line feeds.

namespace kav {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline char* TwoDigits(char* p, unsigned v) {
    std::memcpy(p, kDigitPairs + 2 * v, 2);
    return p + 2;
}

// Decimal digits of u, at least minDigits of them (leading zeros).
inline char* UnsignedDigits(char* p, unsigned long long u, int minDigits) {
    char tmp[24];
    int k = 0;
    while (u >= 100) {
        const unsigned r = unsigned(u % 100);
        u /= 100;
        tmp[k++] = kDigitPairs[2 * r + 1];
        tmp[k++] = kDigitPairs[2 * r];
    }
    if (u >= 10) {
        tmp[k++] = kDigitPairs[2 * u + 1];
        tmp[k++] = kDigitPairs[2 * u];
    } else {
        tmp[k++] = char('0' + u);
    }
    while (k < minDigits) tmp[k++] = '0';
    while (k > 0) *p++ = tmp[--k];
    return p;
}

// Line breaks (CR LF, CR, LF) inside a text become U+2028 so that the text stays on its line.
QString OneLine(const QString& s) {
    if (!s.contains(u'\r') && !s.contains(u'\n')) return s;
    QString out = s;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\u2028"));
    out.replace(u'\r', QChar(0x2028));
    out.replace(u'\n', QChar(0x2028));
    return out;
}

QString Quoted(const QString& s) {
    QString q = s;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString FieldText(const QString& s) { return QuoteDelimited(s, u';'); }

// A comment is written as it is when the reader's splitting (at ';' and at runs of characters
// up to 32, a '"' opening a quoted field) and rejoining (one blank between fields) give it back
// unchanged, so that "Hallo Welt" stays the device's unquoted form; otherwise it is quoted
// (AppendCommentField below). FitsTrailingText: true when the trailing text of a data line
// gives this comment back as a comment (the reader trims blanks at both ends of the trailing
// text).

// A character of the unit-code field that the field splitting would alter becomes '_'.
char CodeChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u <= 32 || c == ';' || c == '"') ? '_' : c;
}

// A sample is flagged when the device marked it on any channel.
bool IsFlagged(const TRecording& rec, int j) {
    for (const auto& ch : rec.Channels)
        if (std::size_t(j) < ch->EventMarks().size() && ch->EventMarks()[std::size_t(j)]) return true;
    return false;
}

// The trailing text of a sample: bytes offset .. offset+length-1 of one buffer for all of them
// (UTF-8, without line end), so that a comment on every line costs no string of its own.
struct Trailing {
    int sample;
    std::uint32_t length;
    std::size_t offset;
};

// The comment texts as the file holds them, on their UTF-8 bytes: the rules above are all
// about characters below 128, which UTF-8 keeps as single bytes.
void AppendOneLine(std::string_view s, std::string& out) {
    if (s.find_first_of("\r\n") == std::string_view::npos) {
        out += s;
        return;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\u2028";
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
}

bool FitsTrailingText(std::string_view text) {
    const auto first = static_cast<unsigned char>(text.front());
    return first > 32 && first != 'A' && first != 'E' && first != '#' && static_cast<unsigned char>(text.back()) > 32;
}

void AppendCommentField(std::string_view s, std::string& out) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    bool quote = s.empty() || s.front() == ' ' || s.back() == ' ' || s.front() == '"';
    for (std::size_t i = 0; i < s.size() && !quote; ++i) {
        if (s[i] == ';' || at(i) < 32 || (s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '"')))
            quote = true;
    }
    if (!quote) {
        out += s;
        return;
    }
    out += '"';
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Exactly n digits of u (leading zeros); u has at most n digits.
inline char* FixedDigits(char* p, std::uint32_t u, int n) {
    char* const end = p + n;
    char* q = end;
    for (; q - p >= 2; u /= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (u % 100), 2);
    }
    if (q > p) *--q = char('0' + u);
    return end;
}

inline int DigitCount(std::uint32_t u) {
    int n = 1;
    for (; u >= 10000; u /= 10000) n += 4;
    return n + (u >= 10) + (u >= 100) + (u >= 1000);
}

// Values beyond 2^31 / 10^decimals, NaN and the infinities.
int LogValueOutsideInt(float value, char* out) {
    const double v = value;
    if (std::isnan(v)) {
        std::memcpy(out, "NAN", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v > 0) {
            std::memcpy(out, "INF", 3);
            return 3;
        }
        std::memcpy(out, "-INF", 4);
        return 4;
    }
    const int decimals = LogValueDecimals(v);
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double scaled = v * kScale[decimals];  // exact, see PutLogValue
    char* p = out;
    if (std::fabs(scaled) < 9.0e15) {
        const long long r = (long long)std::round(scaled);
        unsigned long long u = r < 0 ? 0ULL - (unsigned long long)r : (unsigned long long)r;
        if (r < 0) *p++ = '-';
        char digits[24];
        char* e = UnsignedDigits(digits, u, decimals + 1);
        const int n = int(e - digits);
        std::memcpy(p, digits, std::size_t(n - decimals));
        p += n - decimals;
        if (decimals > 0) {
            *p++ = ',';
            std::memcpy(p, digits + n - decimals, std::size_t(decimals));
            p += decimals;
        }
        return int(p - out);
    }
    // Beyond 2^53 every float is a whole number: printing it needs no rounding.
    char buf[kLogFieldMax];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    for (int i = 0; i < n; ++i) out[i] = buf[i] == '.' ? ',' : buf[i];
    return n;
}

// The text of FormatLogValue at p; returns its end.
inline char* PutLogValue(char* p, float value) {
    const double v = value;
    // The comparison is on v itself: every negative value gets three decimals.
    const int decimals = LogValueDecimals(v);
    static constexpr double kScale[] = {1, 10, 100, 1000};
    // A float times 10^3 needs at most 31 significant bits (24 and the 7 of 125): the product
    // is exact, and below 2^31 so is a + 0.5 (for a >= 2^-22; below that it cannot reach 1), so
    // its truncation rounds the value itself half up, away from zero for the magnitude.
    const double a = std::fabs(v * kScale[decimals]);
    if (!(a < 2147483648.0)) return p + LogValueOutsideInt(value, p);  // also NaN
    const auto u = std::uint32_t(a + 0.5);
    if (v < 0 && u != 0) *p++ = '-';  // a value that rounds to zero is written without a sign
    std::uint32_t whole, part;
    SplitScaledDecimals(u, decimals, whole, part);
    p = FixedDigits(p, whole, DigitCount(whole));
    if (decimals > 0) {
        *p++ = ',';
        p = FixedDigits(p, part, decimals);
    }
    return p;
}

// x >= 0 rounded to the nearest whole number, halves up: llround without the library call
// (x - trunc(x) is exact).
inline long long RoundHalfUp(double x) {
    const auto r = (long long)x;
    return r + (x - double(r) >= 0.5);
}

// Formats data lines into a block.
class LineFormatter {
public:
    LineFormatter(const TRecording& rec, const std::vector<Trailing>& trailing, const std::string& trailingText)
        : m_rec(rec), m_trailing(trailing), m_trailingText(trailingText) {
        for (const auto& ch : rec.Channels) {
            m_values.push_back({ch->Values().data(), ch->Values().size()});
            m_marks.push_back({ch->EventMarks().data(), ch->EventMarks().size()});
        }
        m_lineMax = std::size_t(2 * kLogFieldMax) + m_values.size() * std::size_t(kLogFieldMax + 1) + 2;
    }

    void Format(int from, int to, TextBlock& block) const {
        char* p = block.Start();
        auto t = std::lower_bound(m_trailing.begin(), m_trailing.end(), from,
                                  [](const Trailing& a, int s) { return a.sample < s; });
        long long cachedDay = std::numeric_limits<long long>::min();
        char dateText[kLogFieldMax];  // the whole time stamp is formatted, its date part kept
        int dateLen = 0;
        const double* times = m_rec.TimeAxis.data();
        for (int j = from; j < to; ++j) {
            std::size_t need = m_lineMax;
            for (auto u = t; u != m_trailing.end() && u->sample == j; ++u) need += u->length;
            p = block.Room(p, need);
            const double tj = times[j];
            // The date part changes once a day: format it only then.
            if (tj >= 0 && tj < 2958466.0) {
                long long day = (long long)tj;
                long long ms = RoundHalfUp((tj - double(day)) * 86400000.0);
                if (ms >= 86400000) {
                    ms -= 86400000;
                    ++day;
                }
                if (day != cachedDay) {
                    cachedDay = day;
                    dateLen = FormatLogTimestamp(double(day), dateText) - 12;  // "dd.mm.yyyy "
                }
                std::memcpy(p, dateText, std::size_t(dateLen));
                p += dateLen;
                const unsigned ums = unsigned(ms);
                p = TwoDigits(p, ums / 3600000);
                *p++ = ':';
                p = TwoDigits(p, ums / 60000 % 60);
                *p++ = ':';
                p = TwoDigits(p, ums / 1000 % 60);
                *p++ = ',';
                p = FixedDigits(p, ums % 1000, 3);
            } else {
                p += FormatLogTimestamp(tj, p);
            }
            *p++ = ';';
            for (const auto& [v, size] : m_values) {
                p = PutLogValue(p, std::size_t(j) < size ? v[j] : 0.0f);
                *p++ = ';';
            }
            if (t != m_trailing.end() && t->sample == j) {
                for (; t != m_trailing.end() && t->sample == j; ++t) {
                    std::memcpy(p, m_trailingText.data() + t->offset, t->length);
                    p += t->length;
                }
            } else if (Flagged(j)) {
                *p++ = 'E';
            }
            *p++ = '\n';
        }
        block.Finish(p);
    }

private:
    bool Flagged(int j) const {
        for (const auto& [m, size] : m_marks)
            if (std::size_t(j) < size && m[j]) return true;
        return false;
    }

    const TRecording& m_rec;
    const std::vector<Trailing>& m_trailing;
    const std::string& m_trailingText;
    std::vector<std::pair<const float*, std::size_t>> m_values;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> m_marks;
    std::size_t m_lineMax = 0;
};

void WriteLog(const TRecording& rec, const QString& fileName, const SaveProgress& progress);

}  // namespace

double RoundAsLogged(float value) {
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const double v = value;
    if (!std::isfinite(v)) return v;
    const double scale = kScale[LogValueDecimals(value)];
    const double scaled = v * scale;            // exact: a float times at most 10^3
    if (std::fabs(scaled) >= 9.0e15) return v;  // whole numbers already
    return std::round(scaled) / scale;
}

int FormatLogValue(float value, char* out) { return int(PutLogValue(out, value) - out); }

int FormatLogTimestamp(TDateTime t, char* out) {
    const DateTimeParts d = DecodeDateTime(t);
    char* p = out;
    p = TwoDigits(p, unsigned(d.day));
    *p++ = '.';
    p = TwoDigits(p, unsigned(d.month));
    *p++ = '.';
    p = UnsignedDigits(p, unsigned(std::max(0, d.year)), 4);
    *p++ = ' ';
    p = TwoDigits(p, unsigned(d.hour));
    *p++ = ':';
    p = TwoDigits(p, unsigned(d.minute));
    *p++ = ':';
    p = TwoDigits(p, unsigned(d.second));
    *p++ = ',';
    p = UnsignedDigits(p, unsigned(d.msec), 3);
    return int(p - out);
}

SaveOutcome SaveRecording(TRecording& rec, const SaveProgress& progress) {
    if (rec.SavedViewFrom == rec.SavedViewTo) return SaveOutcome::NothingToSave;
    if (IsDocumentName(rec.DocumentFileName)) return SaveOutcome::Document;
    // After a load that failed the recording is empty; writing it would replace the file that
    // could not be read by a file without data.
    if (rec.Channels.empty() || rec.TimeAxis.empty()) return SaveOutcome::NothingToSave;
    // A sound file that cannot go along is named before anything is written; copies made for a
    // save that then fails are removed again.
    TSoundCopies sounds(rec, rec.DocumentFileName);
    if (!sounds.Uncopiable().isEmpty()) {
        if (!progress.confirmUncopiedSounds) throw KavError(sounds.UncopiableMessage() + Tr(TextId::NothingWasWritten));
        if (!progress.confirmUncopiedSounds(sounds.UncopiableMessage())) return SaveOutcome::Cancelled;
    }
    sounds.Copy();
    sounds.Redirect(rec);
    try {
        WriteLogFile(rec, rec.DocumentFileName, progress);
    } catch (...) {
        sounds.Restore(rec);
        throw;
    }
    sounds.Keep();
    rec.Modified = false;
    return SaveOutcome::Saved;
}

void WriteLogFile(const TRecording& rec, const QString& fileName, const SaveProgress& progress) {
    try {
        WriteLog(rec, fileName, progress);
    } catch (const KavError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw KavError(Tr(TextId::OutOfMemoryWriting).arg(fileName));
    } catch (const std::exception& e) {
        throw KavError(QString::fromLocal8Bit(e.what()));
    }
}

namespace {

// The unfinished temporary file is removed when the TAtomicFile goes out of scope uncommitted.
void WriteLog(const TRecording& rec, const QString& fileName, const SaveProgress& progress) {
    if (progress.begin) progress.begin(Msg(MsgId::Saving), Msg(MsgId::Saving));
    if (progress.update) progress.update(0);

    const int count = rec.SampleCount();
    TAtomicFile file(fileName);

    // Header: codes, " Date;", the quoted names each followed by ";", "User".
    std::string header;
    for (const auto& ch : rec.Channels) header += CodeChar(ch->UnitCode);
    header += " Date;";
    for (const auto& ch : rec.Channels) header += Quoted(OneLine(ch->Name)).toStdString() + ';';
    header += "User\n";
    file.Write(header);

    // Trailing texts and the comments that need their own directive line.
    std::vector<Trailing> trailing;
    std::string trailingText;
    std::vector<std::pair<int, std::string>> ownLines;
    std::vector<int> markLines;
    {
        std::vector<std::pair<int, const TWaveFile*>> audio;
        for (const auto& a : rec.AudioComments)
            if (a && a->SampleIndex >= 0 && a->SampleIndex < count) audio.emplace_back(a->SampleIndex, a.get());
        std::stable_sort(audio.begin(), audio.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::pair<int, int>> comments;  // sample, index in rec.Comments
        for (int i = 0; i < rec.Comments.size(); ++i) {
            const TCommentList::Item c = rec.Comments[i];
            if (!c.IsEmpty() && c.SampleIndex >= 0 && c.SampleIndex < count) comments.emplace_back(c.SampleIndex, i);
        }
        std::stable_sort(comments.begin(), comments.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::string joined, text;
        std::size_t ia = 0, ic = 0;
        while (ia < audio.size() || ic < comments.size()) {
            const int j = std::min(ia < audio.size() ? audio[ia].first : count,
                                   ic < comments.size() ? comments[ic].first : count);
            const std::size_t start = trailingText.size();
            // The fields of the sample joined by ';': each audio reference, then the comments as one.
            for (; ia < audio.size() && audio[ia].first == j; ++ia) {
                if (trailingText.size() > start) trailingText += ';';
                const QString name = QFileInfo(audio[ia].second->FileName).fileName();
                trailingText += FieldText(OneLine(u'A' + name)).toStdString();
            }
            joined.clear();
            for (; ic < comments.size() && comments[ic].first == j; ++ic) {
                text.clear();
                AppendOneLine(rec.Comments[comments[ic].second].Utf8, text);
                if (FitsTrailingText(text)) joined += text;
                else ownLines.emplace_back(j, text);
            }
            if (!joined.empty()) {
                if (trailingText.size() > start) trailingText += ';';
                AppendCommentField(joined, trailingText);
            }
            if (trailingText.size() > start) {
                trailing.push_back({j, std::uint32_t(trailingText.size() - start), start});
                if (IsFlagged(rec, j)) markLines.push_back(j);
            }
        }
    }

    // Data lines, formatted in blocks on the budget's cores and written in order while the
    // next blocks are formatted.
    const LineFormatter formatter(rec, trailing, trailingText);
    constexpr int kBlock = 16384;
    const std::size_t blocks = std::size_t((count + kBlock - 1) / kBlock);
    int reported = 4999;  // the next sample whose progress is due (every 5000: j / count)
    WriteBlocks(
        blocks,
        [&](std::size_t b, TextBlock& text) {
            const int from = int(b) * kBlock;
            formatter.Format(from, std::min(count, from + kBlock), text);
        },
        [&](const char* data, std::size_t size) { file.Write(data, qint64(size)); },
        [&](std::size_t written) {
            const int done = int(std::min<std::size_t>(std::size_t(count), written * kBlock));
            for (; progress.update && reported < done; reported += 5000) progress.update(double(reported) / count);
            return true;
        });

    // Edge criteria, view range, title, and the comments of their own.
    std::string tail;
    for (int k = 0; k < rec.ChannelCount(); ++k)
        tail += "#C" + std::to_string(k) + ' ' + OneLine(rec.Channels[std::size_t(k)]->StatParamsText()).toStdString() + '\n';
    tail += "#R" + std::to_string(rec.SavedViewFrom) + ' ' + std::to_string(rec.SavedViewTo) + '\n';
    tail += "#T" + OneLine(rec.Title).toStdString() + '\n';
    for (const auto& [j, text] : ownLines) tail += "#K" + std::to_string(j) + ' ' + text + '\n';
    for (const int j : markLines) tail += "#E" + std::to_string(j) + '\n';
    file.Write(tail);
    file.Commit();
}

}  // namespace

}  // namespace kav

#include "core/ops/csvexport.h"

#include "core/base/atomicfile.h"
#include "core/io/blockwriter.h"
#include "core/base/delimited.h"
#include "core/io/logwriter.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/text/texts.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace kav {
namespace {

constexpr qint64 kBlockRows = 16384;
constexpr qint64 kProgressRows = 1 << 16;

void AppendDigits(std::string& s, int v, int width) {
    char buf[8];
    for (int k = width - 1; k >= 0; --k) {
        buf[k] = char('0' + v % 10);
        v /= 10;
    }
    s.append(buf, std::size_t(width));
}

// std::to_chars's text (the shortest that reads back as v), its decimal point replaced.
template <typename Float>
char* FloatChars(char* buf, std::size_t size, Float v, char decimal) {
    char* end = std::to_chars(buf, buf + size, v, std::chars_format::general).ptr;
    for (char* q = buf; q < end; ++q)
        if (*q == '.') *q = decimal;
    return end;
}

// The value rounded as a log holds it (RoundAsLogged), as the shortest text that reads back as
// that number: a converted channel's 0.78690004 is written 0.787, as Save and the workbook have
// it. Made by hand: below 2^23 the product with 10^3 is exact and so is its rounding, the
// digits are those of the rounded integer with the trailing zeros of its decimals dropped, and
// std::to_chars writes the same for any number of up to three decimals below 10^6 except a
// whole number with trailing zeros ("1e+05"); those and the larger ones ("1.000025e+06") are
// left to it. From 2^23 on every float is a whole number already; those and the non-finite
// values go to to_chars unchanged.
char* RoundedValueChars(char* p, float v, char decimal) {
    const double a = std::fabs(double(v));
    if (!(a < 0x1p23)) return FloatChars(p, 32, v, decimal);
    const int d = LogValueDecimals(v);
    static constexpr double kScale[] = {1, 10, 100, 1000};
    const auto n = std::uint64_t(a * kScale[d] + 0.5);  // exact product: halves away from zero
    std::uint64_t whole, part;
    SplitScaledDecimals(n, d, whole, part);
    int decimals = d;
    for (; decimals > 0 && part % 10 == 0; --decimals) part /= 10;
    if ((decimals == 0 && whole % 10 == 0) || whole >= 1000000) {
        // RoundAsLogged's number; one that rounds to zero is written without a sign, as Save does.
        const double r = double(n) / kScale[d];
        return FloatChars(p, 32, v < 0 && n != 0 ? -r : r, decimal);
    }
    if (v < 0) *p++ = '-';
    char digits[8];
    int k = 0;
    do {
        digits[k++] = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    while (k > 0) *p++ = digits[--k];
    if (decimals > 0) {
        *p++ = decimal;
        for (int q = decimals - 1; q >= 0; --q) {
            p[q] = char('0' + part % 10);
            part /= 10;
        }
        p += decimals;
    }
    return p;
}

void AppendQuoted(std::string& s, const QString& item, QChar separator) {
    s += QuoteDelimited(item, separator).toStdString();
}

// SpreadsheetText and QuoteDelimited of UTF-8 text, as UTF-8.
std::string SpreadsheetQuoted(std::string_view text, QChar separator) {
    std::string item;
    if (!text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' || text[0] == '\r'))
        item += '\'';
    item.append(text);
    if (!NeedsDelimitedQuotes(std::string_view(item), separator)) return item;
    std::string q = "\"";
    for (char c : item) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

// Time texts are made by hand: QDateTime's formatting would cost more than the rest of a line.
// The date part is made once a day; a time stamp costs its time of day only.
class TimeFormatter {
public:
    TimeFormatter(CsvTimeForm form, QChar decimal, QChar separator)
        : m_form(form), m_decimal(QString(decimal).toStdString()), m_separator(separator) {
        // The time of day has digits, ':' and the decimal text; whether they need quotes is fixed.
        m_timeQuoted = NeedsQuotes("0123456789:" + (form == CsvTimeForm::Iso ? std::string(".") : m_decimal));
    }

    // Puts the time cell of t at p in block (making room for it); returns its end.
    char* Put(TextBlock& block, char* p, TDateTime t) {
        if (!(t >= 0 && t < kLastDay)) return PutDecoded(block, p, t);
        // As DecodeDateTime splits it: whole days and the time of day rounded to the millisecond.
        double day = std::trunc(t);
        const double x = (t - day) * 86400000.0;
        auto ms = (long long)x;
        ms += (x - double(ms) >= 0.5);
        if (ms >= 86400000) {
            ms -= 86400000;
            day += 1;
        }
        if (day != m_cachedDay) {
            m_cachedDay = day;
            const DateTimeParts d = DecodeDateTime(day);
            m_dayText = DateText(d);
            m_dayQuoted = m_timeQuoted || NeedsQuotes(m_dayText);
        }
        char time[32];
        char* q = time;
        const auto ums = unsigned(ms);
        q = TwoDigits(q, ums / 3600000);
        *q++ = ':';
        q = TwoDigits(q, ums / 60000 % 60);
        *q++ = ':';
        q = TwoDigits(q, ums / 1000 % 60);
        if (m_form == CsvTimeForm::Iso) *q++ = '.';
        else q = std::copy(m_decimal.begin(), m_decimal.end(), q);
        const unsigned msec = ums % 1000;
        *q++ = char('0' + msec / 100);
        q = TwoDigits(q, msec % 100);
        p = block.Room(p, 2 * (m_dayText.size() + std::size_t(q - time)) + 2);
        if (!m_dayQuoted) {
            p = std::copy(m_dayText.begin(), m_dayText.end(), p);
            return std::copy(time, q, p);
        }
        // Quoted as QuoteDelimited quotes: inner quotes doubled.
        *p++ = '"';
        p = CopyDoublingQuotes(m_dayText.data(), m_dayText.data() + m_dayText.size(), p);
        p = CopyDoublingQuotes(time, q, p);
        *p++ = '"';
        return p;
    }

private:
    static constexpr double kLastDay = 2958466.0;  // 1 January 10000

    static char* TwoDigits(char* p, unsigned v) {
        *p++ = char('0' + v / 10);
        *p++ = char('0' + v % 10);
        return p;
    }

    static char* CopyDoublingQuotes(const char* b, const char* e, char* p) {
        for (; b != e; ++b) {
            if (*b == '"') *p++ = '"';
            *p++ = *b;
        }
        return p;
    }

    std::string DateText(const DateTimeParts& p) const {
        std::string text;
        if (m_form == CsvTimeForm::Iso) {
            AppendDigits(text, p.year, 4);
            text += '-';
            AppendDigits(text, p.month, 2);
            text += '-';
            AppendDigits(text, p.day, 2);
            text += 'T';
        } else {
            text = QLocale().toString(QDate(p.year, p.month, p.day), QLocale::ShortFormat).toStdString() + ' ';
        }
        return text;
    }

    // Stamps outside the years 1899..9999 and non-finite ones: the calendar decode for each.
    char* PutDecoded(TextBlock& block, char* p, TDateTime t) const {
        const DateTimeParts d = DecodeDateTime(t);
        std::string text = DateText(d);
        AppendDigits(text, d.hour, 2);
        text += ':';
        AppendDigits(text, d.minute, 2);
        text += ':';
        AppendDigits(text, d.second, 2);
        text += m_form == CsvTimeForm::Iso ? std::string(".") : m_decimal;
        AppendDigits(text, d.msec, 3);
        if (NeedsDelimitedQuotes(std::string_view(text), m_separator))
            text = QuoteDelimited(QString::fromStdString(text), m_separator).toStdString();
        p = block.Room(p, text.size());
        return std::copy(text.begin(), text.end(), p);
    }

    bool NeedsQuotes(const std::string& text) const { return NeedsDelimitedQuotes(std::string_view(text), m_separator); }

    CsvTimeForm m_form;
    std::string m_decimal;
    QChar m_separator;
    bool m_timeQuoted = false;
    double m_cachedDay = -1;
    std::string m_dayText;
    bool m_dayQuoted = false;
};

}  // namespace

std::vector<std::pair<int, QString>> CommentsBySample(const TRecording& rec) {
    std::vector<std::pair<int, QString>> list;
    for (const TCommentList::Item c : rec.Comments) {
        if (c.IsEmpty()) continue;
        QString text = c.Text().mid(1);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        list.emplace_back(c.SampleIndex, text);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int, QString>> joined;
    for (auto& [sample, text] : list) {
        if (!joined.empty() && joined.back().first == sample) joined.back().second += u'\n' + text;
        else joined.emplace_back(sample, std::move(text));
    }
    return joined;
}


CsvExportOptions CsvAllOf(const TRecording& rec) {
    CsvExportOptions opt;
    for (int c = 0; c < rec.ChannelCount(); ++c) opt.Channels.push_back(c);
    opt.From = 0;
    opt.To = rec.LastIndex();
    return opt;
}

int CsvValueText(float v, char decimal, char* out) { return int(RoundedValueChars(out, v, decimal) - out); }


qint64 CheckedExportRows(const TRecording& rec, const CsvExportOptions& opt) {
    for (int c : opt.Channels)
        if (!rec.Channel(c)) throw KavError(Tr(TextId::CsvNoChannel).arg(c));
    if (opt.To < opt.From) return 0;
    if (opt.From < 0 || opt.To > rec.LastIndex()) throw KavError(Tr(TextId::CsvSamplesOutside).arg(opt.From).arg(opt.To));
    return qint64(opt.To) - opt.From + 1;
}

QString ExportColumnTitle(const TKanal& ch) { return NameWithUnit(ch.DisplayName(), ch.UnitText); }

bool WriteCsv(QIODevice& dev, const TRecording& rec, const CsvExportOptions& opt, const CsvProgress& progress) {
    const qint64 total = CheckedExportRows(rec, opt);
    const bool empty = total == 0;
    // The rows first..last; an empty range (To before From) writes the header alone.
    const qint64 first = empty ? 0 : opt.From;
    const qint64 last = empty ? -1 : opt.To;
    const std::vector<PeriodRow> periods = empty ? std::vector<PeriodRow>() : PeriodRows(rec, first, last, opt.Aggregate);
    const bool byPeriods = opt.Aggregate != ExportPeriod::None;

    const QChar sep = opt.Separator;
    const std::string sepText = QString(sep).toStdString();
    std::string header;
    if (opt.Bom) header += "\xEF\xBB\xBF";
    AppendQuoted(header, QStringLiteral("Time"), sep);
    static const char* const kFigures[] = {" min", " mean", " max"};
    for (int c : opt.Channels) {
        const QString title = ExportColumnTitle(*rec.Channel(c));
        for (int f = 0; f < (byPeriods ? 3 : 1); ++f) {
            header += sepText;
            AppendQuoted(header, SpreadsheetText(byPeriods ? title + QLatin1String(kFigures[f]) : title), sep);
        }
    }
    header += sepText;
    AppendQuoted(header, QStringLiteral("Comment"), sep);
    header += "\r\n";

    // The comment cells by row, quoted from their UTF-8 text: no string of the program's own for
    // each comment.
    const qint64 rows = byPeriods ? qint64(periods.size()) : std::max<qint64>(0, last - first + 1);
    const TRowComments comments(
        rec, [&](int sample) { return ExportRowOf(sample, first, last, periods); },
        byPeriods ? std::string_view(" | ") : std::string_view("\n"));
    std::vector<const TKanal*> channels;
    for (int c : opt.Channels) channels.push_back(rec.Channel(c));
    const bool decimalIsSeparator = opt.Decimal == sep;
    const char decimal = char(opt.Decimal.toLatin1());
    constexpr std::size_t kNumberBytes = 32;  // the longest float text is 15 bytes
    const std::size_t cells = channels.size() * (byPeriods ? 3 : 1) + 1;
    const std::size_t rowMax = cells * (sepText.size() + kNumberBytes + 2) + 2;

    auto write = [&dev](const char* data, std::size_t size) {
        if (dev.write(data, qint64(size)) != qint64(size)) throw KavError(Tr(TextId::CsvNotWritten).arg(dev.errorString()));
    };
    if (progress && !progress(0)) return false;
    write(header.data(), header.size());

    // Rows in blocks on the budget's cores, each block's time texts with their own day cache.
    const auto blocks = std::size_t((rows + kBlockRows - 1) / kBlockRows);
    // One byte in nearly every case: no copy loop for it.
    const char sep0 = sepText[0];
    auto putSeparator = [&sepText, sep0](char* p) {
        if (sepText.size() == 1) *p++ = sep0;
        else p = std::copy(sepText.begin(), sepText.end(), p);
        return p;
    };
    auto putValue = [&](char* p, float v) {
        if (!std::isfinite(v)) return p;
        if (decimalIsSeparator) *p++ = '"';
        p = RoundedValueChars(p, v, decimal);
        if (decimalIsSeparator) *p++ = '"';
        return p;
    };
    auto format = [&](std::size_t b, TextBlock& text) {
        const qint64 from = qint64(b) * kBlockRows;
        const qint64 to = std::min(rows, from + kBlockRows);
        TimeFormatter time(opt.Time, opt.Decimal, sep);
        std::size_t k = comments.LowerBound(from);
        std::string quoted;
        char* p = text.Start();
        for (qint64 r = from; r < to; ++r) {
            const qint64 i = first + r;
            p = time.Put(text, p, byPeriods ? periods[std::size_t(r)].start : rec.TimeAxis[std::size_t(i)]);
            const bool hasComment = k < comments.Size() && comments.Row(k) == r;
            if (hasComment) {
                quoted = SpreadsheetQuoted(comments.Text(k), sep);
                ++k;
            }
            p = text.Room(p, rowMax + (hasComment ? quoted.size() : 0));
            for (const TKanal* ch : channels) {
                if (byPeriods) {
                    const PeriodRow& period = periods[std::size_t(r)];
                    float lo = 0, hi = 0;
                    double mean = 0;
                    const bool any = PeriodFigures(*ch, period.first, period.last, lo, mean, hi);
                    p = putSeparator(p);
                    if (any) p = putValue(p, lo);
                    p = putSeparator(p);
                    if (any) p = putValue(p, float(mean));
                    p = putSeparator(p);
                    if (any) p = putValue(p, hi);
                    continue;
                }
                p = putSeparator(p);
                if (i >= ch->SampleCount()) continue;
                p = putValue(p, ch->Values()[std::size_t(i)]);
            }
            p = putSeparator(p);
            if (hasComment) p = std::copy(quoted.begin(), quoted.end(), p);
            *p++ = '\r';
            *p++ = '\n';
        }
        text.Finish(p);
    };
    qint64 due = kProgressRows - 1;  // the next row after which progress is told
    auto written = [&](std::size_t done) {
        const qint64 end = std::min(rows, qint64(done) * kBlockRows);
        for (; progress && due < end; due += kProgressRows)
            if (!progress(double(due + 1) / double(rows))) return false;
        return true;
    };
    if (!WriteBlocks(blocks, format, write, written)) return false;
    if (progress && !progress(1)) return false;
    return true;
}

bool ExportCsvFile(const QString& path, const TRecording& rec, const CsvExportOptions& opt, const CsvProgress& progress) {
    // Cancelled or failed, the file goes away uncommitted and an older one stays as it was.
    TAtomicFile f(path);
    bool done = false;
    try {
        done = WriteCsv(f.Device(), rec, opt, progress);
    } catch (const KavError&) {
        f.CheckDevice();  // a refused write: the file's name and the system's reason
        throw;
    }
    if (!done) return false;
    f.Commit();
    return true;
}

}  // namespace kav

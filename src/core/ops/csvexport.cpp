#include "ops/csvexport.h"

#include "io/atomicfile.h"
#include "io/delimited.h"
#include "model/datetime.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace kav {
namespace {

constexpr qsizetype kFlushBytes = 1 << 20;
constexpr int kProgressRows = 1 << 16;

void AppendDigits(std::string& s, int v, int width) {
    char buf[8];
    for (int k = width - 1; k >= 0; --k) {
        buf[k] = char('0' + v % 10);
        v /= 10;
    }
    s.append(buf, std::size_t(width));
}

// The shortest text that reads back as v, its decimal point replaced; returns the end.
char* FloatChars(char* buf, std::size_t size, float v, char decimal) {
    char* end = std::to_chars(buf, buf + size, v, std::chars_format::general).ptr;
    for (char* q = buf; q < end; ++q)
        if (*q == '.') *q = decimal;
    return end;
}

void AppendQuoted(std::string& s, const QString& item, QChar separator) { s += QuoteDelimited(item, separator).toStdString(); }

// Time texts are made by hand: QDateTime's formatting would cost more than the rest of a line.
class TimeFormatter {
public:
    TimeFormatter(CsvTimeForm form, QChar decimal, QChar separator)
        : m_form(form), m_decimal(QString(decimal).toStdString()), m_separator(separator) {}

    void Append(std::string& s, TDateTime t) {
        const DateTimeParts p = DecodeDateTime(t);
        std::string text;
        if (m_form == CsvTimeForm::Iso) {
            AppendDigits(text, p.year, 4);
            text += '-';
            AppendDigits(text, p.month, 2);
            text += '-';
            AppendDigits(text, p.day, 2);
            text += 'T';
        } else {
            // The locale's date text only changes with the day.
            if (p.year != m_year || p.month != m_month || p.day != m_day) {
                m_year = p.year;
                m_month = p.month;
                m_day = p.day;
                m_date = QLocale().toString(QDate(p.year, p.month, p.day), QLocale::ShortFormat).toStdString() + ' ';
            }
            text += m_date;
        }
        AppendDigits(text, p.hour, 2);
        text += ':';
        AppendDigits(text, p.minute, 2);
        text += ':';
        AppendDigits(text, p.second, 2);
        text += m_form == CsvTimeForm::Iso ? std::string(".") : m_decimal;
        AppendDigits(text, p.msec, 3);
        if (NeedsDelimitedQuotes(std::string_view(text), m_separator))
            AppendQuoted(s, QString::fromStdString(text), m_separator);
        else
            s += text;
    }

private:
    CsvTimeForm m_form;
    std::string m_decimal;
    QChar m_separator;
    int m_year = 0, m_month = 0, m_day = 0;
    std::string m_date;
};

}  // namespace

std::vector<std::pair<int, QString>> CommentsBySample(const TRecording& rec) {
    std::vector<std::pair<int, QString>> list;
    for (const TDispKommentar& c : rec.Comments) {
        if (c.Text.isEmpty()) continue;
        QString text = c.Text.mid(1);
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

namespace {

void Flush(QIODevice& dev, std::string& buf) {
    if (buf.empty()) return;
    if (dev.write(buf.data(), qint64(buf.size())) != qint64(buf.size()))
        throw KavError(QStringLiteral("The values could not be written (%1)").arg(dev.errorString()));
    buf.clear();
}

}  // namespace

CsvExportOptions CsvAllOf(const TRecording& rec) {
    CsvExportOptions opt;
    for (int c = 0; c < rec.ChannelCount(); ++c) opt.Channels.push_back(c);
    opt.From = 0;
    opt.To = rec.LastIndex();
    return opt;
}

bool WriteCsv(QIODevice& dev, const TRecording& rec, const CsvExportOptions& opt, const CsvProgress& progress) {
    for (int c : opt.Channels)
        if (!rec.Channel(c)) throw KavError(QStringLiteral("There is no channel %1").arg(c));
    const bool empty = opt.To < opt.From;
    if (!empty && (opt.From < 0 || opt.To > rec.LastIndex()))
        throw KavError(QStringLiteral("Samples %1..%2 are not within the recording").arg(opt.From).arg(opt.To));

    const QChar sep = opt.Separator;
    const std::string sepText = QString(sep).toStdString();
    std::string buf;
    buf.reserve(std::size_t(kFlushBytes) + 4096);
    if (opt.Bom) buf += "\xEF\xBB\xBF";

    AppendQuoted(buf, QStringLiteral("Time"), sep);
    for (int c : opt.Channels) {
        const TKanal* ch = rec.Channel(c);
        QString head = ch->DisplayName();
        if (!ch->UnitText.isEmpty()) head += QStringLiteral(" [%1]").arg(ch->UnitText);
        buf += sepText;
        AppendQuoted(buf, SpreadsheetText(head), sep);
    }
    buf += sepText;
    AppendQuoted(buf, QStringLiteral("Comment"), sep);
    buf += "\r\n";

    const auto comments = CommentsBySample(rec);
    auto nextComment = std::lower_bound(comments.begin(), comments.end(), opt.From,
                                        [](const auto& c, int sample) { return c.first < sample; });
    std::vector<const TKanal*> channels;
    for (int c : opt.Channels) channels.push_back(rec.Channel(c));
    TimeFormatter time(opt.Time, opt.Decimal, sep);
    const bool decimalIsSeparator = opt.Decimal == sep;
    const char decimal = char(opt.Decimal.toLatin1());
    const qint64 total = empty ? 0 : qint64(opt.To) - opt.From + 1;

    if (progress && !progress(0)) return false;
    for (qint64 i = empty ? 1 : opt.From; i <= opt.To; ++i) {
        time.Append(buf, rec.TimeAxis[std::size_t(i)]);
        for (const TKanal* ch : channels) {
            buf += sepText;
            if (i >= ch->SampleCount()) continue;
            const float v = ch->Values[std::size_t(i)];
            if (!std::isfinite(v)) continue;
            char num[32];
            const char* end = FloatChars(num, sizeof num, v, decimal);
            if (decimalIsSeparator) buf += '"';
            buf.append(num, std::size_t(end - num));
            if (decimalIsSeparator) buf += '"';
        }
        buf += sepText;
        if (nextComment != comments.end() && nextComment->first == i) {
            AppendQuoted(buf, SpreadsheetText(nextComment->second), sep);
            ++nextComment;
        }
        buf += "\r\n";
        if (qsizetype(buf.size()) >= kFlushBytes) Flush(dev, buf);
        if (progress && (i - opt.From) % kProgressRows == kProgressRows - 1 && !progress(double(i - opt.From + 1) / total))
            return false;
    }
    Flush(dev, buf);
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

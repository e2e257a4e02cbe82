/*
 * Cuts a range of samples into runs that share a clock period, finds the row of a sample, reduces
 * a run to its minimum, mean and maximum, and gathers comment texts by row. PeriodRows gives an
 * empty list for no period, which ExportRowOf takes as one row per sample, so both need the same
 * range. The comment entries stay sorted by row: they are pushed while the rows ascend, otherwise
 * Build starts again from a sorted list. LowerBound relies on that order.
 */
#include "core/ops/exportrows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kav {

QString ExportPeriodName(ExportPeriod p) {
    switch (p) {
    case ExportPeriod::Second: return QStringLiteral("1s");
    case ExportPeriod::TenSeconds: return QStringLiteral("10s");
    case ExportPeriod::Minute: return QStringLiteral("1min");
    case ExportPeriod::TenMinutes: return QStringLiteral("10min");
    case ExportPeriod::Hour: return QStringLiteral("1h");
    case ExportPeriod::None: break;
    }
    return {};
}

std::optional<ExportPeriod> ExportPeriodOf(const QString& name) {
    // kExportPeriods leaves out None, so an empty name gives nullopt, not None.
    for (ExportPeriod p : kExportPeriods)
        if (ExportPeriodName(p) == name) return p;
    return std::nullopt;
}

qint64 ExportPeriodMs(ExportPeriod p) {
    switch (p) {
    case ExportPeriod::Second: return 1000;
    case ExportPeriod::TenSeconds: return 10000;
    case ExportPeriod::Minute: return 60000;
    case ExportPeriod::TenMinutes: return 600000;
    case ExportPeriod::Hour: return 3600000;
    case ExportPeriod::None: break;
    }
    return 0;
}

qint64 ExportRowOf(qint64 sample, qint64 first, qint64 last, const std::vector<PeriodRow>& periods) {
    if (sample < first || sample > last) return -1;
    if (periods.empty()) return sample - first;
    // The last period that starts at or before the sample: with firsts 0, 60 and 120, sample 75
    // finds the entry at 120, index 2, hence row 1.
    const auto it = std::upper_bound(periods.begin(), periods.end(), sample,
                                     [](qint64 s, const PeriodRow& p) { return s < p.first; });
    return qint64(it - periods.begin()) - 1;
}

std::vector<PeriodRow> PeriodRows(const TRecording& rec, qint64 from, qint64 to, ExportPeriod p) {
    std::vector<PeriodRow> rows;
    const qint64 ms = ExportPeriodMs(p);
    if (ms <= 0 || to < from) return rows;
    constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 current = kNone;
    for (qint64 i = from; i <= to; ++i) {
        // Whole milliseconds of the date-time, as its text rounds them, so that a sample at
        // 12:00:00.000 falls in the period that starts then.
        const double t = rec.TimeAxis[std::size_t(i)];
        const double x = std::nearbyint(t * 86400000.0);
        // By minutes, t = 0.50001 is 43200864 ms, period 720, and its row starts at 720 * 60000 /
        // 86400000 = 0.5. Times that are not finite or too large share the mark kNone + 1 and keep
        // their own t as start.
        const qint64 period = std::isfinite(x) && std::fabs(x) < 9e18 ? qint64(std::floor(x / double(ms))) : kNone + 1;
        // Only the previous sample's period counts, so a clock set back opens a second row for a
        // period seen before. The rows thus stay contiguous and ascending by sample, as
        // ExportRowOf's search needs.
        if (period != current || rows.empty()) {
            current = period;
            rows.push_back({i, i, period == kNone + 1 ? t : double(period) * double(ms) / 86400000.0});
        } else {
            rows.back().last = i;
        }
    }
    return rows;
}

bool PeriodFigures(const TKanal& ch, qint64 first, qint64 last, float& minimum, double& mean, float& maximum) {
    // A channel may hold fewer samples than the range asks for; the row then uses those it has.
    const qint64 end = std::min<qint64>(last, qint64(ch.SampleCount()) - 1);
    const float* v = ch.Values().data();
    double sum = 0;
    qint64 count = 0;
    for (qint64 i = first; i <= end; ++i) {
        const float x = v[i];
        if (!std::isfinite(x)) continue;
        if (count == 0) minimum = maximum = x;
        minimum = x < minimum ? x : minimum;
        maximum = x > maximum ? x : maximum;
        sum += x;
        ++count;
    }
    // Without a finite sample the three results stay as the caller passed them.
    if (count == 0) return false;
    mean = sum / double(count);
    return true;
}

std::size_t TRowComments::LowerBound(qint64 row) const {
    return std::size_t(
        std::lower_bound(m_rows.begin(), m_rows.end(), row, [](const Entry& e, qint64 r) { return e.row < r; }) -
        m_rows.begin());
}

namespace {

// A comment's text without its kind letter: its whole character, should it be no ASCII letter.
std::string_view CommentTextOf(const TRecording& rec, int comment) {
    const std::string_view all = rec.Comments[comment].Utf8;
    std::size_t skip = 1;
    while (skip < all.size() && (static_cast<unsigned char>(all[skip]) & 0xC0) == 0x80) ++skip;
    // An empty comment has skip = 1 past its end; the min keeps substr from throwing.
    return all.substr(std::min(skip, all.size()));
}

// text at the end of bytes, CR LF and CR as LF.
void AppendLines(std::string& bytes, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            bytes += text[i];
        } else {
            bytes += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
}

}  // namespace

void TRowComments::Push(const TRecording& rec, int row, int comment, std::string_view joiner) {
    const std::string_view text = CommentTextOf(rec, comment);
    if (!m_rows.empty() && m_rows.back().row == row) {
        // A further comment of the row: the row's text is joined in the buffer, where only the
        // last entry's bytes can grow.
        Entry& e = m_rows.back();
        // text and offset share a union, so the view of the first text must be taken before offset
        // overwrites the pointer. That text holds no CR, or it would be in the buffer already, and
        // can be appended unchanged.
        if (!e.inBuffer) {
            const std::string_view first(e.text, e.length);
            e.offset = m_bytes.size();
            e.inBuffer = 1;
            m_bytes.append(first);
        }
        m_bytes.append(joiner);
        AppendLines(m_bytes, text);
        // "a" and "b" joined by " | " give length 5.
        e.length = std::uint32_t(m_bytes.size() - e.offset);
        return;
    }
    Entry e{};
    e.row = row;
    if (text.find('\r') == std::string_view::npos) {
        e.text = text.data();
        e.length = std::uint32_t(text.size());
        e.inBuffer = 0;
    } else {
        e.offset = m_bytes.size();
        e.inBuffer = 1;
        AppendLines(m_bytes, text);
        e.length = std::uint32_t(m_bytes.size() - e.offset);
    }
    m_rows.push_back(e);
}

void TRowComments::Build(const TRecording& rec, std::vector<Item>& items, std::string_view joiner) {
    // Stable, so that comments of one row keep their list order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.row < b.row; });
    // Drops the entries the constructor pushed before it met a row out of order.
    m_rows.clear();
    m_bytes.clear();
    for (const Item& it : items) Push(rec, it.row, it.comment, joiner);
}

}  // namespace kav

#pragma once
// What the values exports (CSV and workbook) write row by row: the comments of each row as UTF-8
// in one buffer, and the rows of an export by periods (a second, ten seconds, a minute, ten
// minutes, an hour), each with its start and the samples it takes.

#include "core/model/recording.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

enum class ExportPeriod { None, Second, TenSeconds, Minute, TenMinutes, Hour };

// "1s", "10s", "1min", "10min", "1h" (empty for None), and back.
QString ExportPeriodName(ExportPeriod p);
std::optional<ExportPeriod> ExportPeriodOf(const QString& name);
// The period's length in milliseconds (0 for None).
qint64 ExportPeriodMs(ExportPeriod p);
// The periods from the shortest.
constexpr ExportPeriod kExportPeriods[] = {ExportPeriod::Second, ExportPeriod::TenSeconds, ExportPeriod::Minute,
                                           ExportPeriod::TenMinutes, ExportPeriod::Hour};

// A row of an export by periods: the samples first..last (a run of samples in one period of the
// clock, counted from midnight) and the period's start.
struct PeriodRow {
    qint64 first = 0, last = 0;
    TDateTime start = 0;
};
std::vector<PeriodRow> PeriodRows(const TRecording& rec, qint64 from, qint64 to, ExportPeriod p);

// The row of `sample` in an export of the samples first..last: one row per sample, or the row of
// `periods` (their PeriodRows, empty for none) that holds it; -1 outside.
qint64 ExportRowOf(qint64 sample, qint64 first, qint64 last, const std::vector<PeriodRow>& periods);

// Minimum, mean and maximum of a channel's finite samples first..last; false when it has none.
bool PeriodFigures(const TKanal& ch, qint64 first, qint64 last, float& minimum, double& mean, float& maximum);

// The texts of the comments by row: for each row that has any, the live comments without their
// kind letter (CR LF and CR as LF) in list order, joined by `joiner`. rowOf gives the row of a
// sample (or -1: left out). A row's one comment is read where the list holds it; only joined or
// changed texts are copied, into one buffer. The list must outlive this.
class TRowComments {
public:
    template <typename RowOf>
    TRowComments(const TRecording& rec, RowOf rowOf, std::string_view joiner) {
        // A log's comments come in the order of their samples: their entries are made as they are
        // met. Only when edits moved some are they gathered and sorted by row first.
        // (Reserved room that is never filled is never touched: it costs no memory.)
        m_rows.reserve(std::size_t(rec.Comments.size()));
        bool ordered = true;
        int k = 0;
        for (const TCommentList::Item c : rec.Comments) {
            const qint64 row = c.IsEmpty() ? -1 : rowOf(c.SampleIndex);
            if (row >= 0) {
                if (!m_rows.empty() && row < m_rows.back().row) {
                    ordered = false;
                    break;
                }
                Push(rec, int(row), k, joiner);
            }
            ++k;
        }
        if (ordered) return;
        std::vector<Item> items;
        k = 0;
        for (const TCommentList::Item c : rec.Comments) {
            const qint64 row = c.IsEmpty() ? -1 : rowOf(c.SampleIndex);
            if (row >= 0) items.push_back({int(row), k});
            ++k;
        }
        Build(rec, items, joiner);
    }

    std::size_t Size() const { return m_rows.size(); }
    qint64 Row(std::size_t k) const { return m_rows[k].row; }
    std::string_view Text(std::size_t k) const {
        const Entry& e = m_rows[k];
        return {e.inBuffer ? m_bytes.data() + e.offset : e.text, e.length};
    }
    // The first entry whose row is row or after.
    std::size_t LowerBound(qint64 row) const;

private:
    struct Item {
        int row;
        int comment;
    };
    // 16 bytes: a pointer into the list, or an offset into the buffer.
    struct Entry {
        union {
            const char* text;
            std::size_t offset;
        };
        int row;
        std::uint32_t length : 31;
        std::uint32_t inBuffer : 1;
    };
    // The comment `comment` on row `row`, which is no row before the last entry's.
    void Push(const TRecording& rec, int row, int comment, std::string_view joiner);
    void Build(const TRecording& rec, std::vector<Item>& items, std::string_view joiner);

    std::vector<Entry> m_rows;
    std::string m_bytes;
};

}  // namespace kav

/*
 * Builds the XML of one worksheet as a string, adding rows from top to bottom. The figures of the
 * daily window are computed once for the given channels; each channel then gets a heading row, a
 * row per night and a row over all nights. Headings and the first three cells of a row come from
 * the table of texts, while the other cells are written from the unrounded figures, so the column
 * order here must match that table's. A running row number links the blocks.
 */
#include "core/ops/xlsxlongterm.h"

#include "core/model/units.h"
#include "core/ops/longtermtable.h"
#include "core/ops/xlsxcells.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "core/view/dailywindow.h"
#include "core/view/heatmapgrid.h"

#include <charconv>
#include <cmath>

namespace kav {
namespace {

// A row of cells: texts as inline strings, numbers as numbers, NaN as no cell.
class TSheetRow {
public:
    // The constructor opens the row element and the destructor closes it, so a row must go out of
    // scope before the next one is made; otherwise the two would nest in the shared string. Hence
    // the extra braces around the title and heading rows.
    TSheetRow(std::string& xml, int row) : m_xml(xml), m_row(row) { m_xml += "<row r=\"" + std::to_string(row) + "\">"; }
    ~TSheetRow() { m_xml += "</row>"; }
    void Text(const QString& text) {
        m_xml += XlsxStringCell(Ref(), 0, text.toStdString());
        ++m_col;
    }
    // A value that is not finite writes no cell but still moves on a column, so the values after
    // it stay under their headings. The cell reference makes such gaps possible. to_chars writes a
    // decimal point whatever the locale, as the XML needs, and its shortest exact form fits the
    // buffer.
    void Number(double v) {
        if (std::isfinite(v)) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            m_xml += "<c r=\"" + Ref() + "\"><v>" + std::string(buf, r.ptr) + "</v></c>";
        }
        ++m_col;
    }

private:
    std::string Ref() const { return XlsxColumnName(m_col) + std::to_string(m_row); }
    std::string& m_xml;
    int m_row;
    int m_col = 0;
};

}  // namespace

std::string LongTermSheetXml(const TRecording& rec, const std::vector<int>& channels) {
    if (!SpansSeveralDays(rec) || channels.empty()) return {};
    DailyWindowOptions opt;  // the sleep window
    const std::optional<DailyWindowFigures> f = ComputeDailyWindowFigures(rec, channels, opt);
    if (!f || f->Nights.empty()) return {};
    const QLocale loc = LanguageLocale(CurrentLanguage());
    std::string rows;
    // Row numbers start at 1 and must rise through the sheet. With three nights, the title is row
    // 1, the first channel's heading row 3, its nights rows 4 to 6, all nights row 7, and the next
    // channel's heading row 9.
    int r = 1;
    {
        TSheetRow title(rows, r++);
        title.Text(Tr(TextId::ReportLongTermHeading).arg(DailyWindowText(f->Window)));
    }
    for (const ChannelWindowFigures& c : f->Channels) {
        const TKanal& k = *rec.Channel(c.Channel);
        const LongTermTable t = BuildLongTermTable(c, k, f->Window, loc);
        ++r;  // a blank row between the channels
        {
            TSheetRow head(rows, r++);
            head.Text(NameWithUnit(k.DisplayName(), k.UnitText));
            // The times above the levels in hours, the shares in percent.
            const qsizetype levels = qsizetype(c.All.Levels.size()), first = 12;
            for (qsizetype i = 1; i < t.Header.size(); ++i)
                head.Text(t.Header[i] + (i >= first && i < first + levels ? QStringLiteral(" [h]")
                                         : i >= first + levels            ? QStringLiteral(" [%]")
                                                                          : QString()));
        }
        // The nights first, then the total: the order in which t.Rows is read by the same index.
        // The pointers refer into c, which outlives them.
        std::vector<const LongTermFigures*> all;
        for (const LongTermFigures& n : c.Nights) all.push_back(&n);
        all.push_back(&c.All);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const LongTermFigures& n = *all[i];
            const QStringList& cells = t.Rows[i];
            TSheetRow row(rows, r++);
            // The night, its first and last sample as the table writes them; then the figures as
            // numbers: hours, samples, the values, the time above each level in hours, the shares.
            row.Text(cells[0]);
            row.Text(cells[1]);
            row.Text(cells[2]);
            row.Number(n.Hours());
            row.Number(double(n.Samples));
            for (double v : {n.Minimum, n.Maximum, n.Mean, n.Median, n.GeometricMean, n.Percentile95, n.TimeWeightedMean})
                row.Number(v);
            // Seconds to hours: 5400 becomes 1.5.
            for (double s : n.TimeAbove) row.Number(s / 3600.0);
            // Shares are fractions, so 0.25 is written as 25. Without samples a share has no
            // meaning, and NAN leaves the cell empty.
            if (n.HasLevels)
                for (double s : n.ShareByLevel) row.Number(n.Samples > 0 ? 100 * s : NAN);
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetViews><sheetView "
           "workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" "
           "width=\"22.7109375\" customWidth=\"1\"/><col min=\"2\" max=\"40\" width=\"13.7109375\" "
           "customWidth=\"1\"/></cols>"
           "<sheetData>" +
           rows +
           "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

}  // namespace kav

#include "core/ops/xlsxexport.h"

#include "core/base/atomicfile.h"
#include "core/io/logwriter.h"
#include "core/model/units.h"
#include "core/text/texts.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <array>
#include <cmath>
#include <memory>

namespace kav {
namespace {

constexpr int kProgressRows = 1 << 14;
constexpr int kDecimalKinds = 4;  // 0 to 3 decimals
constexpr int kLevelKinds = 5;    // no levels, then levels 0 to 3

// Light tints of the graph's level colours, readable behind black figures.
constexpr std::array<lxw_color_t, kLevelKinds> kLevelFill = {LXW_COLOR_WHITE, 0xC6EFCE, 0xFFF2A8, 0xFFC7CE,
                                                                0xF0C8F7};

struct WorkbookDeleter {
    void operator()(lxw_workbook* wb) const {
        if (wb) workbook_close(wb);  // only on failure paths: the success path closes and releases
    }
};

[[noreturn]] void Refuse(const QString& path, const QString& why) {
    throw KavError(Tr(TextId::FileCannotWrite).arg(path, why));
}

QByteArray Utf8(const QString& s) { return s.toUtf8(); }

// "A", "B", …, "Z", "AA": a column's letters for chart ranges.
QByteArray ColumnName(int col) {
    QByteArray name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26) name.prepend(char('A' + (c - 1) % 26));
    return name;
}

}  // namespace

bool IsXlsxName(const QString& path) { return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive); }

bool ExportXlsxFile(const QString& path, const TRecording& rec, const CsvExportOptions& opt,
                    const CsvProgress& progress) {
    const qint64 total = CheckedExportRows(rec, opt);
    if (total > kXlsxMaxSamples)
        Refuse(path, Tr(TextId::XlsxTooManyRows)
                         .arg(kXlsxMaxSamples)
                         .arg(total));

    // The library writes to a file name: the workbook is made in a private folder and then copied
    // through the atomic writer, so that the target is replaced only when it is complete.
    TAtomicFile out(path);
    QTemporaryDir work;
    if (!work.isValid()) Refuse(path, Tr(TextId::XlsxNoTemporaryFolder).arg(work.errorString()));
    const QByteArray scratch = QFile::encodeName(work.filePath(QStringLiteral("values.xlsx")));
    const QByteArray tmpdir = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    std::unique_ptr<lxw_workbook, WorkbookDeleter> wb(workbook_new_opt(scratch.constData(), &options));
    if (!wb) Refuse(path, Tr(TextId::XlsxNotCreated));
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), "Values");
    if (!ws) Refuse(path, Tr(TextId::XlsxNotCreated));

    lxw_format* header = workbook_add_format(wb.get());
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* timeFormat = workbook_add_format(wb.get());
    format_set_num_format(timeFormat, "yyyy-mm-dd hh:mm:ss.000");
    lxw_format* wrap = workbook_add_format(wb.get());
    format_set_text_wrap(wrap);
    // One format per number of decimals and level.
    std::array<std::array<lxw_format*, kLevelKinds>, kDecimalKinds> valueFormat{};
    static const char* const kNumberFormat[kDecimalKinds] = {"0", "0.0", "0.00", "0.000"};
    for (int d = 0; d < kDecimalKinds; ++d)
        for (int l = 0; l < kLevelKinds; ++l) {
            lxw_format* f = workbook_add_format(wb.get());
            format_set_num_format(f, kNumberFormat[d]);
            if (l > 0) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kLevelFill[std::size_t(l)]);
            }
            valueFormat[std::size_t(d)][std::size_t(l)] = f;
        }

    std::vector<const TKanal*> channels;
    for (int c : opt.Channels) channels.push_back(rec.Channel(c));
    const int commentCol = int(channels.size()) + 1;
    worksheet_set_column(ws, 0, 0, 24, nullptr);
    if (!channels.empty()) worksheet_set_column(ws, 1, lxw_col_t(channels.size()), 14, nullptr);
    worksheet_set_column(ws, lxw_col_t(commentCol), lxw_col_t(commentCol), 40, nullptr);
    worksheet_freeze_panes(ws, 1, 0);

    // Texts are strings to the workbook, never formulas: no apostrophe is needed.
    worksheet_write_string(ws, 0, 0, "Time", header);
    for (std::size_t k = 0; k < channels.size(); ++k)
        worksheet_write_string(ws, 0, lxw_col_t(k + 1), Utf8(ExportColumnTitle(*channels[k])).constData(), header);
    worksheet_write_string(ws, 0, lxw_col_t(commentCol), "Comment", header);

    const auto comments = CommentsBySample(rec);
    auto nextComment = std::lower_bound(comments.begin(), comments.end(), opt.From,
                                        [](const auto& c, int sample) { return c.first < sample; });
    if (progress && !progress(0)) return false;
    lxw_row_t row = 1;
    for (qint64 i = opt.From; i < opt.From + total; ++i, ++row) {
        // The log's date-times count days from 30 Dec 1899, as spreadsheets do.
        worksheet_write_number(ws, row, 0, rec.TimeAxis[std::size_t(i)], timeFormat);
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const TKanal* ch = channels[k];
            if (i >= ch->SampleCount()) continue;
            const float v = ch->Values()[std::size_t(i)];
            if (!std::isfinite(v)) continue;
            const int level = EvaluationLevel(ch->UnitCode, v) + 1;
            worksheet_write_number(ws, row, lxw_col_t(k + 1), RoundAsLogged(v),
                                   valueFormat[std::size_t(LogValueDecimals(v))][std::size_t(level)]);
        }
        if (nextComment != comments.end() && nextComment->first == i) {
            worksheet_write_string(ws, row, lxw_col_t(commentCol), Utf8(nextComment->second).constData(), wrap);
            ++nextComment;
        }
        if (progress && (i - opt.From) % kProgressRows == kProgressRows - 1 &&
            !progress(0.95 * double(i - opt.From + 1) / double(total)))
            return false;
    }

    // A chart sheet: one line per channel over time.
    if (!channels.empty() && total > 0) {
        lxw_chart* chart = workbook_add_chart(wb.get(), LXW_CHART_SCATTER_STRAIGHT);
        const QByteArray last = QByteArray::number(qint64(row));
        for (std::size_t k = 0; k < channels.size(); ++k) {
            const QByteArray col = ColumnName(int(k + 1));
            const QByteArray x = "=Values!$A$2:$A$" + last;
            const QByteArray y = "=Values!$" + col + "$2:$" + col + "$" + last;
            lxw_chart_series* series = chart_add_series(chart, x.constData(), y.constData());
            chart_series_set_name(series, QByteArray("=Values!$" + col + "$1").constData());
        }
        chart_title_off(chart);
        chart_axis_set_num_format(chart->x_axis, "hh:mm:ss");
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        lxw_chartsheet* sheet = workbook_add_chartsheet(wb.get(), "Chart");
        if (sheet) chartsheet_set_chart(sheet, chart);
    }

    const lxw_error err = workbook_close(wb.release());
    if (err != LXW_NO_ERROR) Refuse(path, QString::fromUtf8(lxw_strerror(err)));
    QFile made(QFile::decodeName(scratch));
    if (!made.open(QIODevice::ReadOnly)) Refuse(path, made.errorString());
    while (!made.atEnd()) {
        const QByteArray chunk = made.read(1 << 20);
        if (chunk.isEmpty() && made.error() != QFile::NoError) Refuse(path, made.errorString());
        out.Write(chunk);
    }
    out.Commit();
    if (progress) progress(1);
    return true;
}

}  // namespace kav

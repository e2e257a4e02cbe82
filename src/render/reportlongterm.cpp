/*
 * Turns the evaluated long-term and comparison results of a report into headings, notes, tables
 * and pictures appended through the document builder. Two entry points test which optional results
 * are present and pass them to helpers, each section opening with a level 2 heading on a new page.
 * Tables are created with their full number of rows and then filled cell by cell, while charts are
 * recorded into a QPicture and hung in a borderless one-cell table. Channels are looked up by
 * index in the recording and dereferenced at once, so the chapter must belong to the recording
 * passed with it.
 */
#include "render/reportlongterm.h"

#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/ops/longtermtable.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "core/view/viewstats.h"
#include "render/heatmap.h"
#include "render/longtermchart.h"
#include "render/overlay.h"
#include "render/reporttext.h"

#include <QPainter>
#include <QPen>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kav {
namespace {

// The width of the pictures on the page (96 units per inch), that of the report's graphs.
constexpr int kWidth = kReportGraphWidth;

// Runs paint once, before returning, so callers may capture locals by reference; only the recorded
// picture outlives the call. Coordinates are page units from (0, 0) to (width, height).
void Picture(TDocBuilder& w, int width, int height, const std::function<void(QPainter&)>& paint) {
    auto picture = std::make_shared<QPicture>();
    {
        // The inner scope ends the painter, which completes the recording before the picture is
        // handed to the document.
        QPainter p(picture.get());
        QFont f(QString::fromLatin1(kReportFontFamily));
        f.setPixelSize(11);
        p.setFont(f);
        paint(p);
    }
    // In a cell of a table without borders: a table row that does not fit goes to the next page
    // whole, where a picture standing alone at a page's foot could be cut off.
    TDocTable& t = w.Table(1, {100}, 0, false);
    // The table reference points into the document's vector of blocks, so the cell is filled
    // before another block is added and may move it.
    t.Rows[0][0].Image = std::make_shared<TDocImage>(TDocImage{picture, QSize(width, height), false});
}

// A negative class means there is none and shows as a dash.
QString ClassName(int c) { return c < 0 ? QStringLiteral("–") : ReportLevelName(c); }

void AddLongTerm(TDocBuilder& w, const TRecording& rec, const TReportChapter& c) {
    const TReportLongTerm& lt = *c.LongTerm;
    const QLocale loc = LanguageLocale(CurrentLanguage());
    w.Heading(Tr(TextId::ReportLongTermHeading)
                  .arg(MinuteOfDayText(lt.Window.FromMinute) + QStringLiteral("–") + MinuteOfDayText(lt.Window.ToMinute)),
              2, true);
    // One night with a clock change in one channel is enough to set this for the note, which
    // covers all channels.
    const bool clockChange = std::any_of(lt.Figures.begin(), lt.Figures.end(), [](const ChannelWindowFigures& f) {
        return std::any_of(f.Nights.begin(), f.Nights.end(), [](const LongTermFigures& n) { return n.ClockChange; });
    });
    w.Note(Tr(TextId::ReportLongTermNote) + u' ' + LongTermNotesText(lt.MedianIntervalMs, clockChange, loc));
    for (const ChannelWindowFigures& f : lt.Figures) {
        const TKanal& k = *rec.Channel(f.Channel);
        // The channel with its unit heads the nights' column (a heading of its own could be left
        // alone at a page's foot).
        const LongTermTable t = BuildLongTermTable(f, k, lt.Window, loc, false);
        // Too many columns for one page: the figures, then the time above the levels and the shares.
        std::vector<int> first = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
        // Both lists hold column indices into t. Column 0, the nights, leads each table so that
        // the second can be read by itself; column 4 is in neither list.
        std::vector<int> second = {0};  // filled below
        for (int col = 12; col < int(t.Header.size()); ++col) second.push_back(col);
        for (const std::vector<int>* cols : {&first, &second}) {
            // The second list holds nothing but column 0 when t has 12 columns or fewer. Skipping
            // it also keeps the division below from dividing by zero.
            if (cols->size() < 2) continue;
            std::vector<double> widths{17};
            // The first column takes 17 percent and the others share the remaining 83: the 10
            // others of the first table get 8.3 each.
            for (std::size_t i = 1; i < cols->size(); ++i) widths.push_back(83.0 / double(cols->size() - 1));
            TDocTable& table = w.Table(int(t.Rows.size()) + 1, widths);
            for (std::size_t i = 0; i < cols->size(); ++i)
                Cell(table, 0, int(i), i == 0 ? NameWithUnit(k.DisplayName(), k.UnitText) : t.Header[(*cols)[i]], QColor(),
                     i > 0 ? Qt::AlignRight : Qt::AlignLeft);
            for (std::size_t r = 0; r < t.Rows.size(); ++r)
                for (std::size_t i = 0; i < cols->size(); ++i) {
                    // The shares are the last four columns of t. With 20 columns, column 16 gives
                    // share 0 and column 19 share 3, while column 15 gives -1 and stays without a
                    // fill.
                    const int col = (*cols)[i];
                    // A share's cell in its class's colour.
                    const int share = f.All.HasLevels ? col - (int(t.Header.size()) - 4) : -1;
                    Cell(table, int(r) + 1, int(i), t.Rows[r][col], share >= 0 ? EvaluationBandColor(share) : QColor(),
                         i > 0 ? Qt::AlignRight : Qt::AlignLeft);
                    // The last row of t stands out in bold. Cell() leaves Bold alone, so it is set
                    // directly, one row further down because of the header.
                    if (r + 1 == t.Rows.size()) table.Rows[r + 1][i].Bold = true;
                }
        }
        if (f.All.HasLevels && !f.Nights.empty())
            Picture(w, kWidth, 220, [&](QPainter& p) { PaintShareChart(p, QRect(0, 0, kWidth, 220), f, k); });
    }
}

void AddHeatMaps(TDocBuilder& w, const TRecording& rec, const TReportChapter& c) {
    w.Heading(Tr(TextId::ReportHeatMapHeading), 2, true);
    w.Note(Tr(TextId::ReportHeatMapNote));
    for (const TReportHeatMap& h : c.HeatMaps) {
        const int rows = std::max<int>(1, int(h.Grid.Days.size()));
        // 86 units plus 20 per day, capped at 900: 7 days give 226, while 41 days would give 906
        // and are held to 900. An empty grid counts as one row.
        const int height = std::min(900, 4 * 14 + 30 + rows * 20);
        Picture(w, kWidth, height, [&](QPainter& p) {
            PaintHeatMap(p, QRect(0, 0, kWidth, height), h.Grid, *rec.Channel(h.ChannelIndex), HeatMapValue::Maximum);
        });
    }
}

void AddComparison(TDocBuilder& w, const TRecording& rec, const TViewState& view, const TRecording* other,
                   const TReportChapter& c, const GraphOptions& graph) {
    const TReportComparison& cmp = *c.Comparison;
    const QLocale loc = LanguageLocale(CurrentLanguage());
    w.Heading(Tr(TextId::ReportCompareHeading), 2, true);
    const QString align = cmp.Result.Options.Align == CompareAlign::TimeOfDay ? Tr(TextId::CompareAlignTimeOfDay)
                          : cmp.Result.Options.Align == CompareAlign::Window
                              ? Tr(TextId::CompareAlignWindow) + u' ' + DailyWindowText(cmp.Result.Options.Window)
                              : Tr(TextId::CompareAlignStart);
    const QString span = DefaultDateTimeText(cmp.OtherStart) + QStringLiteral(" – ") + DefaultDateTimeText(cmp.OtherEnd);
    // The four texts go into one arg() call, which replaces all places in a single pass, so a "%1"
    // within the file name is not taken for a place to fill.
    w.Note(Tr(TextId::ReportCompareNote)
               .arg(cmp.FileName, span,
                    Tr(cmp.OtherIsBefore ? TextId::ReportCompareBeforeWord : TextId::ReportCompareAfterWord), align));
    // One row per channel and figure: channel, figure, before, after, reduction.
    const QString figures[kCompareFigureCount] = {Msg(MsgId::Maximum), Msg(MsgId::Average), Tr(TextId::LongTermMedian),
                                                  Msg(MsgId::N95thPercentile)};
    // The header, then one row per figure and one for the classes of each channel: with four
    // figures, two channels need 1 + 2 * 5 = 11 rows.
    const int rows = 1 + int(cmp.Result.Channels.size()) * (kCompareFigureCount + 1);
    TDocTable& t = w.Table(rows, {26, 24, 17, 17, 16});
    Cell(t, 0, 0, Msg(MsgId::Channel));
    Cell(t, 0, 1, Tr(TextId::ReportCompareFigure));
    Cell(t, 0, 2, Tr(TextId::CompareBefore), QColor(), Qt::AlignRight);
    Cell(t, 0, 3, Tr(TextId::CompareAfter), QColor(), Qt::AlignRight);
    Cell(t, 0, 4, Tr(TextId::CompareReduction), QColor(), Qt::AlignRight);
    // r runs on through all channels and must advance exactly as the row count above assumes, as
    // Cell() does not check its indices.
    int r = 1;
    for (const ChannelComparison& cc : cmp.Result.Channels) {
        const QString head = NameWithUnit(cc.DisplayName, cc.UnitText);
        // f selects the name, both values and the reduction alike, so the names must stay in the
        // order CompareFigureValue() uses.
        for (int f = 0; f < kCompareFigureCount; ++f, ++r) {
            Cell(t, r, 0, f == 0 ? head : QString());
            Cell(t, r, 1, figures[f]);
            const double b = CompareFigureValue(cc.BeforeFigures, f), a = CompareFigureValue(cc.AfterFigures, f);
            // Before and after are each coloured by their own level; a unit whose first limit is
            // not above 0 gets no fill.
            Cell(t, r, 2, LongTermValueText(b, loc),
                 EvaluationLimit(cc.UnitCode, 0) > 0 ? EvaluationBandColor(EvaluationLevel(cc.UnitCode, b)) : QColor(),
                 Qt::AlignRight);
            Cell(t, r, 3, LongTermValueText(a, loc),
                 EvaluationLimit(cc.UnitCode, 0) > 0 ? EvaluationBandColor(EvaluationLevel(cc.UnitCode, a)) : QColor(),
                 Qt::AlignRight);
            Cell(t, r, 4, ReductionText(cc.Reduction[std::size_t(f)], loc), QColor(), Qt::AlignRight);
        }
        Cell(t, r, 1, Tr(TextId::CompareClasses));
        Cell(t, r, 2, ClassName(cc.ClassBefore), QColor(), Qt::AlignRight);
        Cell(t, r, 3, ClassName(cc.ClassAfter), QColor(), Qt::AlignRight);
        ++r;
    }
    // This recording's view with the other one drawn over it as aligned.
    if (!other || !view.RangeValid(rec) || cmp.Result.Channels.empty()) return;
    GraphOverlay overlay;
    overlay.Other = other;
    // The sign depends on which recording is the overlay: an offset of 7 days is applied as 7 when
    // the other is the earlier one, as -7 when it is the later.
    overlay.OffsetDays = cmp.OtherIsBefore ? cmp.Result.OffsetDays : -cmp.Result.OffsetDays;
    overlay.Label = Tr(cmp.OtherIsBefore ? TextId::CompareBeforeLabel : TextId::CompareAfterLabel).arg(cmp.FileName);
    // In each pair this recording's channel comes first and the other's second.
    for (const ChannelComparison& cc : cmp.Result.Channels)
        overlay.Pairs.emplace_back(cmp.OtherIsBefore ? cc.After : cc.Before, cmp.OtherIsBefore ? cc.Before : cc.After);
    // A copy, so the caller's options stay as they are. It points to the local overlay, which
    // lives until Picture() has finished painting.
    GraphOptions opt = graph;
    opt.onScreen = false;
    opt.lightGrid = true;
    opt.overlay = &overlay;
    opt.pyramids = nullptr;
    const TViewStats stats = RangeStatistics(rec, view, false, kWidth);
    constexpr int kHeight = 420;
    Picture(w, kWidth, kHeight, [&](QPainter& p) {
        p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::white);
        PaintGraph(p, TRect{0, 0, kWidth, kHeight}, rec, view, stats, opt);
        p.setPen(QPen(Qt::black, 1));
        // A one-unit pen draws the right and bottom edges at x + width and y + height, so one less
        // keeps the frame inside the picture.
        p.drawRect(QRect(0, 0, kWidth - 1, kHeight - 1));
    });
}

}  // namespace

void AddLongTermBlocks(TDocBuilder& w, const TRecording& rec, const TViewState& view, const TRecording* other,
                       const TReportChapter& c, const GraphOptions& graph) {
    if (c.LongTerm) AddLongTerm(w, rec, c);
    // Without this test an empty list would still produce a page with a heading and a note.
    if (!c.HeatMaps.empty()) AddHeatMaps(w, rec, c);
    if (c.Comparison) AddComparison(w, rec, view, other, c, graph);
}

void AddMultiPointComparisonBlocks(TDocBuilder& w, const TReportModel& m) {
    if (!m.MultiPointComparison) return;
    const TReportMultiPointComparison& c = *m.MultiPointComparison;
    const QLocale loc = LanguageLocale(CurrentLanguage());
    // The names are put in order of time, whichever of the two files the report is about.
    const QString before = c.OtherIsBefore ? c.OtherFileName : c.FileName,
                  after = c.OtherIsBefore ? c.FileName : c.OtherFileName;
    w.Heading(Tr(TextId::ReportCompareMultiPoint).arg(before, after), 2, true);
    const ComparisonTable t = BuildComparisonTable(c.Result, loc, ClassName);
    // The six widths add up to 100 and bound the columns of t, since the loops below follow its
    // header. Columns 1 to 4 are right-aligned, the first and last left-aligned.
    TDocTable& table = w.Table(int(t.Rows.size()) + 1, {26, 10, 16, 16, 14, 18});
    for (int col = 0; col < int(t.Header.size()); ++col)
        Cell(table, 0, col, t.Header[col], QColor(), col > 0 && col < 5 ? Qt::AlignRight : Qt::AlignLeft);
    for (std::size_t r = 0; r < t.Rows.size(); ++r)
        for (int col = 0; col < int(t.Header.size()); ++col)
            Cell(table, int(r) + 1, col, t.Rows[r][col], QColor(), col > 0 && col < 5 ? Qt::AlignRight : Qt::AlignLeft);
}

}  // namespace kav

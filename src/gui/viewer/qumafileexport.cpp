// The viewer's exports to files: the pictures of the clipboard copies as PNG, SVG or PDF, and the
// values of the shown channels as a spreadsheet file.
#include "gui/viewer/qumaform.h"

#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/pictureexport.h"
#include "gui/app/progressform.h"
#include "gui/app/prompts.h"
#include "render/exports.h"
#include "core/view/viewstats.h"
#include "core/ops/csvexport.h"
#include "core/ops/xlsxexport.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/exportvaluesform.h"
#include "gui/viewer/neupaintbox.h"
#include "gui/app/outputprompt.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>
#include <memory>

namespace kav {

namespace {

// Below this many cells the file is written before a progress window could even be seen.
constexpr qint64 kProgressCells = 2'000'000;

}  // namespace

// Needs M_Datei and A_Quit, so the constructor calls it after CreateActions and CreateMenus. The
// actions exist before AssignMnemonics runs and get their letters along with the rest of the menu.
void TQUMAForm::CreateFileExports() {
    const QString datei = QStringLiteral("Datei");
    A_ExportGraph = MakeAction("A_ExportGraph", datei, Tr(TextId::ExportGraph));
    A_ExportAll = MakeAction("A_ExportAll", datei, Tr(TextId::ExportAll));
    A_ExportHisto = MakeAction("A_ExportHisto", datei, Tr(TextId::ExportHistograms));
    A_ExportValues = MakeAction("A_ExportValues", datei, Tr(TextId::ExportValuesCommand));
    // The new separator goes directly before Quit, and the four exports go before that separator.
    // They form their own group, and Quit stays apart from them.
    QAction* separator = M_Datei->insertSeparator(A_Quit);
    M_Datei->insertActions(separator, {A_ExportGraph, A_ExportAll, A_ExportHisto, A_ExportValues});
    connect(A_ExportGraph, &QAction::triggered, this, &TQUMAForm::A_ExportGraphExecute);
    connect(A_ExportAll, &QAction::triggered, this, &TQUMAForm::A_ExportAllExecute);
    connect(A_ExportHisto, &QAction::triggered, this, &TQUMAForm::A_ExportHistoExecute);
    connect(A_ExportValues, &QAction::triggered, this, &TQUMAForm::A_ExportValuesExecute);
}

void TQUMAForm::A_ExportGraphExecute() {
    if (m_rec.SampleCount() == 0) return;
    // The graph at its size on the screen, in the form of the copies (as kavsoft-cli graph).
    const int w = std::max(1, GraphPaintbox->width()), h = std::max(1, GraphPaintbox->height());
    GraphOptions opt = GraphOptionsNow();
    QString written;
    ExportPicture(
        this, QSize(w, h),
        [&](QPainter& p) {
            // The screen's statistics, brought up to date as its paint does.
            TViewStats stats;
            try {
                // Computed at the width that is painted below, with the window's own cache and
                // pyramids, so figures the screen already holds can serve again. A failure leaves
                // the callback as text, like the one PaintGraphView returns.
                stats = makestats(m_rec, m_view, m_statsCache, opt.showEdges, w, &m_pyramids);
            } catch (const KavError& e) {
                return e.message();
            }
            return PaintGraphView(p, w, h, m_rec, m_view, stats, opt);
        },
        &written);
    ShowWritten(written);
}

void TQUMAForm::A_ExportAllExecute() {
    // A recording can have samples and still give no histogram picture; an empty size would leave
    // nothing to paint on.
    if (m_rec.SampleCount() == 0 || HistogramsSize(m_rec, m_view).isEmpty()) return;
    GraphOptions opt = GraphOptionsNow();
    QString written;
    ExportPicture(
        this, CopyAllSize(),
        [&](QPainter& p) {
            try {
                PaintCopyAll(p, m_rec, m_view, ScreenStats(), opt);
            } catch (const KavError& e) {
                return e.message();
            }
            return QString();
        },
        &written);
    ShowWritten(written);
}

void TQUMAForm::A_ExportHistoExecute() {
    if (m_rec.SampleCount() == 0 || HistogramsSize(m_rec, m_view).isEmpty()) return;
    QString written;
    ExportPicture(
        this, HistogramsSize(m_rec, m_view),
        [&](QPainter& p) {
            // As Copy histograms: every channel's statistics for the graph's width first.
            const TViewStats stats = makestats(m_rec, m_view, m_statsCache, true, std::max(1, GraphPaintbox->width()));
            PaintHistograms(p, m_rec, m_view, stats);
            return QString();
        },
        &written);
    // The callback ran makestats over m_statsCache, the cache ChannelStats reads for the tree, so
    // the tree is drawn again with what is there now.
    ChannelTree->viewport()->update();
    ShowWritten(written);
}

void TQUMAForm::A_ExportValuesExecute() {
    if (m_rec.SampleCount() == 0 || m_busy) return;
    TExportValuesForm form(this);
    if (form.exec() != QDialog::Accepted) return;
    CsvExportOptions opt = form.Options();
    opt.Channels = m_view.ShownChannels(m_rec.ChannelCount());
    // Both ends are inclusive sample indices, clipped because the view may reach past the
    // recording. With a last index of 999, a view from -50 to 1200 exports 0 to 999. The channels
    // are the shown ones even when the whole recording is chosen.
    opt.From = form.WholeRecording() ? 0 : std::max(0, m_view.ViewFrom);
    opt.To = form.WholeRecording() ? m_rec.LastIndex() : std::min(m_view.ViewTo, m_rec.LastIndex());
    const QString path = Prompts().SaveFileName(
        this, {QStringLiteral("CSV (*.csv)"), Tr(TextId::ExcelWorkbookFilter), Tr(TextId::TextFileFilter)});
    if (path.isEmpty() || !OutputAllowed(this, path, {m_rec.DocumentFileName})) return;

    // Set only after the dialogs, so that their early returns need not undo it. While it is set,
    // loading, saving and closing the window are refused, and m_rec stays as it is under the
    // exporter.
    m_busy = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TProgressForm> progress;
    // Rows times columns, with two columns besides the channels. Three channels over 400,000 rows
    // give exactly 2,000,000 cells and no window; one more row brings it up. The 64-bit casts keep
    // the product of a long recording from overflowing.
    if ((qint64(opt.To) - opt.From + 1) * qint64(opt.Channels.size() + 2) > kProgressCells) {
        progress = std::make_unique<TProgressForm>(this);
        progress->setWindowTitle(WithoutMnemonic(A_ExportValues->text()));
        progress->SetTask(path);
        progress->show();
    }
    QString error;
    QStringList notes;  // a workbook by periods, a comment cut to a cell's length
    try {
        // Called whether or not there is a progress window. It returns true each time, so the
        // window only displays progress and has no say in the export.
        const auto step = [&progress](double fraction) {
            if (progress) progress->Update(fraction);
            return true;
        };
        // The chosen name decides the format: what IsXlsxName does not recognise is written by the
        // CSV exporter, text files included. Only the workbook export can leave notes.
        if (IsXlsxName(path)) ExportXlsxFile(path, m_rec, opt, step, &notes);
        else ExportCsvFile(path, m_rec, opt, step);
    } catch (const KavError& e) {
        error = e.message();
    }
    // The progress window, the busy cursor and the flag go before a message appears, so the user
    // answers it with a normal pointer and a usable window.
    progress.reset();
    QGuiApplication::restoreOverrideCursor();
    m_busy = false;
    if (!error.isEmpty()) {
        Prompts().ShowMessage(this, error);
        return;
    }
    if (!notes.isEmpty()) Prompts().ShowMessage(this, notes.join(u'\n'));
    ShowWritten(path);
}

}  // namespace kav

// The viewer's long-term evaluation: the figures over a daily window, the week picture, and
// the comparison with a second recording (before / after).
#include "gui/viewer/qumaform.h"

#include "core/ops/preparerecording.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/prompts.h"
#include "gui/app/progressform.h"
#include "gui/viewer/channeltree.h"
#include "gui/viewer/compareform.h"
#include "gui/viewer/heatmapform.h"
#include "gui/viewer/longtermform.h"
#include "gui/viewer/neupaintbox.h"
#include "render/overlay.h"
#include "render/report.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>

namespace kav {

// Sets up and runs the evaluations that go beyond a single view: two separate evaluation windows,
// and a second recording laid over the window's own. A comparison lives in one shared state,
// Comparison: CompareWith loads the other recording and installs it, RecomputeComparison computes
// it, and EndComparison drops it. The screen paint, the channel tree and the report read that
// state, and they all treat a missing state or a missing Result as no comparison.
// PrepareComparison computes again when the channels no longer match, so channel operations need
// not know about the comparison.
void TQUMAForm::CreateLongTerm() {
    A_LongTerm = MakeAction("A_LongTerm", QStringLiteral("Extras"), Tr(TextId::LongTermEvaluation));
    A_HeatMap = MakeAction("A_HeatMap", QStringLiteral("Extras"), Tr(TextId::HeatMapCommand));
    // After the value table, the other evaluation of the recording.
    M_Extras->addSeparator();
    M_Extras->addActions({A_LongTerm, A_HeatMap});
    connect(A_LongTerm, &QAction::triggered, this, &TQUMAForm::A_LongTermExecute);
    connect(A_HeatMap, &QAction::triggered, this, &TQUMAForm::A_HeatMapExecute);

    A_CompareWith = MakeAction("A_CompareWith", QStringLiteral("Kanal"), Tr(TextId::CompareWith));
    M_Kanal->addSeparator();
    M_Kanal->addAction(A_CompareWith);
    connect(A_CompareWith, &QAction::triggered, this, &TQUMAForm::A_CompareWithExecute);
    ChannelTree->DrawComparedBox = [this](QPainter& p, const TRect& box, int i) {
        const TComparisonState* c = Comparison.get();
        // Partner is indexed by this recording's channels, and a negative entry means no
        // counterpart. With Partner {1, -1}, channel 0 is drawn and channel 1 returns false. The
        // size test covers a channel appended since the last computation: index 2 is refused there
        // too.
        if (!c || !c->Result || i < 0 || i >= int(c->Partner.size()) || c->Partner[std::size_t(i)] < 0) return false;
        const TKanal& k = *m_rec.Channel(i);
        const TKanal::RangeStats& other = c->ViewStats[std::size_t(i)];
        const TStatsCache::Result mine = ChannelStats(i);
        // ChannelStats gives null for an invalid view; empty figures marked not valid then stand
        // in, so the other recording's side is still passed on.
        DrawComparedStatsBox(p, box, k, mine ? mine->Stats : TKanalstats(), mine && mine->Valid, other.Stats, other.Valid,
                             c->OtherIsBefore);
        return true;
    };
}

void TQUMAForm::A_CompareWithExecute() {
    if (m_busy || m_rec.SampleCount() == 0) return;
    const QString dir = m_rec.DocumentFileName.isEmpty() ? QString() : QFileInfo(m_rec.DocumentFileName).absolutePath();
    const QString name = Prompts().OpenFileName(this, WithoutMnemonic(A_CompareWith->text()),
                                                {QStringLiteral("Log (*.txt *.TXT)"), QStringLiteral("* (*)")}, dir);
    if (name.isEmpty()) return;
    CompareWith(name);
}

// Loads into a recording of its own, so a failed load leaves the window's data and a running
// comparison as they were.
bool TQUMAForm::CompareWith(const QString& name) {
    if (m_busy) return false;
    auto other = std::make_unique<TRecording>();
    LoadResult result;
    QString error;
    {
        m_busy = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<TProgressForm> form;
        LoadProgress hooks;
        // The progress window exists only once the loader calls begin, hence the null test in
        // update.
        hooks.begin = [&](const QString& caption, const QString& text) {
            form = std::make_unique<TProgressForm>(this);
            form->Update(0);
            form->setWindowTitle(caption);
            form->SetTask(text);
            form->show();
        };
        hooks.update = [&](double f) {
            if (form) form->Update(f);
        };
        try {
            result = Loader(*other, name, hooks);
            if (result.outcome == LoadOutcome::Loaded) {
                // The other recording's criteria are chosen as after any load; its figures over
                // this window's view come from the comparison.
                TViewState otherView;
                // A view and cache of their own keep m_view and m_statsCache, which belong to the
                // window's recording, out of the preparation.
                const TStatsCache otherCache;
                PrepareRecording(*other, otherView, otherCache, ShownChannels{}, kStatisticsWidth);
            }
        } catch (const KavError& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = Tr(TextId::NotEnoughMemoryForAction);
        }
        form.reset();
        QGuiApplication::restoreOverrideCursor();
        m_busy = false;
    }
    // Each test runs only while error is still empty, so the first cause found is the one shown. A
    // log that loads but holds no samples is refused last.
    if (error.isEmpty() && result.outcome == LoadOutcome::InvalidFile) error = result.message;
    if (error.isEmpty() && result.outcome != LoadOutcome::Loaded) error = Tr(TextId::CompareNoPairs);
    if (error.isEmpty() && other->SampleCount() == 0) error = Msg(MsgId::InvalidFile);
    if (!error.isEmpty()) {
        Prompts().ShowMessage(this, error);
        return false;
    }
    auto state = std::make_shared<TComparisonState>();
    state->Other = std::move(other);
    state->FileName = name;
    if (Comparison) {  // a new file keeps the alignment chosen before
        state->OtherIsBefore = Comparison->OtherIsBefore;
        state->Options = Comparison->Options;
    }
    // Installed before the computation, because RecomputeComparison works on the member.
    Comparison = state;
    RecomputeComparison();
    if (!CompareForm) CompareForm = new TCompareForm(this, this);
    CompareForm->ShowState();
    CompareForm->show();
    CompareForm->raise();
    // A failed computation has already reset Comparison through EndComparison, so the pointer is
    // tested before its Result.
    return Comparison && Comparison->Result.has_value();
}

void TQUMAForm::RecomputeComparison() {
    if (!Comparison) return;
    // A progress window for long recordings only.
    std::unique_ptr<QProgressDialog> progress;
    // The cast makes the sum 64-bit. 1,500,000 and 600,000 samples give 2,100,000 and a progress
    // window; twice 900,000 stays below the limit, and progress remains null.
    if (qint64(m_rec.SampleCount()) + Comparison->Other->SampleCount() >= 2'000'000)
        progress = CancellableProgress(this, Tr(TextId::CompareComputing));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        Comparison->Compute(m_rec, ProgressCallback(progress.get()));
    } catch (const KavError& e) {
        // Override cursors stack, so each exit path restores exactly once, here before the message
        // box waits for the user.
        QGuiApplication::restoreOverrideCursor();
        Prompts().ShowMessage(this, e.message());
        EndComparison();
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    if (CompareForm) CompareForm->ShowState();
    ChannelTree->viewport()->update();
    RepaintGraph();
}

void TQUMAForm::EndComparison() {
    // Reset comes first so that ShowState and the repaints below already find no comparison. The
    // form is only hidden and serves the next one.
    Comparison.reset();
    if (CompareForm) {
        CompareForm->ShowState();
        CompareForm->hide();
    }
    ChannelTree->viewport()->update();
    RepaintGraph();
}

void TQUMAForm::AddComparisonToReport(TReportOptions& o) const {
    // The daily window is taken over even without a comparison; when the form has no options, o
    // keeps its own value.
    if (LongTermForm)
        if (const std::optional<DailyWindowOptions> w = LongTermForm->Options()) o.LongTermWindow = w->Window;
    if (!Comparison || !Comparison->Result) return;
    // A plain pointer: the recording still belongs to Comparison, which must outlive the use of o.
    o.CompareRecording = Comparison->Other.get();
    o.CompareFileName = Comparison->FileName;
    o.CompareIsBefore = Comparison->OtherIsBefore;
    o.Compare = Comparison->Options;
}

// Runs as part of a paint, so a failed computation shows no message: Result is cleared and the
// graph goes without an overlay. The returned pointer refers into Comparison and is good only
// until that is replaced or ended.
const GraphOverlay* TQUMAForm::PrepareComparison(int width) {
    if (!Comparison) return nullptr;
    // Channels deleted, added or a new recording: pair them again.
    if (Comparison->ChannelsChanged(m_rec)) {
        try {
            Comparison->Compute(m_rec);
        } catch (const KavError&) {
            Comparison->Result.reset();
        }
        if (CompareForm) CompareForm->ShowState();
    }
    // The range must be valid before ViewFrom and ViewTo index TimeAxis.
    if (!Comparison->Result || !m_view.RangeValid(m_rec)) return nullptr;
    // The view is handed over as times, not sample numbers, since the same index means different
    // moments in two recordings.
    Comparison->UpdateViewStats(m_rec, m_rec.TimeAxis[std::size_t(m_view.ViewFrom)],
                                m_rec.TimeAxis[std::size_t(m_view.ViewTo)], width);
    return &Comparison->Overlay;
}

void TQUMAForm::A_LongTermExecute() {
    // Created on first use and kept; later calls bring the same window forward.
    if (!LongTermForm) LongTermForm = new TLongTermForm(this, this);
    LongTermForm->show();
    LongTermForm->raise();
    LongTermForm->activateWindow();
}

void TQUMAForm::A_HeatMapExecute() {
    if (!HeatMapForm) HeatMapForm = new THeatMapForm(this, this);
    HeatMapForm->show();
    HeatMapForm->raise();
    HeatMapForm->activateWindow();
}

void TQUMAForm::FollowLongTerm() {
    // Hidden windows are skipped, so they cost nothing on a repaint.
    if (LongTermForm && LongTermForm->isVisible()) LongTermForm->Follow();
    if (HeatMapForm && HeatMapForm->isVisible()) HeatMapForm->Follow();
}

}  // namespace kav

// The viewer's navigation: zoom and scroll commands, the scroll bar, the wheel, the mouse on the
// graph (dragging, circle zoom, edge threshold, comment and audio clicks) and the cursor read-out.
#include "gui/viewer/qumaform.h"
#include "core/text/texts.h"

#include "gui/viewer/neupaintbox.h"
#include "gui/viewer/playfile.h"
#include "gui/viewer/statusbox.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace kav {

namespace {

// One notch of an ordinary mouse wheel; touch pads send fractions of it.
constexpr int kWheelNotch = 120;

}  // namespace

void TQUMAForm::CreateNavigation() {
    connect(A_Zoom_p, &QAction::triggered, this, [this] { ExecuteNavigation(TNavCommand::ZoomIn); });
    connect(A_Zoom_m, &QAction::triggered, this, [this] { ExecuteNavigation(TNavCommand::ZoomOut); });
    connect(A_Left, &QAction::triggered, this, [this] { ExecuteNavigation(TNavCommand::Left); });
    connect(A_Right, &QAction::triggered, this, [this] { ExecuteNavigation(TNavCommand::Right); });
    connect(A_Viewall, &QAction::triggered, this, &TQUMAForm::A_ViewallExecute);

    connect(GraphScrollbar, &QScrollBar::valueChanged, this, &TQUMAForm::GraphScrollbarScroll);
    // Qt's page step is also the slider's length, which shows the view's span; a click beside the
    // slider jumps by the (smaller) large change instead.
    connect(GraphScrollbar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (!m_largeChange) return;
        if (action == QAbstractSlider::SliderPageStepAdd)
            GraphScrollbar->setSliderPosition(GraphScrollbar->value() + *m_largeChange);
        else if (action == QAbstractSlider::SliderPageStepSub)
            GraphScrollbar->setSliderPosition(GraphScrollbar->value() - *m_largeChange);
    });

    connect(GraphPaintbox, &TNeuPaintbox::MousePressed, this, &TQUMAForm::GraphPaintboxMouseDown);
    connect(GraphPaintbox, &TNeuPaintbox::MouseMoved, this, &TQUMAForm::GraphPaintboxMouseMove);
    connect(GraphPaintbox, &TNeuPaintbox::MouseReleased, this, &TQUMAForm::GraphPaintboxMouseUp);
    connect(GraphPaintbox, &TNeuPaintbox::WheelTurned, this, &TQUMAForm::GraphPaintboxMouseWheel);
    connect(GraphPaintbox, &QWidget::customContextMenuRequested, this, &TQUMAForm::GraphPaintboxContextMenu);
    connect(&MouseMoveTimer, &QTimer::timeout, this, &TQUMAForm::MouseMoveTimerTimer);
}

void TQUMAForm::ExecuteNavigation(TNavCommand command) {
    if (ExecuteNav(m_rec, m_view, command)) RepaintGraph();
}

void TQUMAForm::A_ViewallExecute() {
    ViewAll(m_rec, m_view);
    UpdateScrollbar();
    RepaintGraph();
}

void TQUMAForm::UpdateScrollbar() {
    if (const auto s = ScrollbarState(m_rec, m_view)) {
        const QSignalBlocker block(GraphScrollbar);
        GraphScrollbar->setRange(s->Minimum, std::max(s->Minimum, s->Maximum - s->PageSize));
        GraphScrollbar->setPageStep(s->PageSize);
        GraphScrollbar->setValue(s->Position);
        if (s->LargeChange) m_largeChange = s->LargeChange;
    }
    StatusBox->update();
}

void TQUMAForm::GraphScrollbarScroll(int position) {
    if (ScrollbarScroll(m_rec, m_view, position)) RepaintGraph();
}

void TQUMAForm::GraphPaintboxMouseWheel(QWheelEvent* event) {
    event->accept();
    m_wheelRest += event->angleDelta().y();
    const int x = int(event->position().x());
    bool changed = false;
    while (std::abs(m_wheelRest) >= kWheelNotch) {
        const int notch = m_wheelRest > 0 ? kWheelNotch : -kWheelNotch;
        m_wheelRest -= notch;
        changed = MouseWheel(m_rec, m_view, x, GraphPaintbox->width(), notch) || changed;
    }
    if (changed) RepaintGraph();
}

void TQUMAForm::GraphPaintboxMouseDown(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // A drag of the threshold line changes the edge criterion: undone as one step.
    m_criteriaAtPress = TChannelListState::Of(m_rec, m_view);
    m_mouse.MouseDown(m_rec, m_view, m_graphPaint, event->button(), p.x(), p.y(), A_Edge->isChecked());
}

void TQUMAForm::GraphPaintboxMouseMove(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    ApplyMouseResult(
        m_mouse.MouseMove(m_rec, m_view, m_graphPaint, p.x(), p.y(), GraphPaintbox->width(), GraphPaintbox->height()));
}

void TQUMAForm::GraphPaintboxMouseUp(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const bool thresholdDrag = m_mouse.MouseMode() == mh_threshold;
    const TMouseResult r = m_mouse.MouseUp(m_rec, m_view, m_graphPaint, event->button(), p.x(), p.y(),
                                           GraphPaintbox->width(), GraphPaintbox->height());
    ApplyMouseResult(r);
    GraphPaintbox->SetThresholdLine(std::nullopt);
    const TChannelListState now = TChannelListState::Of(m_rec, m_view);
    // Only the drag counts: a paint meanwhile may have given a channel its default criterion.
    if (thresholdDrag && m_criteriaAtPress.SameChannels(now) && !m_criteriaAtPress.SameCriteria(now))
        PushUndo(new TChannelsCommand(m_rec, m_view, std::move(m_criteriaAtPress), {}, Tr(TextId::UndoEdgeThreshold), true,
                                      [this](bool) { RepaintGraph(); }));
    m_criteriaAtPress = {};
    // The player runs first and the window waits for it; a comment dialog comes afterwards.
    if (!r.PlayFile.isEmpty()) PlayFile(r.PlayFile, this);
    if (r.EditComment) A_CommentExecute();
}

void TQUMAForm::ApplyMouseResult(const TMouseResult& result) {
    if (result.StartReadout && !MouseMoveTimer.isActive()) MouseMoveTimer.start();
    if (result.Cursor) {
        switch (*result.Cursor) {
        case TGraphCursor::Hand: GraphPaintbox->setCursor(Qt::ClosedHandCursor); break;
        // The threshold line moves up and down.
        case TGraphCursor::HSplit: GraphPaintbox->setCursor(Qt::SplitVCursor); break;
        case TGraphCursor::Size: GraphPaintbox->setCursor(Qt::SizeAllCursor); break;
        case TGraphCursor::Default: GraphPaintbox->unsetCursor(); break;
        }
    }
    if (result.ThresholdLineY) GraphPaintbox->SetThresholdLine(result.ThresholdLineY);
    if (result.Repaint) RepaintGraph();
}

void TQUMAForm::GraphPaintboxContextMenu(const QPoint& pos) {
    // The pop-up acts on the sample under the mouse, even when no move has reported it yet.
    if (m_view.ViewFrom < m_view.ViewTo) m_view.CursorSample = SampleAtX(m_view, pos.x(), GraphPaintbox->width(), true);
    PopupMenuP->popup(GraphPaintbox->mapToGlobal(pos));
}

void TQUMAForm::MouseMoveTimerTimer() {
    MouseMoveTimer.stop();
    StatusBox->update();
    if (m_view.CursorSample < 0 || m_view.CursorSample >= m_rec.SampleCount()) return;
    StatusPanels[0]->setText(CursorTimeText(m_rec, m_view));
    QString tip = CursorToolTip(m_rec, m_view);
    // A crowded graph may show a comment shortened; over its box the tip has the whole text.
    const QPoint at = GraphPaintbox->mapFromGlobal(QCursor::pos());
    for (std::size_t i = 0; i < std::size_t(m_rec.Comments.size()) && i < m_graphPaint.CommentBoxes.size(); ++i) {
        const TRect& box = m_graphPaint.CommentBoxes[i];
        if (!box.IsNone() && box.Contains(at.x(), at.y()) && m_rec.Comments[int(i)].Kind() == u'C') {
            tip = m_rec.Comments.Text(int(i)).mid(1) + QStringLiteral("\r\n\r\n") + tip;
            break;
        }
    }
    tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    GraphPaintbox->setToolTip(tip);
}

}  // namespace kav

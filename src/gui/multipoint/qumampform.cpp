/*
 * Shows the data sets of a multi-point measurement as square tiles in scrolling rows. The paint
 * box turns its Qt events into signals, and the window answers them by drawing, dragging and
 * tracking the tile under the mouse. That hover index is shared state: the pop-up menu, the
 * relative modes and the single-chart copy all act on it. Whoever changes the data sets must call
 * Arrange, which recomputes the scroll range and rebuilds the menu entries that refer to sets by
 * index. Drag distances are collected and applied by a timer whose interval follows the time the
 * last painting took.
 */
#include "gui/multipoint/qumampform.h"
#include "gui/app/mnemonics.h"
#include "gui/app/screenfit.h"

#include "core/base/filename.h"
#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "core/model/units.h"
#include "render/mpchart.h"
#include "core/multipoint/mpfile.h"
#include "core/multipoint/mptiles.h"
#include "gui/ops/hfeinheitform.h"
#include "render/paintutil.h"
#include "core/text/messages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace kav {
namespace {

// The busy cursor for the length of a scope.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop in the
    // destructor.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away one that an outer scope has set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

// The window paints from the slot of this signal, which works because the direct connection runs
// it inside the paint event. A queued connection would open the painter too late.
void TMPPaintBox::paintEvent(QPaintEvent*) { Q_EMIT Paint(); }
void TMPPaintBox::mousePressEvent(QMouseEvent* e) {
    Q_EMIT MouseDown(e->position().toPoint().x(), e->position().toPoint().y(), e->button());
}
void TMPPaintBox::mouseMoveEvent(QMouseEvent* e) {
    Q_EMIT MouseMove(e->position().toPoint().x(), e->position().toPoint().y(), e->buttons());
}
void TMPPaintBox::mouseReleaseEvent(QMouseEvent* e) {
    Q_EMIT MouseUp(e->position().toPoint().x(), e->position().toPoint().y());
}
// Accepting the event keeps it from going on to the parent widget.
void TMPPaintBox::wheelEvent(QWheelEvent* e) {
    Q_EMIT MouseWheel(e->angleDelta().y());
    e->accept();
}
void TMPPaintBox::resizeEvent(QResizeEvent*) { Q_EMIT Resized(); }

TQumaMPForm::TQumaMPForm(QWidget* parent) : QMainWindow(parent) { FormCreate(); }

// FormCreate comes first because Arrange needs the widgets. Null entries are left out here, as
// later code dereferences the sets without a check.
TQumaMPForm::TQumaMPForm(const QString& caption, TMPDataSetList dataSets, QWidget* parent) : QMainWindow(parent) {
    FormCreate();
    setWindowTitle(caption);
    for (auto& ds : dataSets)
        if (ds) m_dataSets.push_back(std::move(ds));
    Arrange();
}

TQumaMPForm::~TQumaMPForm() = default;

// Builds the widgets, then the actions, then the menus, then the connections. The order matters:
// the menus take the actions, and the export and compare entries are inserted beside ones that
// already exist.
void TQumaMPForm::FormCreate() {
    setObjectName(QStringLiteral("QumaMPForm"));
    setWindowTitle(QStringLiteral("KAVsee 9PM"));
    resize(856, 582);
    FitToScreenOnShow(this);

    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PaintBox = new TMPPaintBox(central);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    // Without tracking, moves would arrive only while a button is held, and the hover frame would
    // not follow the mouse.
    PaintBox->setMouseTracking(true);
    // Qt no longer clears the background, so PaintBoxPaint has to fill the whole area itself.
    PaintBox->setAttribute(Qt::WA_OpaquePaintEvent);
    PaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
    ScrollBar = new QScrollBar(Qt::Vertical, central);
    ScrollBar->setObjectName(QStringLiteral("ScrollBar"));
    ScrollBar->setFixedWidth(14);
    layout->addWidget(PaintBox, 1);
    layout->addWidget(ScrollBar);
    setCentralWidget(central);

    // The 50 ms apply until the first painting, which sets an interval from its own duration.
    IdleTimer1.setSingleShot(true);
    IdleTimer1.setInterval(50);

    auto action = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    BeendenA = action("BeendenA", Msg(MsgId::Quit));
    BeendenA->setShortcut(QKeySequence::Close);
    GraphenKopierenA = action("GraphenKopierenA", Msg(MsgId::CopyAll));
    GraphenKopierenA->setShortcut(QKeySequence::Copy);
    // Ctrl+Q ends the program as everywhere on the desktop; in no menu.
    auto* quitAll = action("QuitAllA", QString());
    quitAll->setShortcut(QKeySequence::Quit);
    // An action that sits in no menu must be added to the window itself, or its shortcut would not
    // fire.
    addAction(quitAll);
    // Queued, so that the windows close after the trigger has returned and not from within it.
    connect(quitAll, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
    AHFEinheit = action("AHFEinheit", Msg(MsgId::ConvertUnits));
    rel_absA = action("rel_absA", QStringLiteral("Absolutwert"));
    rel_avgA = action("rel_avgA", QStringLiteral("relativ zum Mittelwert"));
    rel_maxA = action("rel_maxA", QStringLiteral("relativ zum Maximalwert"));
    rel_minA = action("rel_minA", QStringLiteral("relativ zum Minimalwert"));
    for (QAction* a : {rel_absA, rel_avgA, rel_maxA, rel_minA}) a->setCheckable(true);

    MDatei = menuBar()->addMenu(Msg(MsgId::File));
    MDatei->setObjectName(QStringLiteral("MDatei"));
    MDatei->addAction(BeendenA);
    BearbeitenM = menuBar()->addMenu(Msg(MsgId::Edit));
    BearbeitenM->setObjectName(QStringLiteral("BearbeitenM"));
    BearbeitenM->addAction(GraphenKopierenA);
    einzgrkopieren = BearbeitenM->addMenu(Msg(MsgId::CopySingleChart));
    einzgrkopieren->setObjectName(QStringLiteral("einzgrkopieren"));
    BearbeitenM->addAction(AHFEinheit);

    GraphPopup = new QMenu(this);
    GraphPopup->setObjectName(QStringLiteral("GraphPopup"));
    einzGrKopierenPU = GraphPopup->addAction(Msg(MsgId::CopySingleChart));
    einzGrKopierenPU->setObjectName(QStringLiteral("einzGrKopierenPU"));
    einzGrKopierenPU->setData(-2);
    GraphPopup->addSeparator();
    GraphPopup->addActions({rel_absA, rel_maxA, rel_avgA, rel_minA});

    connect(BeendenA, &QAction::triggered, this, &QWidget::close);
    connect(GraphenKopierenA, &QAction::triggered, this, &TQumaMPForm::GraphenKopierenAExecute);
    connect(AHFEinheit, &QAction::triggered, this, &TQumaMPForm::AHFEinheitExecute);
    connect(einzGrKopierenPU, &QAction::triggered, this, [this] { einzgrkopierenClick(-2); });
    // The numbers are the modes that SetRelativeMode takes and GraphPopupPopup compares with. They
    // do not follow the pop-up menu, which lists the maximum before the mean.
    const std::pair<QAction*, int> modes[] = {{rel_absA, 0}, {rel_avgA, 1}, {rel_maxA, 2}, {rel_minA, 3}};
    for (const auto& [a, mode] : modes)
        connect(a, &QAction::triggered, this, [this, mode = mode] { RelativeModeExecute(mode); });
    connect(GraphPopup, &QMenu::aboutToShow, this, &TQumaMPForm::GraphPopupPopup);
    connect(PaintBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu acts on the chart that was clicked, whatever scrolled since the last move.
        m_lastMouseX = pos.x();
        m_lastMouseY = pos.y();
        UpdateHover();
        GraphPopup->popup(PaintBox->mapToGlobal(pos));
    });

    connect(PaintBox, &TMPPaintBox::Paint, this, &TQumaMPForm::PaintBoxPaint);
    connect(PaintBox, &TMPPaintBox::MouseDown, this, &TQumaMPForm::PaintBoxMouseDown);
    connect(PaintBox, &TMPPaintBox::MouseMove, this, &TQumaMPForm::PaintBoxMouseMove);
    connect(PaintBox, &TMPPaintBox::MouseUp, this, &TQumaMPForm::PaintBoxMouseUp);
    connect(PaintBox, &TMPPaintBox::MouseWheel, this, &TQumaMPForm::ScrollBy);
    connect(PaintBox, &TMPPaintBox::Resized, this, &TQumaMPForm::Arrange);
    connect(ScrollBar, &QScrollBar::valueChanged, PaintBox, qOverload<>(&QWidget::update));
    // Scrolling moves another chart under a mouse that stands still.
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TQumaMPForm::UpdateHover);
    connect(&IdleTimer1, &QTimer::timeout, this, &TQumaMPForm::IdleTimer1Timer);
    // Both calls must precede AssignMnemonics, so that their File menu entries are there when the
    // mnemonics are given out.
    CreateFileExports();
    CreateCompare();
    AssignMnemonics(menuBar());
    Arrange();
}

// Tests the data sets and not the result of LoadFromFile: a file with a read error may still have
// given some charts, and these are shown.
TQumaMPForm* TQumaMPForm::OpenFileWindow(const QString& fileName) {
    auto* form = new TQumaMPForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->LoadFromFile(fileName);
    // A file that could not be opened or whose header was refused leaves nothing to look at:
    // its message has been shown.
    if (form->DataSets().empty()) {
        delete form;
        return nullptr;
    }
    form->show();
    return form;
}

// The form lives on the stack, so it must not get WA_DeleteOnClose. ShowModal blocks until it is
// closed, which keeps it alive long enough.
bool TQumaMPForm::ShowFileModal(const QString& fileName, QWidget* owner) {
    TQumaMPForm form(owner);  // a main window is a window of its own, also with an owner
    form.LoadFromFile(fileName);
    if (form.DataSets().empty()) return false;
    form.ShowModal();
    return true;
}

// A main window has no exec of its own, so a local event loop stands in for it. Only the Closed
// signal ends that loop; hiding the window without a close event would leave the caller waiting.
void TQumaMPForm::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TQumaMPForm::Closed, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
}

// Closed is emitted on every accepted close, which ShowModal relies on to return.
void TQumaMPForm::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT Closed();
}

void TQumaMPForm::AddDataSet(std::unique_ptr<TMPDataSet> dataSet) {
    if (dataSet) m_dataSets.push_back(std::move(dataSet));
}

// An unhandled file returns false before anything is replaced and without a message. Otherwise the
// old sets are gone, even if an error follows, so false does not mean that the window is empty.
bool TQumaMPForm::LoadFromFile(const QString& fileName) {
    MPReadResult r = ReadMPFile(fileName);
    if (!r.handled) return false;
    m_dataSets = std::move(r.dataSets);
    // The old index pointed into the list just replaced; it is found again with the next mouse
    // move or scroll.
    m_hoverIndex = -1;
    setWindowTitle(DisplayFileName(r.caption));  // a name that is not UTF-8 shows \xNN
    Arrange();
    // A header of three fields is valid but names nothing to draw: without a word the user
    // would see no window at all.
    if (r.error.isEmpty() && m_dataSets.empty()) r.error = Tr(TextId::MpNoQuantities).arg(fileName);
    if (!r.error.isEmpty()) {
        Prompts().ShowMessage(this, r.error);
        return false;
    }
    return true;
}

int TQumaMPForm::ChartsPerRow() const { return MPChartsPerRow(PaintBox->width()); }

// Call this after any change to the data sets, their names or unit codes. It also runs on each
// resize, since the width decides how many charts fit a row and thereby the scroll range.
void TQumaMPForm::Arrange() {
    const int count = int(m_dataSets.size());
    m_scrollMax = MPScrollMax(count, PaintBox->width());
    const int page = std::max(0, PaintBox->height());
    // The scroll bar's value is the top row shown: at most the range less one page.
    ScrollBar->setRange(0, std::max(0, m_scrollMax - page));
    ScrollBar->setPageStep(page);
    ScrollBar->setSingleStep(kMPTileSize / 10);
    PaintBox->update();

    // Clearing deletes the entries the menu owns, and their connections with them. The new ones
    // capture the index k, which is valid only for the current list.
    einzgrkopieren->clear();
    bool hf = false;
    for (int k = 0; k < count; ++k) {
        QAction* item = einzgrkopieren->addAction(m_dataSets[std::size_t(k)]->Name);
        item->setData(k);
        connect(item, &QAction::triggered, this, [this, k] { einzgrkopierenClick(k); });
        // One set with unit code U is enough to offer the conversion; once all are converted the
        // action disappears.
        hf = hf || m_dataSets[std::size_t(k)]->UnitCode == 'U';
    }
    AHFEinheit->setVisible(hf);
}

// Draws the visible tiles, then the hover frame on top. The time is taken before the frame is
// drawn and sets the pace of the drag scrolling.
void TQumaMPForm::PaintBoxPaint() {
    QElapsedTimer clock;
    clock.start();
    QPainter p(PaintBox);
    p.fillRect(PaintBox->rect(), palette().window());
    const int n = ChartsPerRow();
    const int scroll = ScrollBar->value();
    for (std::size_t k = 0; k < m_dataSets.size(); ++k) {
        TMPDataSet* ds = m_dataSets[k].get();
        if (!ds) continue;
        // Tiles fill row by row: with two per row, set 3 stands in column 1 of row 1, shifted up
        // by the scroll value.
        const int x = kMPTileSize * int(k % std::size_t(n));
        const int y = kMPTileSize * int(k / std::size_t(n)) - scroll;
        // Tiles out of sight are not drawn (nor rendered).
        if (y + kMPTileSize <= 0 || y >= PaintBox->height()) continue;
        p.setPen(palette().windowText().color());
        p.setBrush(Qt::NoBrush);
        paint::TextOut(p, x, y, MPChartTitle(*ds));
        DrawChart(*ds, p, ChartRect(int(k)));
    }
    const qint64 ms = clock.elapsed();
    // The timer waits twice the painting time, so that slow charts leave room for other events
    // while dragging. 40 ms of painting give 80 ms; 3 ms are raised to 15, and 200 ms are cut to
    // 250.
    IdleTimer1.setInterval(int(std::clamp<qint64>(2 * ms, 15, 250)));
    if (m_hoverIndex >= 0 && m_hoverIndex < int(m_dataSets.size())) {
        const int x = kMPTileSize * (m_hoverIndex % n);
        const int y = kMPTileSize * (m_hoverIndex / n) - scroll;
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // One less than the tile size, because an outline drawn with a one-pixel pen covers one
        // pixel more than the width and height given.
        p.drawRect(x, y, kMPTileSize - 1, kMPTileSize - 1);
    }
}

// Leaves one text height free at the top for the title, one on each side and two at the bottom.
// With 350-pixel tiles and a text height of 16, the chart is 318 wide and 302 high.
QRect TQumaMPForm::ChartRect(int k) const {
    const int n = ChartsPerRow();
    const int th = QFontMetrics(PaintBox->font()).height();  // of "tg"
    const int x = kMPTileSize * (k % n), y = kMPTileSize * (k / n) - ScrollBar->value();
    return QRect(x + th, y + th, kMPTileSize - 2 * th, kMPTileSize - 3 * th);
}

void TQumaMPForm::PaintBoxMouseDown(int x, int y, Qt::MouseButton button) {
    // Only the left button drags: the right one opens the pop-up menu, which takes its release.
    if (button == Qt::LeftButton) m_dragging = true;
    // The press position is the base from which the first move of a drag is measured.
    m_lastMouseX = x;
    m_lastMouseY = y;
}

void TQumaMPForm::PaintBoxMouseUp(int x, int y) {
    m_dragging = false;
    m_lastMouseX = x;
    m_lastMouseY = y;
}

void TQumaMPForm::PaintBoxMouseMove(int x, int y, Qt::MouseButtons buttons) {
    // A release that went elsewhere (a menu, another window) must not leave the charts dragging.
    if (!(buttons & Qt::LeftButton)) m_dragging = false;
    if (m_dragging) {
        // Moves add up until the timer fires: 3 and then 4 pixels become one scroll of 7. A
        // running timer is not restarted, as a steady stream of moves would otherwise put the
        // scroll off again and again.
        m_pendingScroll += y - m_lastMouseY;
        if (!IdleTimer1.isActive()) IdleTimer1.start();
    }
    // Stored on every move, dragging or not, so that no distance is counted twice.
    m_lastMouseX = x;
    m_lastMouseY = y;
    UpdateHover();
}

// Called on mouse moves, on scrolling and before the pop-up opens. It repaints only when another
// tile is hit, because each move over the same chart would otherwise redraw them all.
void TQumaMPForm::UpdateHover() {
    if (m_lastMouseX < 0) return;  // the mouse has not been over the charts yet
    const int index = MPTileAt(m_lastMouseX, m_lastMouseY, ScrollBar->value(), PaintBox->width(), int(m_dataSets.size()));
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        PaintBox->update();
    }
}

void TQumaMPForm::IdleTimer1Timer() {
    IdleTimer1.stop();
    // The sum is taken and reset before scrolling, so that each dragged pixel is applied once.
    const int d = m_pendingScroll;
    m_pendingScroll = 0;
    ScrollBy(d);
}

// A positive d moves the charts down and lowers the value: 200 with d = 30 becomes 170. The wheel
// comes in here too, its angle delta taken as pixels.
void TQumaMPForm::ScrollBy(int d) {
    // Dragging downwards moves the charts with the mouse; the scroll bar keeps the value >= 0.
    ScrollBar->setValue(std::min(ScrollBar->value() - d, ScrollBar->maximum()));
}

// The context menu handler has updated the hover index before opening the menu, so this changes
// the chart that was clicked.
void TQumaMPForm::RelativeModeExecute(int mode) {
    if (m_hoverIndex < 0 || m_hoverIndex >= int(m_dataSets.size())) return;
    m_dataSets[std::size_t(m_hoverIndex)]->SetRelativeMode(mode);
    Arrange();
}

// Runs just before the menu appears and ticks the one mode the hovered chart is in. The actions
// are not in an exclusive group, so all four are set by hand.
void TQumaMPForm::GraphPopupPopup() {
    if (m_hoverIndex < 0 || m_hoverIndex >= int(m_dataSets.size())) return;
    const int mode = m_dataSets[std::size_t(m_hoverIndex)]->GetRelativeMode();
    rel_absA->setChecked(mode == 0);
    rel_avgA->setChecked(mode == 1);
    rel_maxA->setChecked(mode == 2);
    rel_minA->setChecked(mode == 3);
}

// Tag -2 is resolved when the entry is clicked, not when the menu was built. Other tags are the
// indices that Arrange gave the menu entries.
void TQumaMPForm::einzgrkopierenClick(int tag) {
    const int index = tag == -2 ? m_hoverIndex : tag;
    if (index < 0 || index >= int(m_dataSets.size())) return;
    BusyCursor busy;
    QApplication::clipboard()->setImage(RenderMPSingleChart(*m_dataSets[std::size_t(index)]));
}

void TQumaMPForm::GraphenKopierenAExecute() {
    if (m_dataSets.empty()) return;
    QImage img;
    {
        // The inner block ends the busy cursor before the message box below can appear. A null
        // image leaves the clipboard as it was.
        BusyCursor busy;
        img = RenderMPCopyAll(m_dataSets);
        if (!img.isNull()) QApplication::clipboard()->setImage(img);
    }
    if (img.isNull()) Prompts().ShowMessage(this, Tr(TextId::TooManyChartsToCopy).arg(m_dataSets.size()));
}

void TQumaMPForm::AHFEinheitExecute() {
    double factor = 0;
    if (AskHFFactor(this, factor)) {
        for (auto& ds : m_dataSets) {
            // Skipping sets with other codes, and changing the code on conversion, keeps a second
            // run from scaling the same points again.
            if (ds->UnitCode != 'U') continue;
            ds->UnitCode = 'P';
            ds->Name = QStringLiteral("HF ") + UnitTextOf('P');
            ds->ScalePoints(factor);
            // Limits count from 1 here but from 0 in EvaluationLimit. They are replaced rather
            // than scaled, as the new unit has its own.
            for (int k = 1; k <= 3; ++k) ds->SetLimit(k, EvaluationLimit('P', k - 1));
        }
    }
    // Renews the names in the single-chart menu and hides the conversion action when no set with
    // code U is left.
    Arrange();
}

}  // namespace kav

#pragma once
// The multi-point window: one square chart per quantity of a multi-point measurement, in rows
// that scroll; charts switch between absolute and relative values and copy to the clipboard.

#include "core/multipoint/mpdataset.h"

#include <QMainWindow>
#include <QTimer>
#include <QWidget>

class QAction;
class QMenu;
class QScrollBar;

namespace kav {

class TMPCompareForm;
class TWrittenNotice;

// The drawing surface: hands its paint and mouse events to the window.
class TMPPaintBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    void Paint();
    void MouseDown(int x, int y, Qt::MouseButton button);
    void MouseMove(int x, int y, Qt::MouseButtons buttons);
    void MouseUp(int x, int y);
    void MouseWheel(int delta);
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TQumaMPForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TQumaMPForm(QWidget* parent = nullptr);
    // A window for data sets made elsewhere (the value table's rows): the caption and the data
    // sets it owns from now on, arranged; the caller shows it.
    TQumaMPForm(const QString& caption, TMPDataSetList dataSets, QWidget* parent = nullptr);
    ~TQumaMPForm() override;

    // A new window for a multi-point file, freed when closed, shown when the file gave data
    // sets; a read error is shown as a message. nullptr when nothing is left to show.
    static TQumaMPForm* OpenFileWindow(const QString& fileName);
    // The viewer's route: reads the file into a new window and shows it modally until closed.
    // False when the file gave nothing to show.
    static bool ShowFileModal(const QString& fileName, QWidget* owner);

    // Appends a data set; the window owns it from now on. Call Arrange afterwards.
    void AddDataSet(std::unique_ptr<TMPDataSet> dataSet);
    // Scroll range, the single-chart menu and the HF action's visibility; repaints.
    void Arrange();
    // Replaces the data sets by those of a multi-point file and arranges. A read error is
    // shown as a message (the window keeps what was read); false then, or when the name is not
    // a multi-point file.
    bool LoadFromFile(const QString& fileName);
    // Shows the window application-modally and returns when it is closed.
    void ShowModal();

    const TMPDataSetList& DataSets() const { return m_dataSets; }
    int HoverIndex() const { return m_hoverIndex; }
    int PendingScroll() const { return m_pendingScroll; }
    // Where data set k's chart is drawn in the paint box (under its title), at the scroll bar's
    // position.
    QRect ChartRect(int k) const;
    // The end of the scroll range: 350 times the rows needed.
    int ScrollMax() const { return m_scrollMax; }

    // Handlers (public so that tests can drive them as the menus do).
    void GraphenKopierenAExecute();
    void einzgrkopierenClick(int tag);  // tag -2: the chart under the mouse
    void AHFEinheitExecute();
    // The Copy all and Copy single chart pictures as PNG, SVG or PDF files.
    void GraphenExportierenAExecute();
    void einzgrexportierenClick(int tag);  // tag -2: the chart under the mouse
    // "written: FILE" in the status bar after an export.
    TWrittenNotice* WrittenNotice = nullptr;
    // File ▸ Compare with…: another multi-point file of the same place, per quantity and point.
    void CompareWithExecute();
    TMPCompareForm* CompareWithFile(const QString& name);  // null when it could not be read
    QAction* CompareWithA = nullptr;
    void RelativeModeExecute(int mode);  // the four relative actions
    void GraphPopupPopup();
    void IdleTimer1Timer();

    TMPPaintBox* PaintBox = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QTimer IdleTimer1;
    QMenu* MDatei = nullptr;
    QMenu* BearbeitenM = nullptr;
    QMenu* einzgrkopieren = nullptr;
    QMenu* GraphPopup = nullptr;
    QAction* einzGrKopierenPU = nullptr;
    QAction* BeendenA = nullptr;
    QAction* GraphenKopierenA = nullptr;
    QAction* AHFEinheit = nullptr;
    QAction* GraphenExportierenA = nullptr;
    QAction* einzGrExportierenPU = nullptr;
    QAction* rel_absA = nullptr;
    QAction* rel_avgA = nullptr;
    QAction* rel_maxA = nullptr;
    QAction* rel_minA = nullptr;

Q_SIGNALS:
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void CreateFileExports();
    void CreateCompare();
    void PaintBoxPaint();
    void PaintBoxMouseDown(int x, int y, Qt::MouseButton button);
    void PaintBoxMouseMove(int x, int y, Qt::MouseButtons buttons);
    void UpdateHover();
    void PaintBoxMouseUp(int x, int y);
    void ScrollBy(int d);
    int ChartsPerRow() const;

    TMPDataSetList m_dataSets;
    int m_hoverIndex = -1;
    bool m_dragging = false;
    int m_lastMouseX = -1;
    int m_lastMouseY = 0;
    int m_pendingScroll = 0;
    int m_scrollMax = 0;
};

}  // namespace kav

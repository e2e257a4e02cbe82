#pragma once
// Before / after in the viewer: a second recording of the same place drawn over the first
// (lighter and dashed, aligned by start, time of day or the nights' window), the statistics
// boxes with both recordings' figures and the reduction, and a window with the comparison table.

#include "core/ops/comparison.h"
#include "render/overlay.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace kav {

class TQUMAForm;

// Shared by the compare windows of recordings and of multi-point files.
// "2 (strong anomaly)": a class as the tables name it.
QString ComparisonClassName(int levelClass);
// The table in `table`, the figures right-aligned.
void ShowComparisonTable(QTableWidget* table, const ComparisonTable& t);
// The note below the table: nothing paired, and the names that found no partner.
QString ComparisonNote(bool nothingPaired, const QStringList& unpaired);

// What the viewer keeps while it compares: the other recording, how it is aligned, the
// comparison over the alignment's samples and, for the statistics boxes, the other channels'
// figures over the span the view shows. Apart from the viewer's own recording and view, so that
// a window of its own could hold it just as well.
struct TComparisonState {
    std::unique_ptr<TRecording> Other;
    QString FileName;
    bool OtherIsBefore = true;  // the usual case: the recording open is the one after the remediation
    CompareOptions Options;
    std::optional<RecordingComparison> Result;
    GraphOverlay Overlay;  // what the graph draws

    // Per channel of the viewer's recording: the paired channel of Other (-1 for none) and its
    // statistics over the aligned span of the view.
    std::vector<int> Partner;
    std::vector<TKanal::RangeStats> ViewStats;
    std::pair<int, int> ViewStatsRange{-1, -1};

    // Compares again (after a change of alignment or role, or of the viewer's channels); no
    // Result when the progress callback cancelled.
    void Compute(const TRecording& mine, const WindowProgress& progress = {});
    // Whether the viewer's channels are others than those the pairs were made for.
    bool ChannelsChanged(const TRecording& mine) const;
    std::vector<const TKanal*> MineChannels;
    // The other channels' figures for the view's times t0..t1, for a graph `width` wide.
    void UpdateViewStats(const TRecording& mine, TDateTime t0, TDateTime t1, int width);
};

class TCompareForm : public QWidget {
    Q_OBJECT
public:
    explicit TCompareForm(TQUMAForm* viewer, QWidget* parent = nullptr);

    TQUMAForm* Viewer = nullptr;

    // Shows the viewer's comparison (alignment, role, table).
    void ShowState();
    QString TableText() const;
    void CopyClick();

    QLabel* FileLabel = nullptr;
    QComboBox* RoleBox = nullptr;
    QComboBox* AlignBox = nullptr;
    QTimeEdit* FromEdit = nullptr;
    QTimeEdit* ToEdit = nullptr;
    QTableWidget* Table = nullptr;
    QLabel* NoteLabel = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* EndButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void SettingsChanged();
};

}  // namespace kav

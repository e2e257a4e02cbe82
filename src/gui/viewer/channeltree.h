#pragma once
// The viewer's channel list: one node per channel in the channel's colour, a tall statistics
// node beneath it, the components of a derived channel under that. Keys move between channels
// and show or hide them.

#include "core/base/kavtypes.h"
#include "core/view/statscache.h"

#include <QTreeWidget>

#include <functional>

namespace kav {

class TKanal;
class TRecording;
struct TViewState;

class TChannelTree : public QTreeWidget {
    Q_OBJECT
public:
    // `statsOf` gives a channel's statistics for the view (the window's, computed when missing).
    using StatsSource = std::function<TStatsCache::Result(int channel)>;
    TChannelTree(TRecording& rec, const TViewState& view, StatsSource statsOf, QWidget* parent = nullptr);

    // The normal row height; a statistics node is ten of them.
    int RowHeight() const;

    // The channel a node belongs to (its data), nullptr for none.
    static TKanal* ChannelOf(const QTreeWidgetItem* item);
    static bool IsStatNode(const QTreeWidgetItem* item);
    // The number after "STAT" in a statistics node's text (-1 when unreadable).
    static int StatNumber(const QTreeWidgetItem* item);

    // While a comparison is shown: draws the statistics box of a channel itself and returns true,
    // or false for the usual box.
    std::function<bool(QPainter& p, const TRect& box, int channel)> DrawComparedBox;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyboardSearch(const QString&) override {}

private:
    // The channel node a key moves to from `from` (Up, Down, Home, End); nullptr at the ends.
    QTreeWidgetItem* NextChannelNode(QTreeWidgetItem* from, int key) const;
    // Centre of the hand-drawn expand mark of a channel node's row.
    QPoint MarkCentre(const QTreeWidgetItem* item, const QRect& row) const;
    QRect RowRect(const QTreeWidgetItem* item) const;
    void DrawChannelNode(QPainter* painter, const QRect& row, const QTreeWidgetItem* item, TKanal* ch) const;
    TRecording& m_rec;
    const TViewState& m_view;
    StatsSource m_statsOf;
};

}  // namespace kav

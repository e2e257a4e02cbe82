/*
 * Paints the channel list by hand and handles its mouse and keyboard input. Each node carries a
 * channel pointer as item data, and drawRow checks it against the recording before choosing
 * between a statistics box, a coloured channel row and the toolkit's drawing. The expand mark is
 * placed by one function for both painting and clicking, so the two agree. Key handling treats a
 * statistics node as part of its parent channel. The recording and view state are held by
 * reference and must outlive the tree.
 */
#include "gui/viewer/channeltree.h"

#include "render/graphpainter.h"
#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "render/rendercolor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <cstdlib>
#include <exception>

namespace kav {

TChannelTree::TChannelTree(TRecording& rec, const TViewState& view, StatsSource statsOf, QWidget* parent)
    : QTreeWidget(parent), m_rec(rec), m_view(view), m_statsOf(std::move(statsOf)) {
    setObjectName(QStringLiteral("ChannelTree"));
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setUniformRowHeights(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(RowHeight());
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// At least 19 pixels, more when the font needs it: a font 18 pixels high gives 22.
int TChannelTree::RowHeight() const { return std::max(19, fontMetrics().height() + 4); }

// The pointer travels as an integer in the item's user data. An item without that data yields 0
// and so nullptr. The pointer may be stale, so check it with IndexOf before dereferencing it, as
// drawRow does.
TKanal* TChannelTree::ChannelOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TKanal*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool TChannelTree::IsStatNode(const QTreeWidgetItem* item) {
    return item && item->text(0).startsWith(QStringLiteral("STAT"));
}

// Skips the four letters of the prefix: "STAT12" gives 12, while "STAT" alone fails to parse and
// gives -1.
int TChannelTree::StatNumber(const QTreeWidgetItem* item) {
    bool ok = false;
    const int n = item ? item->text(0).mid(4).toInt(&ok) : -1;
    return ok ? n : -1;
}

void TChannelTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QTreeWidgetItem* item = itemFromIndex(index);
    TKanal* ch = ChannelOf(item);
    // A node whose channel is not in the recording gets the toolkit's drawing, so its pointer is
    // never dereferenced here.
    if (!item || m_rec.IndexOf(ch) < 0) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // Starts at the column's left edge rather than after the indentation, and reaches at least
    // across the viewport, so the colour also fills the branch area.
    const QRect row(columnViewportPosition(0), option.rect.top(), std::max(columnWidth(0), viewport()->width()),
                    option.rect.height());
    if (IsStatNode(item)) {
        const int i = StatNumber(item);
        if (i < 0 || i >= m_rec.ChannelCount()) return;
        painter->save();
        QFont f = font();
        f.setBold(i == m_view.SelectedChannel);
        painter->setFont(f);
        // QRect::right() is the last pixel inside: a row from 0 with width 100 ends at 99. Adding
        // 1 makes the box end at 100, so its width is again 100.
        const TRect box{row.left(), row.top(), row.right() + 1, row.bottom() + 1};
        try {
            // A channel the last view's statistics left out (a hidden one) gets its own now.
            TViewStats stats;
            // The painter looks statistics up by channel number, so the list has full length
            // although only entry i is filled.
            stats.Channels.resize(std::size_t(m_rec.ChannelCount()));
            if (m_statsOf) stats.Channels[std::size_t(i)] = m_statsOf(i);
            if (!(DrawComparedBox && DrawComparedBox(*painter, box, i)))
                DrawStatsBox(*painter, box, m_rec, m_view, stats, i);
        } catch (const std::exception&) {
            // No figures to show: a cross, as for a recording without samples; the graph reports the error.
            painter->fillRect(QRect(box.Left, box.Top, box.Width(), box.Height()), Qt::white);
            painter->setPen(QPen(Qt::black, 1));
            painter->drawLine(box.Left, box.Top, box.Right, box.Bottom);
            painter->drawLine(box.Right, box.Top, box.Left, box.Bottom);
        }
        // Reached after the cross as well, which keeps save and restore paired when the statistics
        // throw.
        painter->restore();
        return;
    }
    DrawChannelNode(painter, row, item, ch);
}

void TChannelTree::DrawChannelNode(QPainter* painter, const QRect& row, const QTreeWidgetItem* item, TKanal* ch) const {
    painter->save();
    painter->fillRect(row, ToQColor(ch->Color));

    const QPoint c = MarkCentre(item, row);
    const int x = c.x();
    const int y = c.y();
    // Points down when expanded and right when collapsed.
    const QPolygon mark = item->isExpanded() ? QPolygon({QPoint(x - 4, y - 2), QPoint(x + 4, y - 2), QPoint(x, y + 2)})
                                             : QPolygon({QPoint(x - 2, y - 4), QPoint(x - 2, y + 4), QPoint(x + 2, y)});
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    // Black one pixel lower right, then white on top: the mark stays visible on light and dark
    // channel colours. The text below is drawn the same way.
    painter->drawPolygon(mark.translated(1, 1));
    painter->setPen(Qt::white);
    painter->drawPolygon(mark);

    const QTreeWidgetItem* stat = item->childCount() > 0 ? item->child(0) : nullptr;
    QFont f = font();
    // Selecting the statistics box makes its channel's name bold too, because the two count as one
    // entry.
    f.setBold(item->isSelected() || (stat && stat->isSelected()));
    painter->setFont(f);
    // Keeps the indented left edge of the item but takes the height and right edge of the painted
    // row.
    QRect text = visualItemRect(item);
    text.setTop(row.top());
    text.setBottom(row.bottom());
    text.setRight(row.right());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setPen(Qt::black);
    painter->drawText(text.translated(1, 1), flags, item->text(0));
    painter->setPen(Qt::white);
    painter->drawText(text, flags, item->text(0));
    // Where the keyboard is: a dotted frame around the current channel while the tree has focus.
    const QTreeWidgetItem* current = currentItem();
    if (current && IsStatNode(current)) current = current->parent();
    if (hasFocus() && current == item) {
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(row.adjusted(1, 1, -2, -2));
    }
    painter->restore();
}

// Each level moves the centre right by half a row height. With a row 20 high, a top-level node has
// its mark 10 pixels in, a node two levels down 30.
QPoint TChannelTree::MarkCentre(const QTreeWidgetItem* item, const QRect& row) const {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    const int h = row.height();
    return QPoint(row.left() + (h / 2) * (level + 1), row.top() + h / 2);
}

// Must span the same area as the row in drawRow, otherwise clicks would miss the painted mark.
QRect TChannelTree::RowRect(const QTreeWidgetItem* item) const {
    const QRect r = visualItemRect(item);
    return QRect(columnViewportPosition(0), r.top(), std::max(columnWidth(0), viewport()->width()), r.height());
}

// The expand mark is drawn by hand where the toolkit's branch area may not be; a press on it
// toggles the node as a press on the toolkit's own mark would.
void TChannelTree::mousePressEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && item->childCount() > 0 && m_rec.IndexOf(ChannelOf(item)) >= 0 && !IsStatNode(item)) {
        const QPoint c = MarkCentre(item, RowRect(item));
        const QPoint d = event->position().toPoint() - c;
        // Accepts a square of 13 by 13 pixels around the centre, larger than the mark itself.
        // Returning here skips the toolkit's handling, so the press neither selects the node nor
        // toggles it a second time.
        if (std::abs(d.x()) <= 6 && std::abs(d.y()) <= 6) {
            item->setExpanded(!item->isExpanded());
            event->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

QTreeWidgetItem* TChannelTree::NextChannelNode(QTreeWidgetItem* from, int key) const {
    // Channel nodes in the order they are seen; statistics boxes are part of their channel.
    const auto step = [this, key](QTreeWidgetItem* i) { return key == Qt::Key_Up ? itemAbove(i) : itemBelow(i); };
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        // For End, i starts empty and the walk below leaves it at the last visible item. That may
        // be a statistics box, in which case the loop steps back up to its channel.
        QTreeWidgetItem* i = key == Qt::Key_Home ? topLevelItem(0) : nullptr;
        if (key == Qt::Key_End)
            for (QTreeWidgetItem* j = topLevelItem(0); j; j = itemBelow(j)) i = j;
        while (i && IsStatNode(i)) i = key == Qt::Key_Home ? itemBelow(i) : itemAbove(i);
        return i;
    }
    // With nothing current, Up and Down both start at the first node.
    if (!from) return topLevelItem(0);
    QTreeWidgetItem* i = step(from);
    while (i && IsStatNode(i)) i = step(i);
    return i;
}

// Up/Down (Home/End) move between channels and the selection follows; Space or Enter shows or
// hides the current channel, Right shows and Left hides it. Other keys are the window's.
void TChannelTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* current = currentItem();
    if (current && IsStatNode(current)) current = current->parent();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        // At either end there is no next node and the current one stays.
        if (QTreeWidgetItem* next = NextChannelNode(current, event->key())) {
            setCurrentItem(next);
            scrollToItem(next);
        }
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current) current->setExpanded(!current->isExpanded());
        break;
    case Qt::Key_Right:
        if (current) current->setExpanded(true);
        break;
    case Qt::Key_Left:
        if (current) current->setExpanded(false);
        break;
    case Qt::Key_Tab:
    // Left unaccepted so that Tab can go on to the parent instead of stopping here.
    case Qt::Key_Backtab: event->ignore(); return;
    default: break;
    }
    event->accept();
}
void TChannelTree::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void TChannelTree::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    // Arriving by Tab with nothing current: the selected channel, else the first.
    if (!currentItem() && topLevelItemCount() > 0) setCurrentItem(topLevelItem(0));
    // The dotted frame depends on the focus, so the rows are repainted when it arrives and when it
    // leaves.
    viewport()->update();
}

void TChannelTree::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

}  // namespace kav

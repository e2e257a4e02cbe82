#include "viewer/channeltree.h"

#include "graphpainter.h"
#include "model/recording.h"
#include "rendercolor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <cstdlib>
#include <exception>

namespace kav {

TChannelTree::TChannelTree(TRecording& rec, QWidget* parent) : QTreeWidget(parent), m_rec(rec) {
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

int TChannelTree::RowHeight() const { return std::max(19, fontMetrics().height() + 4); }

TKanal* TChannelTree::ChannelOf(const QTreeWidgetItem* item) {
    return item ? reinterpret_cast<TKanal*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

bool TChannelTree::IsStatNode(const QTreeWidgetItem* item) {
    return item && item->text(0).startsWith(QStringLiteral("STAT"));
}

int TChannelTree::StatNumber(const QTreeWidgetItem* item) {
    bool ok = false;
    const int n = item ? item->text(0).mid(4).toInt(&ok) : -1;
    return ok ? n : -1;
}

void TChannelTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QTreeWidgetItem* item = itemFromIndex(index);
    TKanal* ch = ChannelOf(item);
    if (!item || m_rec.IndexOf(ch) < 0) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    const QRect row(columnViewportPosition(0), option.rect.top(), std::max(columnWidth(0), viewport()->width()),
                    option.rect.height());
    if (IsStatNode(item)) {
        const int i = StatNumber(item);
        if (i < 0 || i >= m_rec.ChannelCount()) return;
        painter->save();
        QFont f = font();
        f.setBold(i == m_rec.SelectedChannel);
        painter->setFont(f);
        try {
            DrawStatsBox(*painter, TRect{row.left(), row.top(), row.right() + 1, row.bottom() + 1}, m_rec, i);
        } catch (const std::exception&) {
            // A channel whose statistics fail keeps an unfinished box; the graph reports the error.
        }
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
    const QPolygon mark = item->isExpanded() ? QPolygon({QPoint(x - 4, y - 2), QPoint(x + 4, y - 2), QPoint(x, y + 2)})
                                             : QPolygon({QPoint(x - 2, y - 4), QPoint(x - 2, y + 4), QPoint(x + 2, y)});
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    painter->drawPolygon(mark.translated(1, 1));
    painter->setPen(Qt::white);
    painter->drawPolygon(mark);

    const QTreeWidgetItem* stat = item->childCount() > 0 ? item->child(0) : nullptr;
    QFont f = font();
    f.setBold(item->isSelected() || (stat && stat->isSelected()));
    painter->setFont(f);
    QRect text = visualItemRect(item);
    text.setTop(row.top());
    text.setBottom(row.bottom());
    text.setRight(row.right());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setPen(Qt::black);
    painter->drawText(text.translated(1, 1), flags, item->text(0));
    painter->setPen(Qt::white);
    painter->drawText(text, flags, item->text(0));
    painter->restore();
}

QPoint TChannelTree::MarkCentre(const QTreeWidgetItem* item, const QRect& row) const {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++level;
    const int h = row.height();
    return QPoint(row.left() + (h / 2) * (level + 1), row.top() + h / 2);
}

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
        if (std::abs(d.x()) <= 6 && std::abs(d.y()) <= 6) {
            item->setExpanded(!item->isExpanded());
            event->accept();
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

// The tree never acts on keys; the window has already seen them.
void TChannelTree::keyPressEvent(QKeyEvent* event) { event->accept(); }
void TChannelTree::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace kav

// The viewer's channel tree: building it from the channels and following its events.
#include "gui/viewer/qumaform.h"

#include "gui/viewer/channeltree.h"

#include <QAction>
#include <QSignalBlocker>
#include <QTreeWidgetItemIterator>

#include <set>

namespace kav {

namespace {

// 0 without children, else one more than the deepest child.
int NestingDepth(const TKanal* ch, int guard = 0) {
    if (!ch || ch->Children.empty() || guard > kMaxChannels) return 0;
    int d = 0;
    for (const TKanal* c : ch->Children) d = std::max(d, NestingDepth(c, guard + 1) + 1);
    return d;
}

struct TreeBuilder {
    TRecording& rec;
    const TViewState& view;
    TChannelTree* tree;
    std::set<const TKanal*> added;

    void Add(TKanal* ch, QTreeWidgetItem* parent) {
        const int i = rec.IndexOf(ch);
        const int h = tree->RowHeight();
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        node->setText(0, ch->DisplayName());
        node->setToolTip(0, ch->DisplayName());
        node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(ch)));
        node->setSizeHint(0, QSize(0, h));
        auto* stat = new QTreeWidgetItem(node);
        stat->setText(0, QStringLiteral("STAT") + QString::number(i));
        stat->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(ch)));
        stat->setSizeHint(0, QSize(0, 10 * h));
        added.insert(ch);
        for (TKanal* child : ch->Children)
            if (child && !added.count(child)) Add(child, node);
        const bool open = i >= 0 && (i == view.SelectedChannel || view.Shown(i));
        // Only the node itself: its components keep their own state, so a new sum starts
        // collapsed without hiding the channels it was made from.
        node->setExpanded(open);
    }
};

}  // namespace

void TQUMAForm::RebuildChannelTree() {
    {
        const QSignalBlocker block(ChannelTree);
        ChannelTree->clear();
        TreeBuilder builder{m_rec, m_view, ChannelTree, {}};
        for (int d = 10; d >= 0; --d)
            for (const auto& ch : m_rec.Channels)
                if (NestingDepth(ch.get()) >= d && !builder.added.count(ch.get())) builder.Add(ch.get(), nullptr);

        // The selected channel's node is marked where it is: making it current must not scroll
        // to it, which would open a collapsed sum above it behind the graph's back.
        if (QTreeWidgetItem* selected = ChannelNode(m_view.SelectedChannel)) {
            const bool autoScroll = ChannelTree->hasAutoScroll();
            ChannelTree->setAutoScroll(false);
            ChannelTree->setCurrentItem(selected);
            ChannelTree->setAutoScroll(autoScroll);
        }
        // The graph shows exactly the expanded channels.
        for (QTreeWidgetItemIterator it(ChannelTree); *it; ++it) {
            QTreeWidgetItem* item = *it;
            if (TChannelTree::IsStatNode(item)) continue;
            const int i = m_rec.IndexOf(TChannelTree::ChannelOf(item));
            if (i >= 0) m_view.ChannelShown[std::size_t(i)] = item->isExpanded();
        }
    }
    ChannelTree->viewport()->update();
}

void TQUMAForm::ClearChannels() {
    ChannelTree->clear();
    m_rec.ClearChannels();
}

QTreeWidgetItem* TQUMAForm::ChannelNode(int channel) const {
    const TKanal* ch = m_rec.Channel(channel);
    if (!ch) return nullptr;
    for (QTreeWidgetItemIterator it(ChannelTree); *it; ++it)
        if (!TChannelTree::IsStatNode(*it) && TChannelTree::ChannelOf(*it) == ch) return *it;
    return nullptr;
}

void TQUMAForm::ChannelTreeExpanded(QTreeWidgetItem* item) {
    ChannelTree->setCurrentItem(item);
    const int i = m_rec.IndexOf(TChannelTree::ChannelOf(item));
    if (i >= 0) m_view.ChannelShown[std::size_t(i)] = true;
    RepaintGraph();
}

void TQUMAForm::ChannelTreeCollapsed(QTreeWidgetItem* item) {
    const int i = m_rec.IndexOf(TChannelTree::ChannelOf(item));
    if (i >= 0) m_view.ChannelShown[std::size_t(i)] = false;
    RepaintGraph();
}

void TQUMAForm::ChannelTreeSelectionChanged() {
    const QList<QTreeWidgetItem*> selected = ChannelTree->selectedItems();
    if (!selected.isEmpty()) m_view.SelectedChannel = m_rec.IndexOf(TChannelTree::ChannelOf(selected.first()));
    ChannelTree->viewport()->update();  // the bold name follows the selection
    RepaintGraph();
}

// With the edge display on, a click into a statistics box opens the edge criteria of its channel.
void TQUMAForm::ChannelTreeClick() {
    if (!A_Edge->isChecked()) return;
    for (QTreeWidgetItem* item : ChannelTree->selectedItems()) {
        if (!item->text(0).contains(QStringLiteral("STAT"))) continue;
        item->setSelected(false);
        if (QTreeWidgetItem* parent = item->parent()) ChannelTree->setCurrentItem(parent);
        m_view.SelectedChannel = TChannelTree::StatNumber(item);
        A_Flankenkrit->trigger();
        break;
    }
}

}  // namespace kav

/*
 * Computes the comparison of the viewer's recording with a second one and shows it as a table in
 * its own window. TComparisonState holds the data: Compute pairs the channels and sets up the
 * overlay, and UpdateViewStats then works out the other recording's figures for the visible range.
 * TCompareForm keeps no copy of that state but reads it from the viewer. A changed setting is
 * written into the state and the viewer is asked to recompute, while ShowState carries the state
 * back into the widgets.
 */
#include "gui/viewer/compareform.h"

#include "core/report/surveyreport.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "gui/app/screenfit.h"
#include "gui/viewer/qumaform.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kav {

// Clears all derived data first, so without a second recording, or when CompareRecordings gives no
// result, nothing of an earlier comparison remains. Partner has one entry per own channel, -1
// where no partner is found.
void TComparisonState::Compute(const TRecording& mine, const WindowProgress& progress) {
    Result.reset();
    Overlay = GraphOverlay{};
    Partner.assign(std::size_t(mine.ChannelCount()), -1);
    ViewStats.assign(std::size_t(mine.ChannelCount()), {});
    // Forgets the cached range, so the next UpdateViewStats does not mistake figures of the
    // previous comparison for current ones.
    ViewStatsRange = {-1, -1};
    MineChannels.clear();
    // Only the addresses are kept, for ChannelsChanged to compare. They are not meant to be
    // dereferenced.
    for (const auto& ch : mine.Channels) MineChannels.push_back(ch.get());
    if (!Other) return;
    const TRecording& before = OtherIsBefore ? *Other : mine;
    const TRecording& after = OtherIsBefore ? mine : *Other;
    Result = CompareRecordings(before, after, {}, Options, progress);
    if (!Result) return;
    // A plain pointer into the recording that Other holds: after replacing Other, run Compute
    // again before using the overlay.
    Overlay.Other = Other.get();
    // The offset moves the before recording onto the after one's axis; the overlay is the other one.
    Overlay.OffsetDays = OtherIsBefore ? Result->OffsetDays : -Result->OffsetDays;
    Overlay.Label = Tr(OtherIsBefore ? TextId::CompareBeforeLabel : TextId::CompareAfterLabel)
                        .arg(QFileInfo(FileName).fileName());
    // The result speaks of before and after, the overlay of mine and other. If the other recording
    // is the before one, a pair with Before 2 and After 0 becomes (0, 2), and Partner[0] is 2.
    for (const ChannelComparison& c : Result->Channels) {
        const int m = OtherIsBefore ? c.After : c.Before, o = OtherIsBefore ? c.Before : c.After;
        Overlay.Pairs.emplace_back(m, o);
        Partner[std::size_t(m)] = o;
    }
}

// Compares addresses position by position, so a reordered list counts as changed even when its
// length is the same.
bool TComparisonState::ChannelsChanged(const TRecording& mine) const {
    if (int(MineChannels.size()) != mine.ChannelCount()) return true;
    for (int i = 0; i < mine.ChannelCount(); ++i)
        if (MineChannels[std::size_t(i)] != mine.Channel(i)) return true;
    return false;
}

void TComparisonState::UpdateViewStats(const TRecording& mine, TDateTime t0, TDateTime t1, int width) {
    if (!Result || !Other) return;
    const std::pair<int, int> range = OverlayRange(Overlay, t0, t1);
    // The range is in sample indices of the other recording. As long as a moved view still maps to
    // the same indices, the figures are kept.
    if (range == ViewStatsRange) return;
    // Stored before the checks below, so an empty range is remembered too and not tried again at
    // each call.
    ViewStatsRange = range;
    ViewStats.assign(std::size_t(mine.ChannelCount()), {});
    const auto [from, to] = range;
    if (from < 0 || to <= from) return;
    // Mean time step over the range: indices 10 to 110 span 100 steps. The check above rules out a
    // division by zero.
    const double dt = (Other->TimeAxis[std::size_t(to)] - Other->TimeAxis[std::size_t(from)]) / double(to - from);
    for (int i = 0; i < mine.ChannelCount(); ++i) {
        const TKanal* k = Other->Channel(Partner[std::size_t(i)]);
        // A channel with fewer samples than the range needs keeps its empty entry.
        if (!k || to >= k->SampleCount()) continue;
        TKanalStatParams p;
        p.SetCriterion(k->Criterion);
        p.FromIndex = from;
        p.ToIndex = to;
        // One slot per pixel, but no more than there are steps and at least one: width 800 over
        // 100 steps gives 100, width 0 gives 1.
        p.MarkSlots = std::max(1, std::min(width, to - from));
        try {
            ViewStats[std::size_t(i)] = k->StatsOf(p, dt);
        } catch (const KavError&) {
            // No figures for this channel: its box shows dashes for the other recording.
        }
    }
}

QString ComparisonClassName(int levelClass) {
    return QString::number(levelClass) + QStringLiteral(" (") + ReportLevelName(levelClass) + u')';
}

// Replaces the whole content of the table. Each row must have at least as many cells as the
// header, because the header's length drives the inner loop.
void ShowComparisonTable(QTableWidget* table, const ComparisonTable& t) {
    table->clear();
    table->setColumnCount(int(t.Header.size()));
    table->setRowCount(int(t.Rows.size()));
    table->setHorizontalHeaderLabels(t.Header);
    for (int r = 0; r < int(t.Rows.size()); ++r)
        for (int c = 0; c < int(t.Header.size()); ++c) {
            auto* item = new QTableWidgetItem(t.Rows[std::size_t(r)][c]);
            // Right-aligns the columns between the first and the last: with five columns, 1 to 3.
            if (c > 0 && c + 1 < int(t.Header.size())) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
}

// Both parts can appear, separated by a space. With pairs found and nothing left over the note is
// empty.
QString ComparisonNote(bool nothingPaired, const QStringList& unpaired) {
    QString note = nothingPaired ? Tr(TextId::CompareNoPairs) : QString();
    if (!unpaired.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" ")) +
                Tr(TextId::CompareUnpaired).arg(unpaired.join(QStringLiteral(", ")));
    return note;
}

// The Qt::Window flag makes this a window of its own although it has a parent, which still deletes
// it.
TCompareForm::TCompareForm(TQUMAForm* viewer, QWidget* parent) : QWidget(parent, Qt::Window), Viewer(viewer) {
    setObjectName(QStringLiteral("CompareForm"));
    setWindowTitle(Tr(TextId::CompareWindowTitle));
    resize(900, 420);
    FitToScreenOnShow(this);
    auto* outer = new QVBoxLayout(this);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(FileLabel);
    // Two rows, so that the window fits a small screen in every language.
    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel(Tr(TextId::CompareOtherIs), this), 0, 0);
    RoleBox = new QComboBox(this);
    RoleBox->setObjectName(QStringLiteral("RoleBox"));
    // SettingsChanged and ShowState go by position, here and in AlignBox, so the order of the
    // entries must match the indices used there.
    RoleBox->addItems({Tr(TextId::CompareOtherBefore), Tr(TextId::CompareOtherAfter)});
    settings->addWidget(RoleBox, 0, 1, 1, 4, Qt::AlignLeft);
    settings->addWidget(new QLabel(Tr(TextId::CompareAlign), this), 1, 0);
    AlignBox = new QComboBox(this);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    AlignBox->addItems({Tr(TextId::CompareAlignStart), Tr(TextId::CompareAlignTimeOfDay), Tr(TextId::CompareAlignWindow)});
    settings->addWidget(AlignBox, 1, 1);
    FromEdit = new QTimeEdit(QTime(22, 0), this);
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    FromEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    ToEdit = new QTimeEdit(QTime(6, 0), this);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    ToEdit->setDisplayFormat(QStringLiteral("HH:mm"));
    settings->addWidget(FromEdit, 1, 2);
    settings->addWidget(new QLabel(QStringLiteral("–"), this), 1, 3);
    settings->addWidget(ToEdit, 1, 4);
    settings->setColumnStretch(5, 1);
    outer->addLayout(settings);
    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->setVisible(false);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    outer->addWidget(Table, 1);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    outer->addWidget(NoteLabel);
    CopyButton = NamedButton(Tr(TextId::CopyTable), QStringLiteral("CopyButton"), this);
    EndButton = NamedButton(Tr(TextId::CompareEnd), QStringLiteral("EndButton"), this);
    CloseButton = AddCloseRow(this, outer, {CopyButton, EndButton});
    // activated fires only on a user's choice. ShowState can therefore set the boxes from code
    // without starting another computation.
    connect(RoleBox, &QComboBox::activated, this, &TCompareForm::SettingsChanged);
    connect(AlignBox, &QComboBox::activated, this, &TCompareForm::SettingsChanged);
    connect(FromEdit, &QTimeEdit::editingFinished, this, &TCompareForm::SettingsChanged);
    connect(ToEdit, &QTimeEdit::editingFinished, this, &TCompareForm::SettingsChanged);
    connect(CopyButton, &QPushButton::clicked, this, &TCompareForm::CopyClick);
    connect(EndButton, &QPushButton::clicked, this, [this] {
        if (Viewer) Viewer->EndComparison();
    });
    // Only hides the window. The comparison goes on until EndButton ends it.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::hide);
}

void TCompareForm::SettingsChanged() {
    if (!Viewer || !Viewer->Comparison) return;
    TComparisonState& s = *Viewer->Comparison;
    s.OtherIsBefore = RoleBox->currentIndex() == 0;
    s.Options.Align = AlignBox->currentIndex() == 1   ? CompareAlign::TimeOfDay
                      : AlignBox->currentIndex() == 2 ? CompareAlign::Window
                                                      : CompareAlign::Start;
    // Minutes since midnight: the preset 22:00 to 06:00 becomes 1320 to 360, so the start may be
    // greater than the end.
    s.Options.Window.FromMinute = FromEdit->time().hour() * 60 + FromEdit->time().minute();
    s.Options.Window.ToMinute = ToEdit->time().hour() * 60 + ToEdit->time().minute();
    Viewer->RecomputeComparison();
}

// Empties the table before looking at the state, so the early returns cannot leave old rows
// behind. No comparison clears the labels, a comparison without a result shows the cancelled note,
// and only a result fills the table.
void TCompareForm::ShowState() {
    const TComparisonState* s = Viewer ? Viewer->Comparison.get() : nullptr;
    Table->clear();
    Table->setRowCount(0);
    Table->setColumnCount(0);
    CopyButton->setEnabled(s && s->Result);
    EndButton->setEnabled(s != nullptr);
    if (!s) {
        FileLabel->clear();
        NoteLabel->clear();
        return;
    }
    FileLabel->setText(s->FileName);
    RoleBox->setCurrentIndex(s->OtherIsBefore ? 0 : 1);
    AlignBox->setCurrentIndex(s->Options.Align == CompareAlign::TimeOfDay ? 1
                              : s->Options.Align == CompareAlign::Window  ? 2
                                                                          : 0);
    // The two times matter only for window alignment, so they are locked for the other choices.
    FromEdit->setEnabled(s->Options.Align == CompareAlign::Window);
    ToEdit->setEnabled(s->Options.Align == CompareAlign::Window);
    if (!s->Result) {
        NoteLabel->setText(Tr(TextId::CompareCancelled));
        return;
    }
    ShowComparisonTable(Table, BuildComparisonTable(*s->Result, LanguageLocale(CurrentLanguage()), ComparisonClassName));
    NoteLabel->setText(ComparisonNote(s->Result->Channels.empty(), s->Result->Unpaired));
}

QString TCompareForm::TableText() const {
    const TComparisonState* s = Viewer ? Viewer->Comparison.get() : nullptr;
    if (!s || !s->Result) return {};
    // Built by the same function, with the same locale, as the visible table, so the copied text
    // matches it. Tabs between the cells let spreadsheets split them into columns.
    return BuildComparisonTable(*s->Result, LanguageLocale(CurrentLanguage()), ComparisonClassName).Text(u'\t');
}

void TCompareForm::CopyClick() { QApplication::clipboard()->setText(TableText()); }

}  // namespace kav

#include "gui/multipoint/mpcompareform.h"

#include "core/report/surveyreport.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "gui/app/screenfit.h"
#include "gui/multipoint/qumampform.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kav {
namespace {

QString LevelName(int c) { return QString::number(c) + QStringLiteral(" (") + ReportLevelName(c) + u')'; }

}  // namespace

TMPCompareForm::TMPCompareForm(TQumaMPForm* window, const QString& otherFile, TMPDataSetList other, QWidget* parent)
    : QWidget(parent, Qt::Window), m_window(window), m_other(std::move(other)) {
    setObjectName(QStringLiteral("MPCompareForm"));
    setWindowTitle(Tr(TextId::CompareWindowTitle));
    resize(720, 460);
    FitToScreenOnShow(this);
    auto* outer = new QVBoxLayout(this);
    FileLabel = new QLabel(otherFile, this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(FileLabel);
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(Tr(TextId::CompareOtherIs), this));
    RoleBox = new QComboBox(this);
    RoleBox->setObjectName(QStringLiteral("RoleBox"));
    RoleBox->addItems({Tr(TextId::CompareOtherBefore), Tr(TextId::CompareOtherAfter)});
    settings->addWidget(RoleBox);
    settings->addStretch(1);
    outer->addLayout(settings);
    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->setVisible(false);
    outer->addWidget(Table, 1);
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    outer->addWidget(NoteLabel);
    CopyButton = NamedButton(Tr(TextId::CopyTable), QStringLiteral("CopyButton"), this);
    CloseButton = AddCloseRow(this, outer, {CopyButton});
    connect(RoleBox, &QComboBox::activated, this, &TMPCompareForm::Compute);
    connect(CopyButton, &QPushButton::clicked, this, &TMPCompareForm::CopyClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    Compute();
}

void TMPCompareForm::Compute() {
    const TMPDataSetList& mine = m_window->DataSets();
    m_comparison = RoleBox->currentIndex() == 0 ? CompareMultiPoint(m_other, mine) : CompareMultiPoint(mine, m_other);
    const ComparisonTable t = BuildComparisonTable(m_comparison, LanguageLocale(CurrentLanguage()), LevelName);
    Table->clear();
    Table->setColumnCount(int(t.Header.size()));
    Table->setRowCount(int(t.Rows.size()));
    Table->setHorizontalHeaderLabels(t.Header);
    for (int r = 0; r < int(t.Rows.size()); ++r)
        for (int c = 0; c < int(t.Header.size()); ++c) {
            auto* item = new QTableWidgetItem(t.Rows[std::size_t(r)][c]);
            if (c > 0 && c + 1 < int(t.Header.size())) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(r, c, item);
        }
    Table->resizeColumnsToContents();
    QString note = m_comparison.Quantities.empty() ? Tr(TextId::CompareNoPairs) : QString();
    if (!m_comparison.Unpaired.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral(" ")) + Tr(TextId::CompareUnpaired).arg(m_comparison.Unpaired.join(QStringLiteral(", ")));
    NoteLabel->setText(note);
}

QString TMPCompareForm::TableText() const {
    return BuildComparisonTable(m_comparison, LanguageLocale(CurrentLanguage()), LevelName).Text(u'\t');
}

void TMPCompareForm::CopyClick() { QApplication::clipboard()->setText(TableText()); }

}  // namespace kav

/*
 * Compares the data sets of the window it is given with those of a second file, and shows the
 * result as a table with a note below. The constructor takes over the other list, builds the
 * widgets and ends with Compute, so the table is filled from the start. Compute keeps its result
 * in m_comparison, from which the copy button later makes its text.
 */
#include "gui/multipoint/mpcompareform.h"

#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "gui/app/screenfit.h"
#include "gui/multipoint/qumampform.h"
#include "gui/viewer/compareform.h"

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
    // activated fires on a choice by the user, even of the same entry, so picking it again
    // recomputes with the window's current data sets.
    connect(RoleBox, &QComboBox::activated, this, &TMPCompareForm::Compute);
    connect(CopyButton, &QPushButton::clicked, this, &TMPCompareForm::CopyClick);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    Compute();
}

// The earlier measurement goes first: entry 0 of RoleBox says the other file came before, so
// m_other leads. The order of the entries must match this test. m_window is read anew each time
// and must still exist.
void TMPCompareForm::Compute() {
    const TMPDataSetList& mine = m_window->DataSets();
    m_comparison = RoleBox->currentIndex() == 0 ? CompareMultiPoint(m_other, mine) : CompareMultiPoint(mine, m_other);
    ShowComparisonTable(Table, BuildComparisonTable(m_comparison, LanguageLocale(CurrentLanguage()), ComparisonClassName));
    NoteLabel->setText(ComparisonNote(m_comparison.Quantities.empty(), m_comparison.Unpaired));
}

// Rebuilds the table from the stored comparison instead of reading the cells, in the language set
// at that moment, with tabs between columns.
QString TMPCompareForm::TableText() const {
    return BuildComparisonTable(m_comparison, LanguageLocale(CurrentLanguage()), ComparisonClassName).Text(u'\t');
}

void TMPCompareForm::CopyClick() { QApplication::clipboard()->setText(TableText()); }

}  // namespace kav

/*
 * Asks in a modal dialog for an analyser range and an output voltage and turns the two choices
 * into one conversion factor. The constructor builds the widgets and then lets FormCreate fill
 * them, since the labels and lists must exist first. What reaches the calculation is the pair of
 * list positions, not the texts, so the order in which the lists are filled is part of the result.
 */
#include "gui/ops/hfeinheitform.h"

#include "gui/app/dialogbuttons.h"
#include "core/ops/hffactor.h"
#include "core/text/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

THFEinheitF::THFEinheitF(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("HFEinheitF"));
    setWindowTitle(QStringLiteral("HFEinheitF"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    HFlabel = new QLabel(this);
    HFlabel->setObjectName(QStringLiteral("HFlabel"));
    HFCombo = new QComboBox(this);
    HFCombo->setObjectName(QStringLiteral("HFCombo"));
    ASLabel = new QLabel(this);
    ASLabel->setObjectName(QStringLiteral("ASLabel"));
    ASCombo = new QComboBox(this);
    ASCombo->setObjectName(QStringLiteral("ASCombo"));
    grid->addWidget(HFlabel, 0, 0);
    grid->addWidget(HFCombo, 0, 1);
    grid->addWidget(ASLabel, 1, 0);
    grid->addWidget(ASCombo, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    const OkCancelRow row = AddOkCancelRow(this, layout, QStringLiteral("&Ok"), QStringLiteral("BitBtn2"),
                                           QStringLiteral("Abbrechen"), QStringLiteral("BitBtn1"));
    BitBtn2 = row.ok;
    BitBtn1 = row.cancel;
    FormCreate();
    resize(395, 112);
}

void THFEinheitF::FormCreate() {
    HFlabel->setText(Msg(MsgId::SelectedUnitOnAnalyserRange));
    ASLabel->setText(Msg(MsgId::DCOutHFAnalyserVoltage));
    // The numbers select only the texts. GetFactor sees the position, so message 202 counts as 0
    // and 276 as 6, and a new entry in the middle would shift those after it.
    for (int row : {202, 203, 204, 205, 206, 275, 276}) HFCombo->addItem(Msg(row));
    for (double volts : kHFOutputVolts) ASCombo->addItem(QLocale().toString(volts) + QStringLiteral(" V"));
    HFCombo->setCurrentIndex(1);
    ASCombo->setCurrentIndex(0);
}

double THFEinheitF::GetFactor() const { return kav::GetFactor(HFCombo->currentIndex(), ASCombo->currentIndex()); }

bool AskHFFactor(QWidget* owner, double& factor) {
    THFEinheitF form(owner);
    // On cancel the caller's factor keeps its old value.
    if (form.exec() != QDialog::Accepted) return false;
    factor = form.GetFactor();
    return true;
}

}  // namespace kav

// The viewer's long-term evaluation: the figures over a daily window and the week picture.
#include "gui/viewer/qumaform.h"

#include "core/text/texts.h"
#include "gui/viewer/heatmapform.h"
#include "gui/viewer/longtermform.h"

#include <QAction>
#include <QMenu>

namespace kav {

void TQUMAForm::CreateLongTerm() {
    A_LongTerm = MakeAction("A_LongTerm", QStringLiteral("Extras"), Tr(TextId::LongTermEvaluation));
    A_HeatMap = MakeAction("A_HeatMap", QStringLiteral("Extras"), Tr(TextId::HeatMapCommand));
    // After the value table, the other evaluation of the recording.
    M_Extras->addSeparator();
    M_Extras->addActions({A_LongTerm, A_HeatMap});
    connect(A_LongTerm, &QAction::triggered, this, &TQUMAForm::A_LongTermExecute);
    connect(A_HeatMap, &QAction::triggered, this, &TQUMAForm::A_HeatMapExecute);
}

void TQUMAForm::A_LongTermExecute() {
    if (!LongTermForm) LongTermForm = new TLongTermForm(this, this);
    LongTermForm->show();
    LongTermForm->raise();
    LongTermForm->activateWindow();
}

void TQUMAForm::A_HeatMapExecute() {
    if (!HeatMapForm) HeatMapForm = new THeatMapForm(this, this);
    HeatMapForm->show();
    HeatMapForm->raise();
    HeatMapForm->activateWindow();
}

void TQUMAForm::FollowLongTerm() {
    if (LongTermForm && LongTermForm->isVisible()) LongTermForm->Follow();
    if (HeatMapForm && HeatMapForm->isVisible()) HeatMapForm->Follow();
}

}  // namespace kav

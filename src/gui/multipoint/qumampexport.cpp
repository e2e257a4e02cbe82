// The multi-point window's exports to files: its clipboard pictures as PNG, SVG or PDF.
#include "gui/multipoint/qumampform.h"

#include "core/text/texts.h"
#include "gui/app/pictureexport.h"
#include "gui/app/prompts.h"
#include "gui/app/writtennotice.h"
#include "render/mpchart.h"

#include <QAction>
#include <QMenu>

namespace kav {

// Needs MDatei, BeendenA and GraphPopup with its entries in place, since everything here is
// inserted relative to them.
void TQumaMPForm::CreateFileExports() {
    GraphenExportierenA = new QAction(Tr(TextId::ExportAll), this);
    GraphenExportierenA->setObjectName(QStringLiteral("GraphenExportierenA"));
    MDatei->insertAction(BeendenA, GraphenExportierenA);
    MDatei->insertSeparator(BeendenA);
    einzGrExportierenPU = new QAction(Tr(TextId::ExportChart), this);
    einzGrExportierenPU->setObjectName(QStringLiteral("einzGrExportierenPU"));
    // Action 1 is the separator that follows the copy entry, so the export entry lands directly
    // below copying. Inserting before a null action would append it at the end instead.
    GraphPopup->insertAction(GraphPopup->actions().value(1), einzGrExportierenPU);
    connect(GraphenExportierenA, &QAction::triggered, this, &TQumaMPForm::GraphenExportierenAExecute);
    connect(einzGrExportierenPU, &QAction::triggered, this, [this] { einzgrexportierenClick(-2); });
    WrittenNotice = new TWrittenNotice(statusBar());
}

void TQumaMPForm::einzgrexportierenClick(int tag) {
    // Tag -2 stands for the chart under the mouse. With no chart there the hover index is -1 and
    // the range check ends the call.
    const int index = tag == -2 ? m_hoverIndex : tag;
    if (index < 0 || index >= int(m_dataSets.size())) return;
    TMPDataSet& ds = *m_dataSets[std::size_t(index)];
    QString written;
    ExportPicture(
        this, MPSingleChartSize(),
        [&ds](QPainter& p) {
            PaintMPSingleChart(p, ds);
            return QString();
        },
        &written);
    WrittenNotice->Show(written);
}

void TQumaMPForm::GraphenExportierenAExecute() {
    if (m_dataSets.empty()) return;
    // An empty size is the sign that the charts do not fit one picture; the message then names
    // their number.
    const QSize size = MPCopyAllSize(int(m_dataSets.size()));
    if (size.isEmpty()) {
        Prompts().ShowMessage(this, Tr(TextId::TooManyChartsToSave).arg(m_dataSets.size()));
        return;
    }
    // Borrowed pointers: m_dataSets keeps the ownership and must stay unchanged while the painter
    // callback runs.
    const std::vector<TMPDataSet*> sets = MPDataSetPointers(m_dataSets);
    QString written;
    ExportPicture(
        this, size,
        [&sets](QPainter& p) {
            PaintMPCopyAll(p, sets);
            return QString();
        },
        &written);
    WrittenNotice->Show(written);
}

}  // namespace kav

#pragma once
// The value-table window: modeless beside the viewer, recomputed after every repaint of the graph
// so that it follows zooming and scrolling.

#include "gui/app/radiogroup.h"
#include "core/ops/valuetable.h"

#include <QGroupBox>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace kav {

class TQUMAForm;

class TWerttabF : public QWidget {
    Q_OBJECT
public:
    explicit TWerttabF(TQUMAForm* viewer, QWidget* parent = nullptr);

    TQUMAForm* Viewer = nullptr;

    // Hook of the multi-point button: opens a multi-point window with one data set per shown
    // channel (name, unit code, evaluation limits and the rows' values). Empty: the button does
    // nothing.
    std::function<void(const std::vector<TTablePointSet>& sets)> OpenMultiPoint;

    // Reads the settings, computes the table from the viewer's recording and shows it.
    void BuildTable();
    // The table as last computed.
    const TValueTable& Table() const { return m_table; }
    TValueTableSettings Settings() const;

    void MPMButtonClick();
    // The whole table as text on the clipboard.
    void CopyButtonClick();

    QGroupBox* EinstellungenGB = nullptr;
    TRadioGroup* WertArtRG = nullptr;
    TRadioGroup* Zeitpunkt = nullptr;
    QLabel* OffsetL = nullptr;
    QDoubleSpinBox* OffsetEdit = nullptr;
    QWidget* DauerBox = nullptr;
    QLabel* OffsetLE = nullptr;
    QDoubleSpinBox* DauerE = nullptr;
    TRadioGroup* TrennerGB = nullptr;
    TRadioGroup* DecSeparator = nullptr;
    QGroupBox* WerteGB = nullptr;
    QPlainTextEdit* WerteMemo = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* MPMButton = nullptr;
    QPushButton* BitBtn1 = nullptr;  // close

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void WertArtRGClick();

    TValueTable m_table;
};

}  // namespace kav

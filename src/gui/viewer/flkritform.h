#pragma once
// The edge-criteria dialog: kind and number of the edge test for one channel or for all of them.
// Its state and reactions live in TFlKritLogic; the widgets only show that state and pass the
// user's clicks and edits on to it.

#include "core/view/edgecriteria.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kav {

class TFlKritForm : public QDialog {
    Q_OBJECT
public:
    explicit TFlKritForm(QWidget* owner = nullptr);

    TFlKritLogic& Logic() { return m_logic; }
    const TFlKritLogic& Logic() const { return m_logic; }

    // Brings the widgets in line with the logic (their signals blocked, so nothing is fed back).
    void SyncWidgets();

    QGroupBox* Krit = nullptr;
    QButtonGroup* KritButtons = nullptr;  // ids are the kinds
    QRadioButton* KritItems[4] = {};
    QDoubleSpinBox* Wert = nullptr;
    QLabel* ELabel = nullptr;
    QCheckBox* AlleBox = nullptr;
    QPushButton* Vorgabe = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void KritClick(int kind);
    void WertChange(double value);
    void VorgabeClick();

    TFlKritLogic m_logic;
};

}  // namespace kav

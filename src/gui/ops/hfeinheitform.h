#pragma once
// The HF range dialog: which range the HF analyser was set to and its full-scale output voltage.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace kav {

class THFEinheitF : public QDialog {
    Q_OBJECT
public:
    explicit THFEinheitF(QWidget* owner = nullptr);

    // µW/m² per mV for the chosen range and voltage.
    double GetFactor() const;

    QLabel* HFlabel = nullptr;
    QComboBox* HFCombo = nullptr;
    QLabel* ASLabel = nullptr;
    QComboBox* ASCombo = nullptr;
    QPushButton* BitBtn2 = nullptr;  // OK
    QPushButton* BitBtn1 = nullptr;  // Cancel

private:
    void FormCreate();
};

// Shows the dialog modally; on OK stores its factor and returns true.
bool AskHFFactor(QWidget* owner, double& factor);

}  // namespace kav

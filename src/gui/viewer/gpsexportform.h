#pragma once
// The KML export's options dialog: channels, scaling, value choice, time step, time difference
// and output file, with a preview of the track.

#include "core/gps/posdaten.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kav {

class TGPS_ExportF : public QDialog {
    Q_OBJECT
public:
    explicit TGPS_ExportF(QWidget* owner = nullptr);

    const TPosDaten* PosDaten = nullptr;  // the loaded track (owned by the action)
    std::vector<TDateTime> AudioTimes;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;

    bool getAlleKanaele() const;
    double GetSkalierung() const;        // metres per unit
    int GetWertauswahl() const;          // 0 minimum, 1 maximum, 2 average
    double GetZeitschritt() const;       // days
    double GetZeitverschiebung() const;  // days

    QLabel* KanaeleL = nullptr;
    QComboBox* allekanCombo = nullptr;
    QLabel* SkalierungL = nullptr;
    QComboBox* SkalierungBox = nullptr;
    QLabel* WertauswahlL = nullptr;
    QComboBox* MinMaxCombo = nullptr;
    QLabel* minimalerzeitschrittL = nullptr;
    QComboBox* ZeitschrittCombo = nullptr;
    QLabel* ZeitverschiebungL = nullptr;
    QDoubleSpinBox* Zeitverschiebungedit = nullptr;
    QLabel* AusgabedateiL = nullptr;
    QLineEdit* FileNameEdit = nullptr;
    QPushButton* FileNameButton = nullptr;
    QWidget* PaintBox1 = nullptr;
    // Notes on the track read and the warning when the recording lies mostly outside the track's
    // time; hidden when there is nothing to say.
    QLabel* HinweisL = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // Paints the preview onto any device of the given size.
    void PaintBox1Paint(QPainter& p, int w, int h) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void ZeitverschiebungeditChange();
    void FileNameButtonClick();
    void UpdateHinweis();
};

}  // namespace kav

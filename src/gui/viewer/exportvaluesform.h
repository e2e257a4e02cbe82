#pragma once
// The choices of "Export values...": the range (view or whole recording), a row per sample or per
// period, and the text form (separators, time stamps, byte-order mark) of the spreadsheet file.

#include "core/ops/csvexport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace kav {

class TExportValuesForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportValuesForm(QWidget* owner);

    // Separators and time form as chosen (channels and range are the caller's).
    CsvExportOptions Options() const;
    bool WholeRecording() const;

    QRadioButton* ViewRadio = nullptr;
    QRadioButton* AllRadio = nullptr;
    QComboBox* SeparatorBox = nullptr;  // semicolon, tab, comma
    QComboBox* DecimalBox = nullptr;    // comma, point
    QComboBox* TimeBox = nullptr;       // ISO, local
    QCheckBox* BomBox = nullptr;
    QComboBox* PeriodBox = nullptr;  // every sample, then min / mean / max per 1 s ... 1 h
};

}  // namespace kav

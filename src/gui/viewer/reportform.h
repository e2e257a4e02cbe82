#pragma once
// The choices of "Create report…": the sections, the window around the comments, the GPX track
// and multi-point files to add, and the PDF file to write.

#include "report.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kav {

class TReportForm : public QDialog {
    Q_OBJECT
public:
    // documentFileName suggests the output: the recording's name with ".pdf", when no such file exists.
    TReportForm(QWidget* owner, const QString& documentFileName);

    // Sections, window, GPX and multi-point files as chosen (the graph's drawing options are the caller's).
    TReportOptions Options() const;
    QString OutputFile() const;

    QCheckBox* GraphBox = nullptr;
    QCheckBox* CommentsBox = nullptr;
    QCheckBox* StatisticsBox = nullptr;
    QCheckBox* MultiPointBox = nullptr;
    QCheckBox* TrackBox = nullptr;
    QDoubleSpinBox* DelaySpin = nullptr;
    QDoubleSpinBox* DurationSpin = nullptr;
    QLineEdit* GpxEdit = nullptr;
    QPushButton* GpxButton = nullptr;
    QListWidget* MultiPointList = nullptr;
    QPushButton* MultiPointAddButton = nullptr;
    QPushButton* MultiPointRemoveButton = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QPushButton* OutputButton = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void GpxButtonClick();
    void MultiPointAddButtonClick();
    void OutputButtonClick();
    void UpdateButtons();
};

}  // namespace kav

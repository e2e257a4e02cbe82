#pragma once
// The choices of "Create report…": the title page's fields, the measuring instrument, the
// sections and the reference level, the window of the comment sections, the GPX track and
// multi-point files to add, and the PDF, ODT or HTML file to write.

#include "render/report.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QPushButton;

namespace kav {

class TReportForm : public QDialog {
    Q_OBJECT
public:
    // documentFileName suggests the output: the recording's name with ".pdf", when no such file
    // exists and its folder can be written (else in the last report's folder). The consultant and
    // the logo are those entered last time, the GPX track the one last used with this log.
    TReportForm(QWidget* owner, const QString& documentFileName);

    // The end of the recording the report is of: a due date of the calibration before it is
    // named in a warning below the instrument's fields.
    void SetRecordingEnd(TDateTime end);

    // Sections, window, instrument, reference, GPX and multi-point files as chosen (the graph's
    // drawing options are the caller's).
    TReportOptions Options() const;
    // The output with ".pdf" added unless it ends in .pdf or .odt.
    QString OutputFile() const;
    // Keeps the consultant, the logo, the instrument, the reference, the output's folder and this
    // log's GPX track for the next report.
    void RememberFields() const;

    QLineEdit* ClientEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLineEdit* ConsultantEdit = nullptr;
    QPlainTextEdit* RemarksEdit = nullptr;
    QLineEdit* LogoEdit = nullptr;
    QPushButton* LogoButton = nullptr;
    QLineEdit* DeviceEdit = nullptr;
    QLineEdit* SerialEdit = nullptr;
    QDateEdit* CalibratedEdit = nullptr;     // its minimum date stands for "not given"
    QDateEdit* CalibrationDueEdit = nullptr;
    QLineEdit* UncertaintyEdit = nullptr;
    QLabel* CalibrationWarningLabel = nullptr;  // hidden unless the recording is past the due date
    QComboBox* ReferenceCombo = nullptr;        // TReportReference in its order
    QCheckBox* SummaryBox = nullptr;
    QCheckBox* GraphBox = nullptr;
    QCheckBox* CommentsBox = nullptr;
    QCheckBox* StatisticsBox = nullptr;
    QCheckBox* MultiPointBox = nullptr;
    QCheckBox* TrackBox = nullptr;
    QCheckBox* LongTermBox = nullptr;    // the nights' figures and week pictures (over more than a day)
    QCheckBox* ComparisonBox = nullptr;  // before / after, while the viewer compares
    QRadioButton* PlaceWindowRadio = nullptr;  // from each comment to the next
    QRadioButton* FixedWindowRadio = nullptr;  // Delay ... Delay + Duration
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
    QString m_logPath;  // empty without a log file
    TDateTime m_recordingEnd = 0;  // 0: not known

    void GpxButtonClick();
    void LogoButtonClick();
    void MultiPointAddButtonClick();
    void OutputButtonClick();
    void UpdateButtons();
    void UpdateCalibrationWarning();
};

}  // namespace kav

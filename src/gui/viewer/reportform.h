#pragma once
// "Create report…": a survey on four pages — the client, the consultant's letterhead and the
// instrument; the recordings with their tracks and measuring places; the places' photos; the
// sections, multi-point files, the consultant's texts, the output and the survey file. Started
// from a survey file it shows every field of it; a new survey starts with the user's own fields
// (consultant, letterhead, logo, instrument) and never with another client's.

#include "core/report/surveyrun.h"
#include "render/report.h"

#include <QDialog>

#include <map>
#include <memory>
#include <vector>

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
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kav {

class TReportForm : public QDialog {
    Q_OBJECT
public:
    // The dialog for a log that is not loaded (no places): documentFileName suggests the output,
    // the recording's name with ".pdf", when no such file exists and its folder can be written
    // (else in the last report's folder).
    TReportForm(QWidget* owner, const QString& documentFileName);
    // The dialog for the viewer's recording in its view, started from `survey` (read from
    // surveyFile; an empty survey and file for a new one). The survey's other recordings are read
    // here; the viewer's stays the caller's and must outlive the dialog.
    TReportForm(QWidget* owner, const TRecording& rec, const TViewState& view, const TSurvey& survey,
                const QString& surveyFile);
    ~TReportForm() override;

    // The end of the recording the report is of: a due date of the calibration before it is
    // named in a warning below the instrument's fields.
    void SetRecordingEnd(TDateTime end);

    // Sections, window, instrument, reference, GPX and multi-point files as chosen (the graph's
    // drawing options are the caller's).
    TReportOptions Options() const;
    // The survey as the dialog shows it: every field, the recordings with their views, places
    // and photos.
    TSurvey Survey() const;
    // The recordings of Survey() in its order, loaded, for the report.
    std::vector<TRecordingView> RecordingViews() const;
    // The language of the report (LangGerman ...).
    int ReportLanguage() const;
    // The output with ".pdf" added unless it ends in .pdf, .odt or .html.
    QString OutputFile() const;
    // Where the survey is saved after the report; empty when it is not.
    QString SurveyFile() const;
    // Keeps the user's own fields (consultant, letterhead, logo, instrument, reference), the
    // output's folder and this log's GPX track for the next report; the client's never.
    void RememberFields() const;

    QTabWidget* Pages = nullptr;
    // Client and instrument.
    QLineEdit* ClientEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QPlainTextEdit* RemarksEdit = nullptr;
    QLineEdit* ConsultantEdit = nullptr;
    QLineEdit* CompanyEdit = nullptr;
    QLineEdit* CompanyAddressEdit = nullptr;
    QLineEdit* PhoneEdit = nullptr;
    QLineEdit* WebEdit = nullptr;
    QLineEdit* LogoEdit = nullptr;
    QPushButton* LogoButton = nullptr;
    QLineEdit* DeviceEdit = nullptr;
    QLineEdit* SerialEdit = nullptr;
    QDateEdit* CalibratedEdit = nullptr;  // its minimum date stands for "not given"
    QDateEdit* CalibrationDueEdit = nullptr;
    QLineEdit* UncertaintyEdit = nullptr;
    QLabel* CalibrationWarningLabel = nullptr;  // hidden unless a recording is past the due date
    QComboBox* LanguageCombo = nullptr;         // German, English, French, Spanish
    QComboBox* ReferenceCombo = nullptr;        // TReportReference in its order
    // Recordings and places.
    QListWidget* RecordingList = nullptr;
    QPushButton* RecordingAddButton = nullptr;
    QPushButton* RecordingRemoveButton = nullptr;
    QPushButton* RecordingUpButton = nullptr;
    QPushButton* RecordingDownButton = nullptr;
    QLineEdit* GpxEdit = nullptr;  // of the recording chosen in RecordingList
    QPushButton* GpxButton = nullptr;
    QDoubleSpinBox* GpxShiftSpin = nullptr;  // its minimum stands for the suggested difference
    QTableWidget* PlacesTable = nullptr;     // number, time, comment, description (edited here)
    // Photos.
    QLineEdit* PhotoFolderEdit = nullptr;
    QPushButton* PhotoFolderButton = nullptr;
    QDoubleSpinBox* PhotoShiftSpin = nullptr;
    QPushButton* PlaceByTimeButton = nullptr;
    QTreeWidget* PhotoTree = nullptr;  // a place per top item, its photos below; the unplaced last
    QPushButton* PhotoAddButton = nullptr;
    QComboBox* PhotoPlaceCombo = nullptr;
    QPushButton* PhotoMoveButton = nullptr;
    QPushButton* PhotoRemoveButton = nullptr;
    QLabel* PhotoPreview = nullptr;
    // Output.
    QCheckBox* SummaryBox = nullptr;
    QCheckBox* GraphBox = nullptr;
    QCheckBox* CommentsBox = nullptr;
    QCheckBox* StatisticsBox = nullptr;
    QCheckBox* MultiPointBox = nullptr;
    QCheckBox* TrackBox = nullptr;
    QCheckBox* LongTermBox = nullptr;          // the nights' figures and week pictures (over more than a day)
    QCheckBox* ComparisonBox = nullptr;        // before / after, while the viewer compares
    QRadioButton* PlaceWindowRadio = nullptr;  // from each comment to the next
    QRadioButton* FixedWindowRadio = nullptr;  // Delay ... Delay + Duration
    QDoubleSpinBox* DelaySpin = nullptr;
    QDoubleSpinBox* DurationSpin = nullptr;
    QListWidget* MultiPointList = nullptr;
    QPushButton* MultiPointAddButton = nullptr;
    QPushButton* MultiPointRemoveButton = nullptr;
    QPlainTextEdit* SummaryTextEdit = nullptr;
    QPlainTextEdit* RecommendationsEdit = nullptr;
    QLineEdit* OutputEdit = nullptr;
    QPushButton* OutputButton = nullptr;
    QCheckBox* SaveSurveyBox = nullptr;
    QLineEdit* SurveyEdit = nullptr;
    QPushButton* SurveyButton = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    // A recording of the survey: the viewer's (not owned) or one read here; Failure says why one
    // could not be read (it stays in the survey, and the report waits until it is removed).
    // NameOnly: the dialog was given the log's name alone.
    struct TLoaded {
        std::unique_ptr<TSurveyLog> Own;
        const TRecording* Rec = nullptr;
        const TViewState* View = nullptr;
        QString Failure;
        bool NameOnly = false;
    };

    QString m_logPath;                          // the viewer's log; empty without one
    TDateTime m_recordingEnd = 0;               // 0: not known
    TSurvey m_survey;                           // the recordings, places and photos; the fields live in the widgets
    std::vector<TLoaded> m_loaded;              // parallel to m_survey.Recordings
    std::map<QString, TPhotoInfo> m_photoInfo;  // read once per file
    bool m_filling = false;                     // widgets are being filled: their signals change nothing

    void BuildPages();
    void FitInitialSize();
    QWidget* ClientPage();
    QWidget* RecordingsPage();
    QWidget* PhotosPage();
    QWidget* OutputPage();
    void Connect();
    void FillFields(const TSurvey& survey);
    void FillUserFields();
    void SuggestOutput(const QString& documentFileName);
    void TakeRecordings(const TRecording* rec, const TViewState* view);
    std::vector<TRecordingView> LoadedViews() const;
    int CurrentRecording() const;

    void RebuildRecordingList(int select);
    void ShowRecording(int index);
    void RebuildPlaces();
    void RebuildPhotos();
    const TPhotoInfo& PhotoInfo(const QString& file);
    void PlacePhotos(bool again);
    void ShowPreview();

    void GpxButtonClick();
    void LogoButtonClick();
    void MultiPointAddButtonClick();
    void OutputButtonClick();
    void SurveyButtonClick();
    void RecordingAddButtonClick();
    void RecordingRemoveButtonClick();
    void MoveRecording(int by);
    void PhotoFolderButtonClick();
    void PhotoAddButtonClick();
    void PhotoMoveButtonClick();
    void PhotoRemoveButtonClick();
    void UpdateButtons();
    void UpdateCalibrationWarning();
};

}  // namespace kav

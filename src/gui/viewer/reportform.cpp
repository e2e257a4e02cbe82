/*
 * Collects what a report needs on four tabbed pages and hands it back as a survey, report options
 * and recording views. Both constructors build the pages, fill the fields, list the recordings and
 * connect the signals last, so that filling sets off no handler. m_survey.Recordings and m_loaded
 * run in parallel, index by index: one holds what is saved, the other the loaded recording and
 * view. Changes to recordings, places and photos go into m_survey at once, after which the lists
 * are rebuilt from it. The plain fields are gathered in Survey(), on which Options() and the check
 * behind OK rest.
 */
#include "gui/viewer/reportform.h"

#include "core/base/filename.h"
#include "core/model/datetime.h"
#include "core/text/messages.h"
#include "core/text/texts.h"
#include "gui/app/outputprompt.h"
#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "gui/app/screenfit.h"
#include "render/reportphoto.h"

#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kav {

namespace {

// The user's own fields, remembered from one survey to the next; the client's never are.
constexpr const char* kConsultantKey = "Report/Consultant";
constexpr const char* kLogoKey = "Report/Logo";
// Holds a folder, not a field's text: RememberFields stores the directory of the chosen output
// here, and SuggestOutput falls back on it when the log's own folder cannot be written.
constexpr const char* kOutputDirKey = "Dialogs/Report";
constexpr const char* kDeviceKey = "Report/Device";
constexpr const char* kSerialKey = "Report/Serial";
constexpr const char* kCalibratedKey = "Report/Calibrated";
constexpr const char* kCalibrationDueKey = "Report/CalibrationDue";
constexpr const char* kUncertaintyKey = "Report/Uncertainty";
// Stored as the index of ReferenceCombo, not as a name, so a change to the order of that list
// changes the meaning of values remembered earlier.
constexpr const char* kReferenceKey = "Report/Reference";
constexpr const char* kCompanyKey = "Report/Company";
constexpr const char* kCompanyAddressKey = "Report/CompanyAddress";
constexpr const char* kPhoneKey = "Report/Phone";
constexpr const char* kWebKey = "Report/Web";

// The date a date field shows when none is given.
const QDate kNoDate(2000, 1, 1);
// The GPX shift spin's minimum: the KML export's suggestion.
constexpr double kSuggestedShift = -1000001;
// The order is that of the entries in LanguageCombo: position i here is combo index i, in
// ClientPage, FillFields and ReportLanguage alike. A language added or moved in one place must be
// added or moved in the other.
constexpr int kLanguages[] = {LangGerman, LangEnglish, LangFrench, LangSpanish};

// A date edit cannot be empty, so its minimum date stands for "none": Qt shows the special value
// text, a dash, in place of the minimum. SetDate and DateOf translate between that minimum and an
// invalid QDate.
QDateEdit* DateField(QWidget* owner) {
    auto* edit = new QDateEdit(owner);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral("\u2014"));
    // The language's order of day, month and year, the year in four digits.
    QString format = LanguageLocale(CurrentLanguage()).dateFormat(QLocale::ShortFormat);
    // The test comes first because replacing "yy" in a format that already has "yyyy" would double
    // it to eight letters. With it "dd.MM.yy" becomes "dd.MM.yyyy" and "dd/MM/yyyy" stays as it
    // is.
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    edit->setDisplayFormat(format);
    edit->setDate(kNoDate);
    return edit;
}

// An invalid date and one on or before 1 January 2000 both show as the dash. DateOf gives an
// invalid QDate for the same state, so "no date" survives the way into the field and back; 2
// January 2000 is the earliest date that counts.
void SetDate(QDateEdit* edit, const QDate& date) { edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate); }
QDate DateOf(const QDateEdit* edit) { return edit->date() > kNoDate ? edit->date() : QDate(); }

// Text and list boxes that ask for no more width than a line edit: the dialog fits a small screen.
class TCompactList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // The hint passes up through the page's layout to TPageArea::sizeHint and from there into the
    // dialog's opening size. Raising the numbers here or in the three classes below makes the
    // whole dialog ask for more room.
    QSize sizeHint() const override { return {160, 62}; }
};
class TCompactText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QSize sizeHint() const override { return {160, 52}; }
};
class TCompactTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    QSize sizeHint() const override { return {300, 150}; }
};
class TCompactTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    QSize sizeHint() const override { return {300, 200}; }
};

// A page's two columns side by side.
std::pair<QVBoxLayout*, QVBoxLayout*> TwoColumns(QWidget* page) {
    auto* columns = new QGridLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 0, 0);
    columns->addLayout(right, 0, 1);
    return {left, right};
}

// Tab leaves the box for the next field, as it does in the line edits around it, instead of
// entering a tab character. The maximum height keeps the box from taking the page's spare room.
TCompactText* TextBox(QWidget* owner, int height) {
    auto* edit = new TCompactText(owner);
    edit->setMaximumHeight(height);
    edit->setTabChangesFocus(true);
    return edit;
}

// The small "…" button beside a file field.
QPushButton* BrowseButton(QWidget* owner) {
    auto* button = new QPushButton(QStringLiteral("\u2026"), owner);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width follows the font: the measured width of the dots plus 24 pixels. The fixed size
    // policy leaves the rest of the row to the line edit.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 24);
    return button;
}

QHBoxLayout* FileRow(QLineEdit* edit, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(button);
    return row;
}

// Range and decimals are set before the value, because a spin box clamps and rounds a value to the
// limits in force at that moment; with Qt's defaults of 0 to 99.99 a start value of -1000001 would
// become 0.
QDoubleSpinBox* SecondsSpin(QWidget* owner, double min, double max, double value, int decimals = 1) {
    auto* spin = new QDoubleSpinBox(owner);
    spin->setRange(min, max);
    spin->setDecimals(decimals);
    // Without decimals a step of 0.1 would be rounded away and the arrows would do nothing, so
    // whole seconds step by 1.
    spin->setSingleStep(decimals > 0 ? 0.1 : 1);
    spin->setSuffix(QStringLiteral(" s"));
    spin->setValue(value);
    return spin;
}

// A page's fields in a scroll area of their own that asks for the page's whole size: the dialog
// opens as large as its pages where the screen has room, and a page too tall for a small screen
// scrolls while the tabs and the buttons stay.
class TPageArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // QScrollArea's own hint is capped at a multiple of the font height, so the page's hint is
    // used uncapped. The vertical scroll bar's width is added even when no bar shows: the
    // horizontal bar is off, and a bar that appeared later would otherwise take its width from the
    // fields.
    QSize sizeHint() const override {
        const QSize body = widget() ? widget()->sizeHint() : QSize(0, 0);
        return body + QSize(2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 2 * frameWidth());
    }
};

// setWidget makes the area the owner of the page, and addTab in BuildPages gives the area its
// parent in turn. That is why the page functions create their page without one. The resizable
// setting lets the page grow with the dialog.
QScrollArea* Scrolling(QWidget* page) {
    auto* area = new TPageArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(page);
    return area;
}

QString FileNameOf(const QString& path) { return DisplayFileName(QFileInfo(path).fileName()); }

// A place's name as the report gives it: its description, else its comment.
QString PlaceName(const TSurveyPlace& p) { return p.Description.trimmed().isEmpty() ? p.Comment : p.Description.trimmed(); }

}  // namespace

// This form has no recording to draw places from. The order matters: SuggestOutput sets m_logPath,
// which the single entry is then made from. Without a document name the list stays empty and
// CurrentRecording() gives -1.
TReportForm::TReportForm(QWidget* owner, const QString& documentFileName) : QDialog(owner) {
    BuildPages();
    FillUserFields();
    SuggestOutput(documentFileName);
    if (!documentFileName.isEmpty()) {
        // Without the recording the dialog knows its log by name only: the track it went with.
        TSurveyRecording r;
        r.LogFile = m_logPath;
        r.GpxFile = RememberedGpxOf(m_logPath);
        m_survey.Recordings.push_back(r);
        m_loaded.emplace_back();
        // NameOnly tells this entry, which has no Rec by design, from a log that failed to load:
        // the check behind OK lets it pass, the list shows no error for it, and it cannot be
        // removed.
        m_loaded.back().NameOnly = true;
    }
    RebuildRecordingList(0);
    Connect();
    FitInitialSize();
}

// rec and view are kept as pointers in m_loaded and not copied or owned, so both must outlive the
// dialog. A survey file, if one is named, fills the fields; otherwise the user's remembered ones
// do.
TReportForm::TReportForm(QWidget* owner, const TRecording& rec, const TViewState& view, const TSurvey& survey,
                         const QString& surveyFile)
    : QDialog(owner) {
    BuildPages();
    const bool fromFile = !surveyFile.isEmpty();
    m_survey = survey;
    if (fromFile) FillFields(survey);
    else FillUserFields();
    // Must run before TakeRecordings, which looks for the viewer's log by the m_logPath set here.
    SuggestOutput(rec.DocumentFileName);
    TakeRecordings(&rec, &view);
    if (!fromFile && !m_survey.Recordings.empty() && m_survey.Recordings.front().GpxFile.isEmpty())
        m_survey.Recordings.front().GpxFile = RememberedGpxOf(m_logPath);
    if (fromFile) {
        SurveyEdit->setText(surveyFile);
        SaveSurveyBox->setChecked(true);
        // The survey's own first output replaces the suggestion made above, even if that file
        // exists; the OK handler still puts it to OutputAllowed.
        if (!survey.Outputs.isEmpty()) OutputEdit->setText(survey.Outputs.front());
    } else if (!m_logPath.isEmpty()) {
        // A survey beside the log, which the next report of it starts from once saved.
        const QFileInfo log(m_logPath);
        const QString suggestion = log.dir().filePath(log.completeBaseName() + QStringLiteral(".kavsurvey"));
        // An existing survey beside the log is not suggested, so the field stays empty then. The
        // box that turns saving on is left alone: a suggested name by itself writes nothing, since
        // SurveyFile() is empty while the box is off.
        if (!QFileInfo::exists(suggestion)) SurveyEdit->setText(suggestion);
    }
    // Photos of the folder that the survey does not name yet go where their time puts them.
    if (!m_survey.PhotoFolder.isEmpty()) PlacePhotos(false);
    RebuildRecordingList(0);
    Connect();
    FitInitialSize();
}

TReportForm::~TReportForm() = default;

void TReportForm::FitInitialSize() {
    // As large as the pages ask where the screen has room: Qt would open a window at two thirds
    // of a small screen at most, and the pages would scroll on a screen that holds them.
    const QScreen* screen = ScreenOf(this);
    if (!screen) return;
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    // The hint is cut to the room first, then raised to the minimum hint, itself cut to the room,
    // so the result never exceeds the screen. On a free area of 1024 x 768 the room is 1008 x 720:
    // a hint of 1100 x 650 opens at 1008 x 650.
    resize(sizeHint().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
}

// The handlers use these widgets without null checks, so the constructors call this before
// anything else.
void TReportForm::BuildPages() {
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(Tr(TextId::CreateReportTitle));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("ReportPages"));
    Pages->addTab(Scrolling(ClientPage()), Tr(TextId::PageClientInstrument));
    // The OK handler opens this page by its index, 1, to show an unreadable recording. Tabs put
    // before it would shift that index.
    Pages->addTab(Scrolling(RecordingsPage()), Tr(TextId::PageRecordingsPlaces));
    Pages->addTab(Scrolling(PhotosPage()), Tr(TextId::PagePhotos));
    Pages->addTab(Scrolling(OutputPage()), Tr(TextId::PageOutput));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(Msg(MsgId::OK));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Msg(MsgId::Cancel84));
    layout->addWidget(Pages, 1);
    layout->addWidget(Buttons);
    // The dialog is fitted to its screen whenever it is shown, its buttons on the screen.
    FitToScreenOnShow(this);
}

QWidget* TReportForm::ClientPage() {
    auto* page = new QWidget;
    // The columns are filled from top to bottom, and each ends in a stretch that keeps its groups
    // at the top when the other column is taller.
    const auto [left, right] = TwoColumns(page);

    auto* client = new QGroupBox(Tr(TextId::Client), page);
    auto* clientLayout = new QFormLayout(client);
    ClientEdit = new QLineEdit(client);
    AddressEdit = new QLineEdit(client);
    RemarksEdit = TextBox(client, 52);
    clientLayout->addRow(Tr(TextId::Client), ClientEdit);
    clientLayout->addRow(Tr(TextId::Address), AddressEdit);
    clientLayout->addRow(Tr(TextId::Remarks), RemarksEdit);
    left->addWidget(client);

    auto* letterhead = new QGroupBox(Tr(TextId::GroupLetterhead), page);
    auto* letterheadLayout = new QFormLayout(letterhead);
    ConsultantEdit = new QLineEdit(letterhead);
    CompanyEdit = new QLineEdit(letterhead);
    CompanyAddressEdit = new QLineEdit(letterhead);
    PhoneEdit = new QLineEdit(letterhead);
    WebEdit = new QLineEdit(letterhead);
    LogoEdit = new QLineEdit(letterhead);
    LogoEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    LogoButton = BrowseButton(letterhead);
    letterheadLayout->addRow(Tr(TextId::Consultant), ConsultantEdit);
    letterheadLayout->addRow(Tr(TextId::CompanyName), CompanyEdit);
    letterheadLayout->addRow(Tr(TextId::CompanyAddress), CompanyAddressEdit);
    letterheadLayout->addRow(Tr(TextId::CompanyPhone), PhoneEdit);
    letterheadLayout->addRow(Tr(TextId::CompanyWeb), WebEdit);
    letterheadLayout->addRow(Tr(TextId::Logo), FileRow(LogoEdit, LogoButton));
    left->addWidget(letterhead);
    left->addStretch();

    auto* instrument = new QGroupBox(Tr(TextId::ReportInstrument), page);
    auto* instrumentLayout = new QFormLayout(instrument);
    DeviceEdit = new QLineEdit(instrument);
    SerialEdit = new QLineEdit(instrument);
    CalibratedEdit = DateField(instrument);
    CalibrationDueEdit = DateField(instrument);
    UncertaintyEdit = new QLineEdit(instrument);
    UncertaintyEdit->setPlaceholderText(QStringLiteral("\u00b1 5 %"));
    CalibrationWarningLabel = new QLabel(instrument);
    CalibrationWarningLabel->setWordWrap(true);
    CalibrationWarningLabel->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    // Hidden until UpdateCalibrationWarning has something to say; the row takes no text of its own
    // here.
    CalibrationWarningLabel->hide();
    instrumentLayout->addRow(Tr(TextId::InstrumentDevice), DeviceEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentSerial), SerialEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentCalibrated), CalibratedEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentCalibrationDue), CalibrationDueEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentUncertainty), UncertaintyEdit);
    instrumentLayout->addRow(CalibrationWarningLabel);
    right->addWidget(instrument);

    auto* document = new QGroupBox(Tr(TextId::GroupReport), page);
    auto* documentLayout = new QFormLayout(document);
    LanguageCombo = new QComboBox(document);
    for (TextId name :
         {TextId::LanguageNameGerman, TextId::LanguageNameEnglish, TextId::LanguageNameFrench, TextId::LanguageNameSpanish})
        LanguageCombo->addItem(Tr(name));
    // The dialog's own language is preselected. One that kLanguages does not hold gives index 1,
    // English.
    const int* current = std::find(std::begin(kLanguages), std::end(kLanguages), CurrentLanguage());
    LanguageCombo->setCurrentIndex(current == std::end(kLanguages) ? 1 : int(current - std::begin(kLanguages)));
    ReferenceCombo = new QComboBox(document);
    // The index is cast straight to TReportReference in Survey() and set from it in FillFields, so
    // these entries must stand in the order of that enum's values.
    ReferenceCombo->addItems(
        {Tr(TextId::ReferenceNone), ReferenceName(TReportReference::Eu1999), ReferenceName(TReportReference::Icnirp2010)});
    ReferenceCombo->setToolTip(Tr(TextId::ReferenceToolTip));
    // The references' long names must not widen the dialog beyond a small screen.
    ReferenceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the size adjust policy above, the combo asks for the width of 14 characters whatever
    // its longest entry is.
    ReferenceCombo->setMinimumContentsLength(14);
    documentLayout->addRow(Tr(TextId::ReportLanguageLabel), LanguageCombo);
    documentLayout->addRow(Tr(TextId::ReferenceLevel), ReferenceCombo);
    right->addWidget(document);
    right->addStretch();
    return page;
}

// Shows one recording at a time: the row chosen in the list decides whose track, shift and places
// the other two groups show. ShowRecording fills them, and the handlers in Connect write edits
// back to that recording.
QWidget* TReportForm::RecordingsPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    auto* recordings = new QGroupBox(Tr(TextId::RecordingsInOrder), page);
    auto* recordingsLayout = new QHBoxLayout(recordings);
    RecordingList = new TCompactList(recordings);
    RecordingList->setMaximumHeight(90);
    auto* buttons = new QVBoxLayout;
    RecordingAddButton = new QPushButton(Tr(TextId::Add), recordings);
    RecordingRemoveButton = new QPushButton(Tr(TextId::RemoveCommand), recordings);
    RecordingUpButton = new QPushButton(Tr(TextId::MoveUpCommand), recordings);
    RecordingDownButton = new QPushButton(Tr(TextId::MoveDownCommand), recordings);
    for (QPushButton* b : {RecordingAddButton, RecordingRemoveButton, RecordingUpButton, RecordingDownButton})
        buttons->addWidget(b);
    buttons->addStretch();
    recordingsLayout->addWidget(RecordingList, 1);
    recordingsLayout->addLayout(buttons);
    top->addWidget(recordings, 3);

    auto* track = new QGroupBox(Tr(TextId::GPXTrack), page);
    auto* trackLayout = new QFormLayout(track);
    GpxEdit = new QLineEdit(track);
    GpxEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    GpxButton = BrowseButton(track);
    // The minimum lies one second below -1000000 and is shown as text, not as a number. It means
    // that no shift was given, and the handler in Connect turns it into an empty GpxShift.
    GpxShiftSpin = SecondsSpin(track, kSuggestedShift, 1000000, kSuggestedShift);
    GpxShiftSpin->setSpecialValueText(Tr(TextId::ShiftSuggested));
    trackLayout->addRow(Tr(TextId::ReportFileLabel), FileRow(GpxEdit, GpxButton));
    trackLayout->addRow(Msg(MsgId::TimeDifference), GpxShiftSpin);
    top->addWidget(track, 2);
    layout->addLayout(top);

    auto* places = new QGroupBox(Tr(TextId::PlacesOfThisRecording), page);
    auto* placesLayout = new QVBoxLayout(places);
    // Starts without rows; RebuildPlaces fills it. Of the four columns just the last, the
    // description, can be edited, and the handler in Connect relies on its index being 3.
    PlacesTable = new TCompactTable(0, 4, places);
    PlacesTable->setHorizontalHeaderLabels(
        {Tr(TextId::ReportNumber), Tr(TextId::ReportTime), Msg(MsgId::Comment), Tr(TextId::PlaceDescription)});
    PlacesTable->verticalHeader()->hide();
    PlacesTable->horizontalHeader()->setStretchLastSection(true);
    PlacesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlacesTable->setToolTip(Tr(TextId::PlaceDescriptionToolTip));
    placesLayout->addWidget(PlacesTable);
    layout->addWidget(places, 1);
    return page;
}

QWidget* TReportForm::PhotosPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* source = new QFormLayout;
    PhotoFolderEdit = new QLineEdit(page);
    PhotoFolderEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    PhotoFolderButton = BrowseButton(page);
    source->addRow(Tr(TextId::PhotoFolderLabel), FileRow(PhotoFolderEdit, PhotoFolderButton));
    auto* shiftRow = new QHBoxLayout;
    // The limits are 366 days of 86400 seconds either way, 31622400 in all, in whole seconds. That
    // leaves room for a camera whose clock is off by a whole year.
    PhotoShiftSpin = SecondsSpin(page, -31622400, 31622400, 0, 0);
    PhotoShiftSpin->setToolTip(Tr(TextId::PhotoShiftToolTip));
    PlaceByTimeButton = new QPushButton(Tr(TextId::PlaceByTimeCommand), page);
    shiftRow->addWidget(PhotoShiftSpin);
    shiftRow->addWidget(PlaceByTimeButton);
    shiftRow->addStretch();
    source->addRow(Tr(TextId::PhotoShiftLabel), shiftRow);
    layout->addLayout(source);

    auto* middle = new QHBoxLayout;
    PhotoTree = new TCompactTree(page);
    PhotoTree->setColumnCount(2);
    PhotoTree->setHeaderLabels({Tr(TextId::PhotoColumnPlaceOrPhoto), Tr(TextId::PhotoColumnTaken)});
    PhotoTree->header()->setStretchLastSection(false);
    PhotoTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    PhotoTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    middle->addWidget(PhotoTree, 1);
    auto* side = new QVBoxLayout;
    PhotoPreview = new QLabel(page);
    // A label without a fixed size would change with its pixmap, and ShowPreview takes the label's
    // size as the box to scale the photo into.
    PhotoPreview->setFixedSize(180, 135);
    PhotoPreview->setAlignment(Qt::AlignCenter);
    PhotoPreview->setFrameShape(QFrame::StyledPanel);
    side->addWidget(PhotoPreview);
    PhotoAddButton = new QPushButton(Tr(TextId::AddPhotosCommand), page);
    // Its entries carry the recording and place index as a QPoint, which the add and move buttons
    // read. RebuildPhotos fills it with the places that the tree shows, in the same order.
    PhotoPlaceCombo = new QComboBox(page);
    PhotoPlaceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PhotoPlaceCombo->setMinimumContentsLength(12);
    PhotoMoveButton = new QPushButton(Tr(TextId::MovePhotoCommand), page);
    PhotoRemoveButton = new QPushButton(Tr(TextId::TakePhotoOffCommand), page);
    side->addWidget(PhotoAddButton);
    side->addWidget(PhotoPlaceCombo);
    side->addWidget(PhotoMoveButton);
    side->addWidget(PhotoRemoveButton);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    return page;
}

QWidget* TReportForm::OutputPage() {
    auto* page = new QWidget;
    const auto [left, right] = TwoColumns(page);

    auto* sections = new QGroupBox(Tr(TextId::Sections), page);
    auto* sectionsLayout = new QVBoxLayout(sections);
    SummaryBox = new QCheckBox(Tr(TextId::SummaryTable), sections);
    GraphBox = new QCheckBox(Tr(TextId::GraphOfTheView), sections);
    CommentsBox = new QCheckBox(Tr(TextId::ASectionPerComment), sections);
    StatisticsBox = new QCheckBox(Tr(TextId::StatisticsOfTheShownChannels), sections);
    MultiPointBox = new QCheckBox(Tr(TextId::MultiPointCharts), sections);
    TrackBox = new QCheckBox(Tr(TextId::GPSTrack), sections);
    LongTermBox = new QCheckBox(Tr(TextId::ReportLongTermBox), sections);
    ComparisonBox = new QCheckBox(Tr(TextId::ReportCompareHeading), sections);
    // All sections start switched on. FillFields then sets each box from a survey that came from a
    // file.
    for (QCheckBox* box :
         {SummaryBox, GraphBox, CommentsBox, StatisticsBox, MultiPointBox, TrackBox, LongTermBox, ComparisonBox}) {
        box->setChecked(true);
        sectionsLayout->addWidget(box);
    }
    left->addWidget(sections);

    // The starting values come from a default TReportOptions, so the dialog has no second set of
    // defaults to keep in step.
    const TReportOptions defaults;
    auto* window = new QGroupBox(Tr(TextId::WindowOfEachComment), page);
    auto* windowLayout = new QFormLayout(window);
    PlaceWindowRadio = new QRadioButton(Tr(TextId::FromCommentToNextOne), window);
    FixedWindowRadio = new QRadioButton(Tr(TextId::TheValueWindowBelow), window);
    // Both radio buttons have the same parent, so Qt lets just one of them be on. FixedWindowRadio
    // alone is read back, in Survey() and PlacePhotos.
    PlaceWindowRadio->setChecked(!defaults.FixedWindow);
    FixedWindowRadio->setChecked(defaults.FixedWindow);
    windowLayout->addRow(PlaceWindowRadio);
    windowLayout->addRow(FixedWindowRadio);
    DelaySpin = SecondsSpin(window, -100, 100, defaults.Delay);
    DurationSpin = SecondsSpin(window, 0, 100, defaults.Duration);
    DelaySpin->setToolTip(Tr(TextId::AlsoSummaryValuesWindow));
    auto* spins = new QHBoxLayout;
    spins->addWidget(DelaySpin);
    spins->addWidget(new QLabel(Msg(MsgId::Duration), window));
    spins->addWidget(DurationSpin);
    windowLayout->addRow(Msg(MsgId::Delay), spins);
    left->addWidget(window);
    left->addStretch();

    auto* texts = new QGroupBox(Tr(TextId::ConsultantTexts), page);
    auto* textsLayout = new QFormLayout(texts);
    SummaryTextEdit = TextBox(texts, 64);
    RecommendationsEdit = TextBox(texts, 64);
    textsLayout->addRow(Tr(TextId::ReportConclusion), SummaryTextEdit);
    textsLayout->addRow(Tr(TextId::ReportRecommendations), RecommendationsEdit);
    right->addWidget(texts);

    auto* files = new QGroupBox(Tr(TextId::Files), page);
    auto* filesLayout = new QFormLayout(files);
    auto* mpRow = new QHBoxLayout;
    MultiPointList = new TCompactList(files);
    MultiPointList->setMaximumHeight(62);
    auto* mpButtons = new QVBoxLayout;
    MultiPointAddButton = new QPushButton(Tr(TextId::Add), files);
    MultiPointRemoveButton = new QPushButton(Msg(MsgId::Delete), files);
    mpButtons->addWidget(MultiPointAddButton);
    mpButtons->addWidget(MultiPointRemoveButton);
    mpButtons->addStretch();
    mpRow->addWidget(MultiPointList);
    mpRow->addLayout(mpButtons);
    filesLayout->addRow(Msg(MsgId::MultiPoint), mpRow);
    OutputEdit = new QLineEdit(files);
    OutputButton = BrowseButton(files);
    filesLayout->addRow(Msg(MsgId::OutputFile), FileRow(OutputEdit, OutputButton));
    SaveSurveyBox = new QCheckBox(Tr(TextId::SaveSurveyBox), files);
    SurveyEdit = new QLineEdit(files);
    SurveyButton = BrowseButton(files);
    filesLayout->addRow(SaveSurveyBox);
    filesLayout->addRow(Tr(TextId::SurveyFileLabel), FileRow(SurveyEdit, SurveyButton));
    right->addWidget(files);
    right->addStretch();
    return page;
}

// For a report that does not start from a survey file. The client's fields are not touched. A key
// without a stored value is expected to read as empty text, which leaves its field empty, its date
// a dash and the reference at index 0.
void TReportForm::FillUserFields() {
    ConsultantEdit->setText(QString::fromUtf8(RememberedState(kConsultantKey)));
    CompanyEdit->setText(QString::fromUtf8(RememberedState(kCompanyKey)));
    CompanyAddressEdit->setText(QString::fromUtf8(RememberedState(kCompanyAddressKey)));
    PhoneEdit->setText(QString::fromUtf8(RememberedState(kPhoneKey)));
    WebEdit->setText(QString::fromUtf8(RememberedState(kWebKey)));
    // A logo moved away since is not offered.
    const QString logo = QString::fromUtf8(RememberedState(kLogoKey));
    if (!logo.isEmpty() && QFileInfo::exists(logo)) LogoEdit->setText(logo);
    DeviceEdit->setText(QString::fromUtf8(RememberedState(kDeviceKey)));
    SerialEdit->setText(QString::fromUtf8(RememberedState(kSerialKey)));
    SetDate(CalibratedEdit, QDate::fromString(QString::fromUtf8(RememberedState(kCalibratedKey)), Qt::ISODate));
    SetDate(CalibrationDueEdit, QDate::fromString(QString::fromUtf8(RememberedState(kCalibrationDueKey)), Qt::ISODate));
    UncertaintyEdit->setText(QString::fromUtf8(RememberedState(kUncertaintyKey)));
    // Text that is no number gives 0 from toInt, and the clamp holds the index to the three
    // entries: a stored "7" selects 2, an empty value selects 0.
    ReferenceCombo->setCurrentIndex(std::clamp(QString::fromUtf8(RememberedState(kReferenceKey)).toInt(), 0, 2));
}

// Shows a survey read from a file, the counterpart of Survey(): a field added to one needs its
// line in the other, or it is lost on the next save. Recordings, places and photos are not set
// here, since they live in m_survey.
void TReportForm::FillFields(const TSurvey& s) {
    ClientEdit->setText(s.Client);
    AddressEdit->setText(s.Address);
    RemarksEdit->setPlainText(s.Remarks);
    ConsultantEdit->setText(s.Consultant);
    CompanyEdit->setText(s.Letterhead.Name);
    CompanyAddressEdit->setText(s.Letterhead.Address);
    PhoneEdit->setText(s.Letterhead.Phone);
    WebEdit->setText(s.Letterhead.Web);
    LogoEdit->setText(s.LogoFile);
    DeviceEdit->setText(s.Instrument.Device);
    SerialEdit->setText(s.Instrument.Serial);
    SetDate(CalibratedEdit, s.Instrument.Calibrated);
    SetDate(CalibrationDueEdit, s.Instrument.CalibrationDue);
    UncertaintyEdit->setText(s.Instrument.Uncertainty);
    const int lang = SurveyLanguage(s.Language);
    const int* at = std::find(std::begin(kLanguages), std::end(kLanguages), lang);
    // A language that kLanguages does not hold leaves the choice made in ClientPage as it is.
    if (at != std::end(kLanguages)) LanguageCombo->setCurrentIndex(int(at - std::begin(kLanguages)));
    ReferenceCombo->setCurrentIndex(int(s.Reference));
    SummaryBox->setChecked(s.Sections.Summary);
    GraphBox->setChecked(s.Sections.Graph);
    CommentsBox->setChecked(s.Sections.Comments);
    StatisticsBox->setChecked(s.Sections.Statistics);
    MultiPointBox->setChecked(s.Sections.MultiPoint);
    TrackBox->setChecked(s.Sections.Track);
    // One box stands for two sections, so either of them switches it on. Survey() writes the box
    // back to both: a survey with LongTerm on and HeatMap off comes out with both on.
    LongTermBox->setChecked(s.Sections.LongTerm || s.Sections.HeatMap);
    ComparisonBox->setChecked(s.Sections.Comparison);
    FixedWindowRadio->setChecked(s.FixedWindow);
    PlaceWindowRadio->setChecked(!s.FixedWindow);
    DelaySpin->setValue(s.Delay);
    DurationSpin->setValue(s.Duration);
    // Appends to the list without clearing it, so it relies on running once, on a fresh dialog.
    for (const QString& mp : s.MultiPointFiles) MultiPointList->addItem(mp);
    SummaryTextEdit->setPlainText(s.SummaryText);
    RecommendationsEdit->setPlainText(s.Recommendations);
    // The folder and the shift must be in their fields before the constructor calls PlacePhotos,
    // which copies them from there into m_survey and would otherwise overwrite the survey's values
    // with empty ones.
    PhotoFolderEdit->setText(s.PhotoFolder);
    PhotoShiftSpin->setValue(s.PhotoShift);
}

// Besides suggesting a file this sets m_logPath, by which the viewer's recording is known from
// then on. A document without a name changes neither.
void TReportForm::SuggestOutput(const QString& documentFileName) {
    if (documentFileName.isEmpty()) return;
    const QFileInfo doc(documentFileName);
    m_logPath = doc.absoluteFilePath();
    QString folder = doc.absolutePath();
    // A log on a write-protected card or share: the folder of the last report instead.
    if (!QFileInfo(folder).isWritable()) folder = RememberedDirectory(kOutputDirKey);
    // Only the last suffix is replaced: "room.1.txt" gives "room.1.pdf". If that file exists the
    // field stays empty, and OK stays disabled until the user names an output.
    const QString suggestion = QDir(folder).filePath(doc.completeBaseName() + QStringLiteral(".pdf"));
    // Never offer to replace a file unasked, nor a folder that cannot take the report.
    if (!folder.isEmpty() && QFileInfo(folder).isWritable() && !QFileInfo::exists(suggestion))
        OutputEdit->setText(suggestion);
}

// Gives each recording of the survey its entry in m_loaded. The viewer's own one borrows the
// viewer's pointers; the others are read from their logs and owned here through Own.
void TReportForm::TakeRecordings(const TRecording* rec, const TViewState* view) {
    // The viewer's recording is one of the survey's: where the survey has its log, else first.
    const QString log = m_logPath;
    auto at = std::find_if(m_survey.Recordings.begin(), m_survey.Recordings.end(),
                           [&log](const TSurveyRecording& r) { return !log.isEmpty() && r.LogFile == log; });
    if (at == m_survey.Recordings.end()) {
        TSurveyRecording r;
        r.LogFile = log;
        // Inserting may move the vector's storage, so the iterator is taken anew from insert, and
        // its index is worked out after that.
        at = m_survey.Recordings.insert(m_survey.Recordings.begin(), r);
    }
    const std::size_t viewer = std::size_t(at - m_survey.Recordings.begin());
    m_loaded.clear();
    // Sized once before the loop, so that the reference l and the index i stay in step with
    // m_survey.Recordings, whatever happens to a single log.
    m_loaded.resize(m_survey.Recordings.size());
    // A KavError is caught inside the loop, so one unreadable log does not keep the others from
    // loading, and the wait cursor is taken back after the loop.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (std::size_t i = 0; i < m_survey.Recordings.size(); ++i) {
        TLoaded& l = m_loaded[i];
        TSurveyRecording& r = m_survey.Recordings[i];
        if (i == viewer) {
            l.Rec = rec;
            l.View = view;
            // The view the window shows is the one the report takes.
            TakeSurveyView(*rec, *view, r);
        } else {
            try {
                QStringList warnings;
                // Own is assigned after the load has succeeded, so a failed log has neither Own
                // nor Rec. Rec and View point into the object that Own holds on the heap and stay
                // valid when entries of m_loaded are moved or swapped.
                l.Own = std::make_unique<TSurveyLog>(LoadSurveyRecording(r, warnings));
                l.Rec = l.Own->Recording.get();
                l.View = &l.Own->View;
            } catch (const KavError& e) {
                // The failure stays with the entry: RebuildRecordingList shows it in the list, and
                // the OK handler reports it and refuses to go on. Without a recording there is
                // nothing to match places with, so SyncPlaces is skipped.
                l.Failure = e.message();
                continue;
            }
        }
        SyncPlaces(r, *l.Rec);
    }
    QGuiApplication::restoreOverrideCursor();
}

// Has one entry for each recording, with null pointers where none is loaded, so that its indexes
// match m_survey.Recordings. Callers test Recording before use. RecordingViews(), by contrast,
// leaves the gaps out.
std::vector<TRecordingView> TReportForm::LoadedViews() const {
    std::vector<TRecordingView> views;
    for (const TLoaded& l : m_loaded) views.push_back({l.Rec, l.View});
    return views;
}

// Called once at the end of each constructor. Later refills of the fields do raise signals, and
// the handlers that write into m_survey check m_filling to tell them from the user's edits.
void TReportForm::Connect() {
    connect(GpxButton, &QPushButton::clicked, this, &TReportForm::GpxButtonClick);
    connect(LogoButton, &QPushButton::clicked, this, &TReportForm::LogoButtonClick);
    connect(MultiPointAddButton, &QPushButton::clicked, this, &TReportForm::MultiPointAddButtonClick);
    // Deleting a list item takes it out of its list, and with no current item this deletes a null
    // pointer, which does nothing.
    connect(MultiPointRemoveButton, &QPushButton::clicked, this, [this] { delete MultiPointList->currentItem(); });
    connect(OutputButton, &QPushButton::clicked, this, &TReportForm::OutputButtonClick);
    connect(SurveyButton, &QPushButton::clicked, this, &TReportForm::SurveyButtonClick);
    connect(OutputEdit, &QLineEdit::textChanged, this, &TReportForm::UpdateButtons);
    connect(SaveSurveyBox, &QCheckBox::toggled, this, &TReportForm::UpdateButtons);
    connect(SurveyEdit, &QLineEdit::textChanged, this, &TReportForm::UpdateButtons);
    connect(CalibrationDueEdit, &QDateEdit::dateChanged, this, &TReportForm::UpdateCalibrationWarning);
    connect(RecordingList, &QListWidget::currentRowChanged, this, &TReportForm::ShowRecording);
    connect(RecordingAddButton, &QPushButton::clicked, this, &TReportForm::RecordingAddButtonClick);
    connect(RecordingRemoveButton, &QPushButton::clicked, this, &TReportForm::RecordingRemoveButtonClick);
    connect(RecordingUpButton, &QPushButton::clicked, this, [this] { MoveRecording(-1); });
    connect(RecordingDownButton, &QPushButton::clicked, this, [this] { MoveRecording(1); });
    connect(GpxEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const int i = CurrentRecording();
        if (!m_filling && i >= 0) m_survey.Recordings[std::size_t(i)].GpxFile = text.trimmed();
    });
    // Turns the spin's lowest value back into "no shift given": -1000001 empties GpxShift, while
    // -1000000 is stored as a real shift.
    connect(GpxShiftSpin, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        const int i = CurrentRecording();
        if (m_filling || i < 0) return;
        auto& shift = m_survey.Recordings[std::size_t(i)].GpxShift;
        if (v <= kSuggestedShift) shift.reset();
        else shift = v;
    });
    // The row is not the place's index, since the table lists just the places in view; the index
    // comes from the item's user data. The photo tree and the place list show the description as
    // the place's name, so they are rebuilt.
    connect(PlacesTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        const int i = CurrentRecording();
        if (m_filling || i < 0 || item->column() != 3) return;
        const int place = item->data(Qt::UserRole).toInt();
        auto& places = m_survey.Recordings[std::size_t(i)].Places;
        if (place >= 0 && std::size_t(place) < places.size()) places[std::size_t(place)].Description = item->text();
        RebuildPhotos();
    });
    connect(PhotoFolderButton, &QPushButton::clicked, this, &TReportForm::PhotoFolderButtonClick);
    // editingFinished also comes when the field merely loses the focus. The comparison keeps that
    // from placing all photos again; PlacePhotos stores the new folder, so the next loss of focus
    // finds them equal.
    connect(PhotoFolderEdit, &QLineEdit::editingFinished, this, [this] {
        if (PhotoFolderEdit->text().trimmed() != m_survey.PhotoFolder) PlacePhotos(true);
    });
    connect(PhotoShiftSpin, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!m_filling) PlacePhotos(true);
    });
    connect(PlaceByTimeButton, &QPushButton::clicked, this, [this] { PlacePhotos(true); });
    connect(PhotoTree, &QTreeWidget::currentItemChanged, this, &TReportForm::ShowPreview);
    connect(PhotoAddButton, &QPushButton::clicked, this, &TReportForm::PhotoAddButtonClick);
    connect(PhotoMoveButton, &QPushButton::clicked, this, &TReportForm::PhotoMoveButtonClick);
    connect(PhotoRemoveButton, &QPushButton::clicked, this, &TReportForm::PhotoRemoveButtonClick);
    // Runs its checks in order and returns at the first that fails, which leaves the dialog open:
    // unreadable recordings, the report file, then the survey file. accept() is reached when all
    // have passed.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // A recording that cannot be read would leave a gap in the report: it is named first.
        for (std::size_t i = 0; i < m_loaded.size(); ++i)
            if (!m_loaded[i].Rec && !m_loaded[i].NameOnly) {
                Pages->setCurrentIndex(1);
                RecordingList->setCurrentRow(int(i));
                Prompts().ShowMessage(this, m_loaded[i].Failure);
                return;
            }
        // A refused output keeps the dialog open with everything typed in it.
        const TSurvey s = Survey();
        // The files the report is made from are handed over with the output path, so that the
        // check can tell when the report would be written over one of them. Entries may be empty,
        // such as a recording without a track.
        QStringList inputs{s.LogoFile, s.CompareFile};
        inputs << s.MultiPointFiles;
        for (const TSurveyRecording& r : s.Recordings) inputs << r.LogFile << r.GpxFile;
        if (!OutputAllowed(this, OutputFile(), inputs)) return;
        // The report's path joins the inputs here, so the survey file is checked against it as
        // well: both are written by the same run and must not be one file.
        if (!SurveyFile().isEmpty() && !OutputAllowed(this, SurveyFile(), inputs << OutputFile())) return;
        accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing was connected while the constructors filled the fields, so the state that depends on
    // them is brought up to date once by hand.
    UpdateButtons();
    UpdateCalibrationWarning();
}

// -1 stands for no choice, and also for a row beyond the survey's recordings. Callers use the
// result as an index into both m_survey.Recordings and m_loaded.
int TReportForm::CurrentRecording() const {
    const int row = RecordingList->currentRow();
    return row >= 0 && std::size_t(row) < m_survey.Recordings.size() ? row : -1;
}

// Called after each change to the number or order of recordings, once both vectors agree again.
// Place numbers run on across recordings, so the places, the photos and the calibration warning
// are renewed too.
void TReportForm::RebuildRecordingList(int select) {
    m_filling = true;
    RecordingList->clear();
    for (std::size_t i = 0; i < m_survey.Recordings.size(); ++i) {
        const TLoaded& l = m_loaded[i];
        QString text = QStringLiteral("%1. %2").arg(i + 1).arg(FileNameOf(m_survey.Recordings[i].LogFile));
        if (l.Rec && !l.Rec->Title.isEmpty()) text += QStringLiteral(" \u2013 ") + l.Rec->Title;
        // A recording that is loaded but not owned is the viewer's. One with neither Rec nor
        // NameOnly failed to load and shows its reason.
        if (!l.Own && l.Rec) text = Tr(TextId::RecordingInTheViewer).arg(text);
        if (!l.Rec && !l.NameOnly) text = Tr(TextId::RecordingUnreadable).arg(text, l.Failure);
        RecordingList->addItem(text);
    }
    m_filling = false;
    // The clamp lets callers pass an index that has just gone: after removing the last of three,
    // index 2, row 1 is selected.
    if (RecordingList->count() > 0) RecordingList->setCurrentRow(std::clamp(select, 0, RecordingList->count() - 1));
    // Called directly because the row signal is not enough: the constructors come here before
    // Connect, and an empty list has no row to select. Index -1 then clears and disables the track
    // fields.
    ShowRecording(RecordingList->currentRow());
    RebuildPhotos();
    UpdateCalibrationWarning();
}

// Filling the track fields raises the same signals as typing; m_filling keeps them from writing
// the shown values back into a recording. An invalid index empties and disables the fields.
void TReportForm::ShowRecording(int index) {
    m_filling = true;
    const bool valid = index >= 0 && std::size_t(index) < m_survey.Recordings.size();
    const TSurveyRecording* r = valid ? &m_survey.Recordings[std::size_t(index)] : nullptr;
    GpxEdit->setText(r ? r->GpxFile : QString());
    GpxShiftSpin->setValue(r && r->GpxShift ? *r->GpxShift : kSuggestedShift);
    GpxEdit->setEnabled(valid);
    GpxButton->setEnabled(valid);
    GpxShiftSpin->setEnabled(valid);
    // The viewer's recording stays: the report is of what the window shows.
    const bool viewers = valid && !m_loaded[std::size_t(index)].Own &&
                         (m_loaded[std::size_t(index)].Rec || m_loaded[std::size_t(index)].NameOnly);
    // A recording that failed to load has no Own either, but also no Rec and no NameOnly, so it
    // counts as not the viewer's and can be removed. That is a way past the OK handler's refusal.
    RecordingRemoveButton->setEnabled(valid && !viewers);
    RecordingUpButton->setEnabled(valid && index > 0);
    RecordingDownButton->setEnabled(valid && index + 1 < int(m_survey.Recordings.size()));
    m_filling = false;
    RebuildPlaces();
}

// Lists the places of the current recording that lie in its view. A recording without loaded data
// leaves the table empty.
void TReportForm::RebuildPlaces() {
    m_filling = true;
    PlacesTable->setRowCount(0);
    const int i = CurrentRecording();
    if (i >= 0 && m_loaded[std::size_t(i)].Rec) {
        const std::vector<TRecordingView> views = LoadedViews();
        // The report's numbers: on from the places of the recordings before.
        int number = 0;
        // With three places in view in the first recording and two in the second, the second one's
        // rows are numbered 4 and 5. Recordings that did not load add nothing. RebuildPhotos
        // counts the same way, and the two must agree.
        for (int k = 0; k < i; ++k)
            if (views[std::size_t(k)].Recording) number += int(PlacesInView(views[std::size_t(k)]).size());
        const TRecording& rec = *views[std::size_t(i)].Recording;
        // The whole part of a time is its day, so two different whole parts mean that the
        // recording passes midnight: from 100.9 to 101.1 the rows show the date too, from 100.2 to
        // 100.8 just the time. The sample count is tested first because front() and back() need an
        // element.
        const bool multiDay = rec.SampleCount() > 0 && std::floor(rec.TimeAxis.front()) != std::floor(rec.TimeAxis.back());
        const auto& places = m_survey.Recordings[std::size_t(i)].Places;
        for (int p : PlacesInView(views[std::size_t(i)])) {
            ++number;
            // The number has been counted up already, so a place missing from the survey leaves a
            // gap and does not shift the numbers after it.
            if (p < 0 || std::size_t(p) >= places.size()) continue;
            const TSurveyPlace& place = places[std::size_t(p)];
            const int row = PlacesTable->rowCount();
            PlacesTable->insertRow(row);
            const QString time = multiDay ? FullDateText(place.Time) + u' ' + LongTimeText(place.Time)
                                          : LongTimeText(place.Time);
            const QString cells[] = {QString::number(number), time, place.Comment, place.Description};
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c < 3) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                // Carries the index into Places, which the itemChanged handler needs to find the
                // place; the row number would be wrong as soon as a place lies outside the view.
                item->setData(Qt::UserRole, p);
                PlacesTable->setItem(row, c, item);
            }
        }
        PlacesTable->resizeColumnsToContents();
    }
    m_filling = false;
}

// Each file is read once and kept for the life of the dialog, since the tree is rebuilt after
// nearly every change and would otherwise read all photos again. A file changed on disk meanwhile
// keeps the values read first.
const TPhotoInfo& TReportForm::PhotoInfo(const QString& file) {
    auto it = m_photoInfo.find(file);
    if (it == m_photoInfo.end()) it = m_photoInfo.emplace(file, ReadPhotoInfo(file)).first;
    return it->second;
}

// Builds the tree and the place list from m_survey. A place's node carries the recording index in
// UserRole + 1 and the place index in UserRole + 2; a photo's node carries its path in UserRole.
// The button handlers tell the two kinds apart by these.
void TReportForm::RebuildPhotos() {
    const QString selected = PhotoTree->currentItem() ? PhotoTree->currentItem()->data(0, Qt::UserRole).toString()
                                                      : QString();
    // Deletes all items, so the selected photo's path was copied before. The photo is selected
    // again by that path, wherever it now stands.
    PhotoTree->clear();
    PhotoPlaceCombo->clear();
    const std::vector<TRecordingView> views = LoadedViews();
    QTreeWidgetItem* current = nullptr;
    const auto addPhotos = [&](QTreeWidgetItem* parent, const std::vector<TSurveyPhoto>& photos) {
        for (const TSurveyPhoto& photo : photos) {
            const TPhotoInfo& info = PhotoInfo(photo.File);
            auto* item = new QTreeWidgetItem(parent);
            item->setText(0, photo.ByHand ? Tr(TextId::PhotoByHandMark).arg(FileNameOf(photo.File)) : FileNameOf(photo.File));
            item->setText(1, info.CaptureTime != 0 ? FullDateText(info.CaptureTime) + u' ' + LongTimeText(info.CaptureTime)
                                                   : QString());
            item->setToolTip(0, QDir::toNativeSeparators(photo.File));
            item->setData(0, Qt::UserRole, photo.File);
            if (photo.File == selected) current = item;
        }
    };
    int number = 0;
    for (std::size_t i = 0; i < m_survey.Recordings.size(); ++i) {
        if (!views[i].Recording) continue;
        const auto& places = m_survey.Recordings[i].Places;
        for (int p : PlacesInView(views[i])) {
            // Counted before the range check, as in RebuildPlaces, so that a place has the same
            // number on both pages.
            ++number;
            if (p < 0 || std::size_t(p) >= places.size()) continue;
            const QString name = QStringLiteral("%1 \u2013 %2").arg(number).arg(PlaceName(places[std::size_t(p)]));
            auto* item = new QTreeWidgetItem(PhotoTree);
            item->setText(0, name);
            item->setData(0, Qt::UserRole + 1, int(i));
            item->setData(0, Qt::UserRole + 2, p);
            item->setFirstColumnSpanned(false);
            addPhotos(item, places[std::size_t(p)].Photos);
            item->setExpanded(true);
            // The point holds the recording index in x and the place index in y, not the shown
            // number.
            PhotoPlaceCombo->addItem(name, QPoint(int(i), p));
        }
    }
    // Every photo no section shows: the unplaced ones and those of places outside the views.
    std::vector<TSurveyPhoto> outside = m_survey.Unplaced;
    for (std::size_t i = 0; i < m_survey.Recordings.size(); ++i) {
        std::vector<int> inView;
        if (views[i].Recording) inView = PlacesInView(views[i]);
        const auto& places = m_survey.Recordings[i].Places;
        for (std::size_t p = 0; p < places.size(); ++p)
            if (std::find(inView.begin(), inView.end(), int(p)) == inView.end())
                outside.insert(outside.end(), places[p].Photos.begin(), places[p].Photos.end());
    }
    auto* unplaced = new QTreeWidgetItem(PhotoTree);
    unplaced->setText(0, Tr(TextId::PhotosNotPlaced).arg(outside.size()));
    // -1 marks the node as no place of a recording. PhotoAddButtonClick then falls back on the
    // place chosen in the list.
    unplaced->setData(0, Qt::UserRole + 1, -1);
    addPhotos(unplaced, outside);
    unplaced->setExpanded(true);
    if (current) PhotoTree->setCurrentItem(current);
    const bool any = PhotoPlaceCombo->count() > 0;
    PhotoAddButton->setEnabled(any);
    PhotoMoveButton->setEnabled(any);
    // Sets the preview, and corrects the move and remove buttons: moving needs a selected photo
    // besides a place to go to, which the line above does not look at.
    ShowPreview();
}

// Copies the folder, the shift and the window settings from their fields first, because both calls
// below work from m_survey. With again false, photos the survey has placed already are left where
// they are.
void TReportForm::PlacePhotos(bool again) {
    m_survey.PhotoFolder = PhotoFolderEdit->text().trimmed();
    m_survey.PhotoShift = PhotoShiftSpin->value();
    m_survey.FixedWindow = FixedWindowRadio->isChecked();
    m_survey.Delay = DelaySpin->value();
    m_survey.Duration = DurationSpin->value();
    std::vector<TPhotoInfo> photos;
    if (!m_survey.PhotoFolder.isEmpty()) {
        try {
            // Reading goes through the cache, so placing again after a changed shift does not open
            // the same files anew. If the folder cannot be read the message is shown, and placing
            // goes on with the photos gathered up to then.
            for (const QString& file : PhotosInFolder(m_survey.PhotoFolder)) photos.push_back(PhotoInfo(file));
        } catch (const KavError& e) {
            Prompts().ShowMessage(this, e.message());
        }
    }
    // Placed again, the photos of another folder or shift go where their time puts them now
    // (those put by hand stay).
    PlacePhotosByTime(m_survey, SurveyPlaceSpans(m_survey, LoadedViews()), std::move(photos), again);
    RebuildPhotos();
}

// Nodes of places have no path in UserRole, so for them the preview is cleared and both photo
// buttons are disabled.
void TReportForm::ShowPreview() {
    const QTreeWidgetItem* item = PhotoTree->currentItem();
    const QString file = item ? item->data(0, Qt::UserRole).toString() : QString();
    PhotoRemoveButton->setEnabled(!file.isEmpty());
    PhotoMoveButton->setEnabled(!file.isEmpty() && PhotoPlaceCombo->count() > 0);
    if (file.isEmpty()) {
        PhotoPreview->clear();
        return;
    }
    // Read at the preview's size, as the report stands it: upright. Only a regular file: a FIFO
    // put on a place by hand would block the window.
    if (!IsRegularFileName(file)) {
        PhotoPreview->setText(Tr(TextId::ReportPhotoWhat) + QStringLiteral(" ?"));
        return;
    }
    QImageReader reader(file);
    // The orientation is applied once, by UprightImage below. If the reader turned the image as
    // well, it would be turned twice.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    const int orientation = PhotoInfo(file).Orientation;
    // Orientations 5 to 8 swap width and height, so the stored image is scaled into the turned
    // box. For a photo of 4000 x 3000 with orientation 6 the box of 180 x 135 becomes 135 x 180,
    // the image is read at 135 x 101 and stands upright at 101 x 135.
    const bool quarter = orientation >= 5 && orientation <= 8;
    const QSize box = quarter ? PhotoPreview->size().transposed() : PhotoPreview->size();
    if (size.isValid()) reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        PhotoPreview->setText(Tr(TextId::ReportPhotoWhat) + QStringLiteral(" ?"));
        return;
    }
    PhotoPreview->setPixmap(QPixmap::fromImage(UprightImage(image, orientation)));
}

// Tells the dialog when the viewer's recording ends, for the calibration check. Until then
// m_recordingEnd is 0, which counts as not known.
void TReportForm::SetRecordingEnd(TDateTime end) {
    m_recordingEnd = end;
    UpdateCalibrationWarning();
}

// The due date typed in the dialog is compared with the end of each recording, so that a survey
// over several days warns about just those it concerns, one line each.
void TReportForm::UpdateCalibrationWarning() {
    if (!CalibrationDueEdit || !CalibrationWarningLabel) return;
    TReportInstrument in;
    in.CalibrationDue = DateOf(CalibrationDueEdit);
    QStringList warnings;
    if (m_recordingEnd != 0) {
        const QString w = CalibrationWarning(in, m_recordingEnd, QFileInfo(m_logPath).fileName());
        if (!w.isEmpty()) warnings << w;
    }
    // Recordings the dialog loaded itself carry their own end time. The viewer's has no Own and is
    // covered by m_recordingEnd above, so it is not named twice. Own is set together with Rec,
    // which makes the access to l.Rec valid.
    for (const TLoaded& l : m_loaded)
        if (l.Own && l.Rec->SampleCount() > 0) {
            const QString w = CalibrationWarning(in, l.Rec->TimeAxis.back(), QFileInfo(l.Rec->DocumentFileName).fileName());
            if (!w.isEmpty()) warnings << w;
        }
    CalibrationWarningLabel->setText(warnings.join(u'\n'));
    CalibrationWarningLabel->setVisible(!warnings.isEmpty());
}

// Starts from a copy of m_survey, so what has no field on the pages, such as places, photos and
// the comparison file, is carried over. The dialog's own state does not change, and this may be
// called at any time.
TSurvey TReportForm::Survey() const {
    TSurvey s = m_survey;
    s.Client = ClientEdit->text();
    s.Address = AddressEdit->text();
    s.Remarks = RemarksEdit->toPlainText();
    s.Consultant = ConsultantEdit->text();
    s.Letterhead = {CompanyEdit->text(), CompanyAddressEdit->text(), PhoneEdit->text(), WebEdit->text()};
    s.LogoFile = LogoEdit->text().trimmed();
    s.Instrument.Device = DeviceEdit->text();
    s.Instrument.Serial = SerialEdit->text();
    s.Instrument.Calibrated = DateOf(CalibratedEdit);
    s.Instrument.CalibrationDue = DateOf(CalibrationDueEdit);
    s.Instrument.Uncertainty = UncertaintyEdit->text();
    s.Language = LanguageCode(ReportLanguage());
    s.Reference = TReportReference(ReferenceCombo->currentIndex());
    s.Sections.Summary = SummaryBox->isChecked();
    s.Sections.Graph = GraphBox->isChecked();
    s.Sections.Comments = CommentsBox->isChecked();
    s.Sections.Statistics = StatisticsBox->isChecked();
    s.Sections.MultiPoint = MultiPointBox->isChecked();
    s.Sections.Track = TrackBox->isChecked();
    s.Sections.LongTerm = s.Sections.HeatMap = LongTermBox->isChecked();
    s.Sections.Comparison = ComparisonBox->isChecked();
    s.FixedWindow = FixedWindowRadio->isChecked();
    s.Delay = DelaySpin->value();
    s.Duration = DurationSpin->value();
    // The copy still holds the files of the survey as it was opened, and the list already contains
    // those. Without clearing they would come out twice, and removed ones would return.
    s.MultiPointFiles.clear();
    for (int i = 0; i < MultiPointList->count(); ++i) s.MultiPointFiles << MultiPointList->item(i)->text();
    s.SummaryText = SummaryTextEdit->toPlainText();
    s.Recommendations = RecommendationsEdit->toPlainText();
    s.PhotoFolder = PhotoFolderEdit->text().trimmed();
    s.PhotoShift = PhotoShiftSpin->value();
    // A recording known by name only (no places) keeps nothing but its log and track.
    s.Recordings.erase(std::remove_if(s.Recordings.begin(), s.Recordings.end(),
                                      [](const TSurveyRecording& r) { return r.LogFile.isEmpty(); }),
                       s.Recordings.end());
    return s;
}

// Unlike LoadedViews() this leaves entries out: recordings without a log file, which Survey()
// drops too, and those that are not loaded. Its indexes therefore match Survey().Recordings when
// every remaining recording is loaded.
std::vector<TRecordingView> TReportForm::RecordingViews() const {
    std::vector<TRecordingView> views;
    for (std::size_t i = 0; i < m_loaded.size(); ++i)
        if (!m_survey.Recordings[i].LogFile.isEmpty() && m_loaded[i].Rec)
            views.push_back({m_loaded[i].Rec, m_loaded[i].View});
    return views;
}

// Without a valid choice in the combo the program's own language is used.
int TReportForm::ReportLanguage() const {
    const int i = LanguageCombo->currentIndex();
    return i >= 0 && i < int(std::size(kLanguages)) ? kLanguages[i] : CurrentLanguage();
}

// Derived from Survey(), not from the widgets, so that the options and a saved survey describe the
// same report.
TReportOptions TReportForm::Options() const {
    TReportOptions o;
    const TSurvey s = Survey();
    SurveyReportInput(s, o);
    return o;
}

// An unknown ending is kept and ".pdf" is added after it. Callers use this and not the field's
// text, so that the path checked, remembered and written is the same.
QString TReportForm::OutputFile() const {
    QString path = OutputEdit->text().trimmed();
    if (!path.isEmpty() && ReportFormatOf(path) == TReportFormat::Unknown) path += QStringLiteral(".pdf");
    return path;
}

// An empty result means that no survey is to be saved, either because the box is off or because no
// name is given. The suffix is compared without regard to case, so "House.KAVSURVEY" stays as
// typed.
QString TReportForm::SurveyFile() const {
    QString path = SurveyEdit->text().trimmed();
    if (!SaveSurveyBox->isChecked() || path.isEmpty()) return {};
    if (!path.endsWith(QLatin1String(".kavsurvey"), Qt::CaseInsensitive)) path += QStringLiteral(".kavsurvey");
    return path;
}

// The counterpart of FillUserFields, key by key. The client, the address and the remarks are left
// out on purpose.
void TReportForm::RememberFields() const {
    RememberState(kConsultantKey, ConsultantEdit->text().trimmed().toUtf8());
    RememberState(kCompanyKey, CompanyEdit->text().trimmed().toUtf8());
    RememberState(kCompanyAddressKey, CompanyAddressEdit->text().trimmed().toUtf8());
    RememberState(kPhoneKey, PhoneEdit->text().trimmed().toUtf8());
    RememberState(kWebKey, WebEdit->text().trimmed().toUtf8());
    RememberState(kLogoKey, LogoEdit->text().trimmed().toUtf8());
    RememberState(kDeviceKey, DeviceEdit->text().trimmed().toUtf8());
    RememberState(kSerialKey, SerialEdit->text().trimmed().toUtf8());
    // No date gives an invalid QDate, whose text is empty; read back, empty text is again an
    // invalid date, and the field shows the dash.
    RememberState(kCalibratedKey, DateOf(CalibratedEdit).toString(Qt::ISODate).toUtf8());
    RememberState(kCalibrationDueKey, DateOf(CalibrationDueEdit).toString(Qt::ISODate).toUtf8());
    RememberState(kUncertaintyKey, UncertaintyEdit->text().trimmed().toUtf8());
    RememberState(kReferenceKey, QByteArray::number(ReferenceCombo->currentIndex()));
    RememberDirectoryOf(kOutputDirKey, OutputFile());
    // The track is remembered for the viewer's log alone, found by its path since it may have been
    // moved in the list. The other recordings have their tracks in the survey.
    for (const TSurveyRecording& r : m_survey.Recordings)
        if (r.LogFile == m_logPath) RememberGpxOf(m_logPath, r.GpxFile);
}

// Setting the text is enough: the textChanged handler stores the path with the current recording.
// An empty name means that the prompt was cancelled, here and in the handlers below.
void TReportForm::GpxButtonClick() {
    const QString name = Prompts().OpenFileName(this, Tr(TextId::GPXTrack), {QStringLiteral("GPX (*.gpx)")});
    if (!name.isEmpty()) GpxEdit->setText(name);
}

void TReportForm::LogoButtonClick() {
    // The kinds of a letterhead's logo that the installed image plugins read, in either case
    // (a camera's ".JPG").
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const char* suffix : {"png", "jpg", "jpeg", "svg", "svgz", "gif", "bmp", "webp"})
        if (readable.contains(suffix))
            patterns << QStringLiteral("*.") + QLatin1String(suffix)
                     << QStringLiteral("*.") + QString::fromLatin1(suffix).toUpper();
    // The chosen logo selected in its folder.
    const QString name = Prompts().OpenFileName(
        this, Tr(TextId::Logo), {Tr(TextId::ImagesFileFilter).arg(patterns.join(u' '))}, LogoEdit->text().trimmed());
    if (!name.isEmpty()) LogoEdit->setText(name);
}

void TReportForm::MultiPointAddButtonClick() {
    const QString name = Prompts().OpenFileName(this, Msg(MsgId::MultiPoint), {Tr(TextId::MultiPointFileFilter)});
    if (!name.isEmpty()) MultiPointList->addItem(name);
}

void TReportForm::OutputButtonClick() {
    const QString name = Prompts().SaveFileName(
        this, {QStringLiteral("PDF (*.pdf)"), Tr(TextId::OdtFileFilter), QStringLiteral("HTML (*.html)")}, QString(),
        OutputEdit->text());
    if (!name.isEmpty()) OutputEdit->setText(name);
}

void TReportForm::SurveyButtonClick() {
    const QString name = Prompts().SaveFileName(this, {Tr(TextId::SurveyFileFilter)}, QString(), SurveyEdit->text());
    if (name.isEmpty()) return;
    SurveyEdit->setText(name);
    // Choosing a file says that it is to be saved. Checking the box also enables the field,
    // through UpdateButtons.
    SaveSurveyBox->setChecked(true);
}

// The recording is loaded and completed in local variables and joins the survey at the end, so a
// cancelled prompt, a log listed already or a failed read leaves the dialog unchanged.
void TReportForm::RecordingAddButtonClick() {
    const QString name = Prompts().OpenFileName(this, Tr(TextId::AddRecordingTitle), {Tr(TextId::TextFileFilter)},
                                                m_logPath.isEmpty() ? QString() : QFileInfo(m_logPath).absolutePath());
    if (name.isEmpty()) return;
    TSurveyRecording r;
    r.LogFile = QFileInfo(name).absoluteFilePath();
    for (const TSurveyRecording& known : m_survey.Recordings)
        if (known.LogFile == r.LogFile) return;  // a chapter once
    TLoaded l;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        QStringList warnings;
        l.Own = std::make_unique<TSurveyLog>(LoadSurveyRecording(r, warnings));
        l.Rec = l.Own->Recording.get();
        l.View = &l.Own->View;
    } catch (const KavError& e) {
        // Taken back before the message appears, which would otherwise stand under the wait
        // cursor. The success path has its own call below.
        QGuiApplication::restoreOverrideCursor();
        Prompts().ShowMessage(this, e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    // The new entry was made from a file name alone, so its view is taken from the loaded log.
    // SyncPlaces follows, as it does for the other recordings in TakeRecordings.
    TakeSurveyView(*l.Rec, *l.View, r);
    SyncPlaces(r, *l.Rec);
    // Both vectors grow together before anything else reads them. The placing below needs the new
    // recording's places, and photos already placed stay, since again is false.
    m_survey.Recordings.push_back(std::move(r));
    m_loaded.push_back(std::move(l));
    if (!m_survey.PhotoFolder.isEmpty()) PlacePhotosByTime(m_survey, SurveyPlaceSpans(m_survey, LoadedViews()), {}, false);
    RebuildRecordingList(int(m_survey.Recordings.size()) - 1);
}

// The test repeats the rule that disables the button in ShowRecording: the viewer's recording
// stays, whether loaded or known by name, while one that failed to load may go.
void TReportForm::RecordingRemoveButtonClick() {
    const int i = CurrentRecording();
    if (i < 0 || (!m_loaded[std::size_t(i)].Own && (m_loaded[std::size_t(i)].Rec || m_loaded[std::size_t(i)].NameOnly)))
        return;
    // Its photos are not lost: they go to the unplaced ones.
    for (const TSurveyPlace& p : m_survey.Recordings[std::size_t(i)].Places)
        m_survey.Unplaced.insert(m_survey.Unplaced.end(), p.Photos.begin(), p.Photos.end());
    // Both entries go together, or every later recording would be shown with its neighbour's data.
    // Erasing the m_loaded entry also frees the log it owns, so no view of it may be held past
    // this point.
    m_survey.Recordings.erase(m_survey.Recordings.begin() + i);
    m_loaded.erase(m_loaded.begin() + i);
    RebuildRecordingList(i);
}

// by is -1 for up and 1 for down. The entries are swapped in both vectors, and the moved recording
// stays selected, so that repeated clicks carry it on. Its place numbers change with its position.
void TReportForm::MoveRecording(int by) {
    const int i = CurrentRecording();
    const int j = i + by;
    if (i < 0 || j < 0 || j >= int(m_survey.Recordings.size())) return;
    std::swap(m_survey.Recordings[std::size_t(i)], m_survey.Recordings[std::size_t(j)]);
    std::swap(m_loaded[std::size_t(i)], m_loaded[std::size_t(j)]);
    RebuildRecordingList(j);
}

void TReportForm::PhotoFolderButtonClick() {
    const QString folder = Prompts().FolderName(this, Tr(TextId::PhotoFolderLabel), PhotoFolderEdit->text().trimmed());
    if (folder.isEmpty()) return;
    PhotoFolderEdit->setText(folder);
    // Setting the text from code does not raise editingFinished, so the placing is started here.
    PlacePhotos(true);
}

void TReportForm::PhotoAddButtonClick() {
    // To the place chosen in the tree, else to the one the list below the preview names.
    int recording = -1, place = -1;
    const QTreeWidgetItem* item = PhotoTree->currentItem();
    // A photo's node stands below its place, so its parent names the place. With a photo or a
    // place selected the new photo goes to the same place.
    if (item && item->parent()) item = item->parent();
    // An absent value would read as 0, a real recording index, hence the test with isValid. The
    // node of the unplaced photos has -1 and goes on to the list's choice.
    if (item && item->data(0, Qt::UserRole + 1).toInt() >= 0 && item->data(0, Qt::UserRole + 1).isValid()) {
        recording = item->data(0, Qt::UserRole + 1).toInt();
        place = item->data(0, Qt::UserRole + 2).toInt();
    } else if (PhotoPlaceCombo->currentIndex() >= 0) {
        recording = PhotoPlaceCombo->currentData().toPoint().x();
        place = PhotoPlaceCombo->currentData().toPoint().y();
    }
    if (recording < 0) return;
    const QString name = Prompts().OpenFileName(this, Tr(TextId::AddPhotosCommand), {Tr(TextId::PhotoFileFilter)},
                                                PhotoFolderEdit->text().trimmed());
    if (name.isEmpty()) return;
    // The path is made absolute, as the survey's photos are found again by comparing paths.
    PutPhoto(m_survey, QFileInfo(name).absoluteFilePath(), recording, place);
    RebuildPhotos();
}

// Takes the photo from the tree and the target from the list. Both are needed; with either missing
// nothing happens.
void TReportForm::PhotoMoveButtonClick() {
    const QTreeWidgetItem* item = PhotoTree->currentItem();
    const QString file = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (file.isEmpty() || PhotoPlaceCombo->currentIndex() < 0) return;
    const QPoint to = PhotoPlaceCombo->currentData().toPoint();
    PutPhoto(m_survey, file, to.x(), to.y());
    RebuildPhotos();
}

void TReportForm::PhotoRemoveButtonClick() {
    const QTreeWidgetItem* item = PhotoTree->currentItem();
    const QString file = item ? item->data(0, Qt::UserRole).toString() : QString();
    if (file.isEmpty()) return;
    // -1 for recording and place names no place: the photo is taken off its section but not
    // deleted from disk.
    PutPhoto(m_survey, file, -1, -1);
    RebuildPhotos();
}

// OK needs nothing but an output name here; whether that file may be written is asked when it is
// pressed. The survey's browse button stays usable with the box off, because choosing a file there
// switches the box on.
void TReportForm::UpdateButtons() {
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(!OutputFile().isEmpty());
    SurveyEdit->setEnabled(SaveSurveyBox->isChecked());
    SurveyButton->setEnabled(true);
}

}  // namespace kav

#include "gui/viewer/reportform.h"

#include "core/model/datetime.h"
#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "gui/app/screenfit.h"
#include "core/text/messages.h"
#include "gui/app/outputprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kav {

namespace {

constexpr const char* kConsultantKey = "Report/Consultant";
constexpr const char* kLogoKey = "Report/Logo";
constexpr const char* kOutputDirKey = "Dialogs/Report";
constexpr const char* kDeviceKey = "Report/Device";
constexpr const char* kSerialKey = "Report/Serial";
constexpr const char* kCalibratedKey = "Report/Calibrated";
constexpr const char* kCalibrationDueKey = "Report/CalibrationDue";
constexpr const char* kUncertaintyKey = "Report/Uncertainty";
constexpr const char* kReferenceKey = "Report/Reference";

// The date a date field shows when none is given.
const QDate kNoDate(2000, 1, 1);

QDateEdit* DateField(QWidget* owner, const QByteArray& remembered) {
    auto* edit = new QDateEdit(owner);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral("\u2014"));
    // The language's order of day, month and year, the year in four digits.
    QString format = LanguageLocale(CurrentLanguage()).dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    edit->setDisplayFormat(format);
    const QDate date = QDate::fromString(QString::fromUtf8(remembered), Qt::ISODate);
    edit->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
    return edit;
}

QDate DateOf(const QDateEdit* edit) { return edit->date() > kNoDate ? edit->date() : QDate(); }

// Text and list boxes that ask for no more width than a line edit: the dialog fits a small screen.
class TCompactList : public QListWidget {
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override { return {160, 62}; }
};
class TCompactText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    QSize sizeHint() const override { return {160, 52}; }
};

// The small "…" button beside a file field.
QPushButton* BrowseButton(QWidget* owner) {
    auto* button = new QPushButton(QStringLiteral("\u2026"), owner);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 24);
    return button;
}

QDoubleSpinBox* SecondsSpin(QWidget* owner, double min, double max, double value) {
    auto* spin = new QDoubleSpinBox(owner);
    spin->setRange(min, max);
    spin->setDecimals(1);
    spin->setSingleStep(0.1);
    spin->setSuffix(QStringLiteral(" s"));
    spin->setValue(value);
    return spin;
}

}  // namespace

TReportForm::TReportForm(QWidget* owner, const QString& documentFileName) : QDialog(owner) {
    setObjectName(QStringLiteral("ReportForm"));
    setWindowTitle(Tr(TextId::CreateReportTitle));
    // Two columns, so that the dialog fits a small screen: what the title page says at the left,
    // what goes into the report at the right.
    // The fields scroll where the screen is too low for them; OK and Cancel stay below on it.
    auto* layout = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* columns = new QGridLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 0, 0);
    columns->addLayout(right, 0, 1);


    auto* title = new QGroupBox(Tr(TextId::TitlePage), this);
    auto* titleLayout = new QFormLayout(title);
    ClientEdit = new QLineEdit(title);
    AddressEdit = new QLineEdit(title);
    ConsultantEdit = new QLineEdit(title);
    ConsultantEdit->setText(QString::fromUtf8(RememberedState(kConsultantKey)));
    RemarksEdit = new TCompactText(title);
    RemarksEdit->setMaximumHeight(52);
    RemarksEdit->setTabChangesFocus(true);
    titleLayout->addRow(Tr(TextId::Client), ClientEdit);
    titleLayout->addRow(Tr(TextId::Address), AddressEdit);
    titleLayout->addRow(Tr(TextId::Consultant), ConsultantEdit);
    titleLayout->addRow(Tr(TextId::Remarks), RemarksEdit);
    auto* logoRow = new QHBoxLayout;
    LogoEdit = new QLineEdit(title);
    LogoEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    // A logo moved away since is not offered.
    const QString logo = QString::fromUtf8(RememberedState(kLogoKey));
    if (!logo.isEmpty() && QFileInfo::exists(logo)) LogoEdit->setText(logo);
    LogoButton = BrowseButton(title);
    logoRow->addWidget(LogoEdit);
    logoRow->addWidget(LogoButton);
    titleLayout->addRow(Tr(TextId::Logo), logoRow);
    left->addWidget(title);

    auto* instrument = new QGroupBox(Tr(TextId::ReportInstrument), this);
    auto* instrumentLayout = new QFormLayout(instrument);
    DeviceEdit = new QLineEdit(QString::fromUtf8(RememberedState(kDeviceKey)), instrument);
    SerialEdit = new QLineEdit(QString::fromUtf8(RememberedState(kSerialKey)), instrument);
    CalibratedEdit = DateField(instrument, RememberedState(kCalibratedKey));
    CalibrationDueEdit = DateField(instrument, RememberedState(kCalibrationDueKey));
    UncertaintyEdit = new QLineEdit(QString::fromUtf8(RememberedState(kUncertaintyKey)), instrument);
    UncertaintyEdit->setPlaceholderText(QStringLiteral("\u00b1 5 %"));
    CalibrationWarningLabel = new QLabel(instrument);
    CalibrationWarningLabel->setWordWrap(true);
    CalibrationWarningLabel->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    CalibrationWarningLabel->hide();
    instrumentLayout->addRow(Tr(TextId::InstrumentDevice), DeviceEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentSerial), SerialEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentCalibrated), CalibratedEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentCalibrationDue), CalibrationDueEdit);
    instrumentLayout->addRow(Tr(TextId::InstrumentUncertainty), UncertaintyEdit);
    instrumentLayout->addRow(CalibrationWarningLabel);
    left->addWidget(instrument);
    left->addStretch();

    auto* sections = new QGroupBox(Tr(TextId::Sections), this);
    auto* sectionsLayout = new QVBoxLayout(sections);
    SummaryBox = new QCheckBox(Tr(TextId::SummaryTable), sections);
    GraphBox = new QCheckBox(Tr(TextId::GraphOfTheView), sections);
    CommentsBox = new QCheckBox(Tr(TextId::ASectionPerComment), sections);
    StatisticsBox = new QCheckBox(Tr(TextId::StatisticsOfTheShownChannels), sections);
    MultiPointBox = new QCheckBox(Tr(TextId::MultiPointCharts), sections);
    TrackBox = new QCheckBox(Tr(TextId::GPSTrack), sections);
    LongTermBox = new QCheckBox(Tr(TextId::ReportLongTermBox), sections);
    ComparisonBox = new QCheckBox(Tr(TextId::ReportCompareHeading), sections);
    for (QCheckBox* box : {SummaryBox, GraphBox, CommentsBox, StatisticsBox, MultiPointBox, TrackBox, LongTermBox, ComparisonBox}) {
        box->setChecked(true);
        sectionsLayout->addWidget(box);
    }
    auto* referenceRow = new QFormLayout;
    ReferenceCombo = new QComboBox(sections);
    ReferenceCombo->addItems({Tr(TextId::ReferenceNone), ReferenceName(TReportReference::Eu1999), ReferenceName(TReportReference::Icnirp2010)});
    ReferenceCombo->setToolTip(Tr(TextId::ReferenceToolTip));
    // The references' long names must not widen the dialog beyond a small screen.
    ReferenceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReferenceCombo->setMinimumContentsLength(14);
    ReferenceCombo->setCurrentIndex(std::clamp(QString::fromUtf8(RememberedState(kReferenceKey)).toInt(), 0, 2));
    referenceRow->addRow(Tr(TextId::ReferenceLevel), ReferenceCombo);
    sectionsLayout->addLayout(referenceRow);
    right->addWidget(sections);

    const TReportOptions defaults;
    auto* window = new QGroupBox(Tr(TextId::WindowOfEachComment), this);
    auto* windowLayout = new QFormLayout(window);
    PlaceWindowRadio = new QRadioButton(Tr(TextId::FromCommentToNextOne), window);
    FixedWindowRadio = new QRadioButton(Tr(TextId::TheValueWindowBelow), window);
    PlaceWindowRadio->setChecked(!defaults.FixedWindow);
    FixedWindowRadio->setChecked(defaults.FixedWindow);
    windowLayout->addRow(PlaceWindowRadio);
    windowLayout->addRow(FixedWindowRadio);
    DelaySpin = SecondsSpin(window, -100, 100, defaults.Delay);
    DurationSpin = SecondsSpin(window, 0, 100, defaults.Duration);
    DelaySpin->setToolTip(Tr(TextId::AlsoSummaryValuesWindow));
    // Delay and duration on one row.
    auto* spins = new QHBoxLayout;
    spins->addWidget(DelaySpin);
    spins->addWidget(new QLabel(Msg(MsgId::Duration), window));
    spins->addWidget(DurationSpin);
    windowLayout->addRow(Msg(MsgId::Delay), spins);
    right->addWidget(window);

    auto* files = new QGroupBox(Tr(TextId::Files), this);
    auto* filesLayout = new QFormLayout(files);
    auto* gpxRow = new QHBoxLayout;
    GpxEdit = new QLineEdit(files);
    GpxEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    GpxButton = BrowseButton(files);
    gpxRow->addWidget(GpxEdit);
    gpxRow->addWidget(GpxButton);
    filesLayout->addRow(Tr(TextId::GPXTrack), gpxRow);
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
    auto* outRow = new QHBoxLayout;
    OutputEdit = new QLineEdit(files);
    OutputButton = BrowseButton(files);
    outRow->addWidget(OutputEdit);
    outRow->addWidget(OutputButton);
    filesLayout->addRow(Msg(MsgId::OutputFile), outRow);
    right->addWidget(files);
    right->addStretch();

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(Msg(MsgId::OK));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Msg(MsgId::Cancel84));
    layout->addWidget(ScrollingBody(this, body), 1);  // once the body holds its fields
    layout->addWidget(Buttons);

    if (!documentFileName.isEmpty()) {
        const QFileInfo doc(documentFileName);
        m_logPath = doc.absoluteFilePath();
        QString folder = doc.absolutePath();
        // A log on a write-protected card or share: the folder of the last report instead.
        if (!QFileInfo(folder).isWritable()) folder = RememberedDirectory(kOutputDirKey);
        const QString suggestion = QDir(folder).filePath(doc.completeBaseName() + QStringLiteral(".pdf"));
        // Never offer to replace a file unasked, nor a folder that cannot take the report.
        if (!folder.isEmpty() && QFileInfo(folder).isWritable() && !QFileInfo::exists(suggestion)) OutputEdit->setText(suggestion);
        GpxEdit->setText(RememberedGpxOf(m_logPath));
    }

    connect(GpxButton, &QPushButton::clicked, this, &TReportForm::GpxButtonClick);
    connect(LogoButton, &QPushButton::clicked, this, &TReportForm::LogoButtonClick);
    connect(MultiPointAddButton, &QPushButton::clicked, this, &TReportForm::MultiPointAddButtonClick);
    connect(MultiPointRemoveButton, &QPushButton::clicked, this, [this] { delete MultiPointList->currentItem(); });
    connect(OutputButton, &QPushButton::clicked, this, &TReportForm::OutputButtonClick);
    connect(OutputEdit, &QLineEdit::textChanged, this, &TReportForm::UpdateButtons);
    connect(CalibrationDueEdit, &QDateEdit::dateChanged, this, &TReportForm::UpdateCalibrationWarning);
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        // A refused output keeps the dialog open with everything typed in it.
        const TReportOptions o = Options();
        if (OutputAllowed(this, OutputFile(), QStringList{m_logPath, o.GpxFile, o.LogoFile} + o.MultiPointFiles)) accept();
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateButtons();
}

void TReportForm::SetRecordingEnd(TDateTime end) {
    m_recordingEnd = end;
    UpdateCalibrationWarning();
}

void TReportForm::UpdateCalibrationWarning() {
    TReportInstrument in;
    in.CalibrationDue = DateOf(CalibrationDueEdit);
    const QString warning =
        m_recordingEnd != 0 ? CalibrationWarning(in, m_recordingEnd, QFileInfo(m_logPath).fileName()) : QString();
    CalibrationWarningLabel->setText(warning);
    CalibrationWarningLabel->setVisible(!warning.isEmpty());
}

TReportOptions TReportForm::Options() const {
    TReportOptions o;
    o.Instrument.Device = DeviceEdit->text();
    o.Instrument.Serial = SerialEdit->text();
    o.Instrument.Calibrated = DateOf(CalibratedEdit);
    o.Instrument.CalibrationDue = DateOf(CalibrationDueEdit);
    o.Instrument.Uncertainty = UncertaintyEdit->text();
    o.Reference = TReportReference(ReferenceCombo->currentIndex());
    o.Client = ClientEdit->text();
    o.Address = AddressEdit->text();
    o.Consultant = ConsultantEdit->text();
    o.Remarks = RemarksEdit->toPlainText();
    o.LogoFile = LogoEdit->text().trimmed();
    o.Sections.Summary = SummaryBox->isChecked();
    o.Sections.Graph = GraphBox->isChecked();
    o.Sections.Comments = CommentsBox->isChecked();
    o.Sections.Statistics = StatisticsBox->isChecked();
    o.Sections.MultiPoint = MultiPointBox->isChecked();
    o.Sections.Track = TrackBox->isChecked();
    o.Sections.LongTerm = o.Sections.HeatMap = LongTermBox->isChecked();
    o.Sections.Comparison = ComparisonBox->isChecked();
    o.Delay = DelaySpin->value();
    o.Duration = DurationSpin->value();
    o.FixedWindow = FixedWindowRadio->isChecked();
    o.GpxFile = GpxEdit->text().trimmed();
    for (int i = 0; i < MultiPointList->count(); ++i) o.MultiPointFiles << MultiPointList->item(i)->text();
    return o;
}

QString TReportForm::OutputFile() const {
    QString path = OutputEdit->text().trimmed();
    if (!path.isEmpty() && ReportFormatOf(path) == TReportFormat::Unknown) path += QStringLiteral(".pdf");
    return path;
}

void TReportForm::RememberFields() const {
    RememberState(kConsultantKey, ConsultantEdit->text().trimmed().toUtf8());
    RememberState(kLogoKey, LogoEdit->text().trimmed().toUtf8());
    RememberState(kDeviceKey, DeviceEdit->text().trimmed().toUtf8());
    RememberState(kSerialKey, SerialEdit->text().trimmed().toUtf8());
    RememberState(kCalibratedKey, DateOf(CalibratedEdit).toString(Qt::ISODate).toUtf8());
    RememberState(kCalibrationDueKey, DateOf(CalibrationDueEdit).toString(Qt::ISODate).toUtf8());
    RememberState(kUncertaintyKey, UncertaintyEdit->text().trimmed().toUtf8());
    RememberState(kReferenceKey, QByteArray::number(ReferenceCombo->currentIndex()));
    RememberDirectoryOf(kOutputDirKey, OutputFile());
    RememberGpxOf(m_logPath, GpxEdit->text().trimmed());
}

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
            patterns << QStringLiteral("*.") + QLatin1String(suffix) << QStringLiteral("*.") + QString::fromLatin1(suffix).toUpper();
    // The chosen logo selected in its folder.
    const QString name = Prompts().OpenFileName(this, Tr(TextId::Logo), {Tr(TextId::ImagesFileFilter).arg(patterns.join(u' '))},
                                                LogoEdit->text().trimmed());
    if (!name.isEmpty()) LogoEdit->setText(name);
}

void TReportForm::MultiPointAddButtonClick() {
    const QString name = Prompts().OpenFileName(this, Msg(MsgId::MultiPoint), {Tr(TextId::MultiPointFileFilter)});
    if (!name.isEmpty()) MultiPointList->addItem(name);
}

void TReportForm::OutputButtonClick() {
    const QString name = Prompts().SaveFileName(this, {QStringLiteral("PDF (*.pdf)"), Tr(TextId::OdtFileFilter), QStringLiteral("HTML (*.html)")}, QString(), OutputEdit->text());
    if (!name.isEmpty()) OutputEdit->setText(name);
}

void TReportForm::UpdateButtons() { Buttons->button(QDialogButtonBox::Ok)->setEnabled(!OutputFile().isEmpty()); }

}  // namespace kav

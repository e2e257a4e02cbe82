#include "gui/viewer/reportform.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "gui/app/screenfit.h"
#include "core/text/messages.h"

#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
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
    // The fields scroll on a screen too low for them; OK and Cancel stay below them on it.
    auto* outer = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* title = new QGroupBox(Tr(TextId::TitlePage), this);
    auto* titleLayout = new QFormLayout(title);
    ClientEdit = new QLineEdit(title);
    AddressEdit = new QLineEdit(title);
    ConsultantEdit = new QLineEdit(title);
    ConsultantEdit->setText(QString::fromUtf8(RememberedState(kConsultantKey)));
    RemarksEdit = new QPlainTextEdit(title);
    RemarksEdit->setMaximumHeight(70);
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
    LogoButton = new QPushButton(QStringLiteral("…"), title);
    logoRow->addWidget(LogoEdit);
    logoRow->addWidget(LogoButton);
    titleLayout->addRow(Tr(TextId::Logo), logoRow);
    layout->addWidget(title);

    auto* sections = new QGroupBox(Tr(TextId::Sections), this);
    auto* sectionsLayout = new QGridLayout(sections);
    SummaryBox = new QCheckBox(Tr(TextId::SummaryTable), sections);
    GraphBox = new QCheckBox(Tr(TextId::GraphOfTheView), sections);
    CommentsBox = new QCheckBox(Tr(TextId::ASectionPerComment), sections);
    StatisticsBox = new QCheckBox(Tr(TextId::StatisticsOfTheShownChannels), sections);
    MultiPointBox = new QCheckBox(Tr(TextId::MultiPointCharts), sections);
    TrackBox = new QCheckBox(Tr(TextId::GPSTrack), sections);
    int item = 0;
    for (QCheckBox* box : {SummaryBox, GraphBox, CommentsBox, StatisticsBox, MultiPointBox, TrackBox}) {
        box->setChecked(true);
        sectionsLayout->addWidget(box, item / 2, item % 2);  // two columns: a lower dialog
        ++item;
    }
    layout->addWidget(sections);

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
    windowLayout->addRow(Msg(MsgId::Delay), DelaySpin);
    windowLayout->addRow(Msg(MsgId::Duration), DurationSpin);
    layout->addWidget(window);

    auto* files = new QGroupBox(Tr(TextId::Files), this);
    auto* filesLayout = new QFormLayout(files);
    auto* gpxRow = new QHBoxLayout;
    GpxEdit = new QLineEdit(files);
    GpxEdit->setPlaceholderText(Tr(TextId::NoFileChosen));
    GpxButton = new QPushButton(QStringLiteral("…"), files);
    gpxRow->addWidget(GpxEdit);
    gpxRow->addWidget(GpxButton);
    filesLayout->addRow(Tr(TextId::GPXTrack), gpxRow);
    auto* mpRow = new QHBoxLayout;
    MultiPointList = new QListWidget(files);
    MultiPointList->setMaximumHeight(90);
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
    OutputButton = new QPushButton(QStringLiteral("…"), files);
    outRow->addWidget(OutputEdit);
    outRow->addWidget(OutputButton);
    filesLayout->addRow(Msg(MsgId::OutputFile), outRow);
    layout->addWidget(files);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(Msg(MsgId::OK));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Msg(MsgId::Cancel84));
    outer->addWidget(ScrollingBody(this, body), 1);
    outer->addWidget(Buttons);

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
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateButtons();
}

TReportOptions TReportForm::Options() const {
    TReportOptions o;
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
    const QString name = Prompts().SaveFileName(this, {QStringLiteral("PDF (*.pdf)"), QStringLiteral("OpenDocument text (*.odt)"), QStringLiteral("HTML (*.html)")}, QString(), OutputEdit->text());
    if (!name.isEmpty()) OutputEdit->setText(name);
}

void TReportForm::UpdateButtons() { Buttons->button(QDialogButtonBox::Ok)->setEnabled(!OutputFile().isEmpty()); }

}  // namespace kav

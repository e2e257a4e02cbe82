#include "viewer/reportform.h"

#include "app/captions.h"
#include "app/prompts.h"
#include "text/messages.h"

#include <QCheckBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

namespace {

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
    setWindowTitle(Caption("Create report"));
    auto* layout = new QVBoxLayout(this);

    auto* sections = new QGroupBox(Caption("Sections"), this);
    auto* sectionsLayout = new QVBoxLayout(sections);
    GraphBox = new QCheckBox(Caption("Graph of the view"), sections);
    CommentsBox = new QCheckBox(Caption("A section per comment"), sections);
    StatisticsBox = new QCheckBox(Caption("Statistics of the shown channels"), sections);
    MultiPointBox = new QCheckBox(Caption("Multi-point charts"), sections);
    TrackBox = new QCheckBox(Caption("GPS track"), sections);
    for (QCheckBox* box : {GraphBox, CommentsBox, StatisticsBox, MultiPointBox, TrackBox}) {
        box->setChecked(true);
        sectionsLayout->addWidget(box);
    }
    layout->addWidget(sections);

    const TReportOptions defaults;
    auto* window = new QGroupBox(Caption("Window around each comment"), this);
    auto* windowLayout = new QFormLayout(window);
    DelaySpin = SecondsSpin(window, -100, 100, defaults.Delay);
    DurationSpin = SecondsSpin(window, 0, 100, defaults.Duration);
    windowLayout->addRow(Msg(283), DelaySpin);
    windowLayout->addRow(Msg(307), DurationSpin);
    layout->addWidget(window);

    auto* files = new QGroupBox(Caption("Files"), this);
    auto* filesLayout = new QFormLayout(files);
    auto* gpxRow = new QHBoxLayout;
    GpxEdit = new QLineEdit(files);
    GpxEdit->setPlaceholderText(Caption("none"));
    GpxButton = new QPushButton(QStringLiteral("…"), files);
    gpxRow->addWidget(GpxEdit);
    gpxRow->addWidget(GpxButton);
    filesLayout->addRow(Caption("GPX track"), gpxRow);
    auto* mpRow = new QHBoxLayout;
    MultiPointList = new QListWidget(files);
    MultiPointList->setMaximumHeight(90);
    auto* mpButtons = new QVBoxLayout;
    MultiPointAddButton = new QPushButton(Caption("Add…"), files);
    MultiPointRemoveButton = new QPushButton(Msg(22), files);
    mpButtons->addWidget(MultiPointAddButton);
    mpButtons->addWidget(MultiPointRemoveButton);
    mpButtons->addStretch();
    mpRow->addWidget(MultiPointList);
    mpRow->addLayout(mpButtons);
    filesLayout->addRow(Msg(308), mpRow);
    auto* outRow = new QHBoxLayout;
    OutputEdit = new QLineEdit(files);
    OutputButton = new QPushButton(QStringLiteral("…"), files);
    outRow->addWidget(OutputEdit);
    outRow->addWidget(OutputButton);
    filesLayout->addRow(Msg(212), outRow);
    layout->addWidget(files);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(Msg(83));
    Buttons->button(QDialogButtonBox::Cancel)->setText(Msg(84));
    layout->addWidget(Buttons);

    if (!documentFileName.isEmpty()) {
        const QFileInfo doc(documentFileName);
        const QString suggestion = doc.absoluteDir().filePath(doc.completeBaseName() + QStringLiteral(".pdf"));
        // Never offer to replace a file unasked.
        if (!QFileInfo::exists(suggestion)) OutputEdit->setText(suggestion);
    }

    connect(GpxButton, &QPushButton::clicked, this, &TReportForm::GpxButtonClick);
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
    o.Sections.Graph = GraphBox->isChecked();
    o.Sections.Comments = CommentsBox->isChecked();
    o.Sections.Statistics = StatisticsBox->isChecked();
    o.Sections.MultiPoint = MultiPointBox->isChecked();
    o.Sections.Track = TrackBox->isChecked();
    o.Delay = DelaySpin->value();
    o.Duration = DurationSpin->value();
    o.GpxFile = GpxEdit->text().trimmed();
    for (int i = 0; i < MultiPointList->count(); ++i) o.MultiPointFiles << MultiPointList->item(i)->text();
    return o;
}

QString TReportForm::OutputFile() const {
    QString path = OutputEdit->text().trimmed();
    if (!path.isEmpty() && QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".pdf");
    return path;
}

void TReportForm::GpxButtonClick() {
    const QString name = Prompts().OpenFileName(this, Caption("GPX track"), {QStringLiteral("GPX (*.gpx)")});
    if (!name.isEmpty()) GpxEdit->setText(name);
}

void TReportForm::MultiPointAddButtonClick() {
    const QString name = Prompts().OpenFileName(this, Msg(308), {Caption("Multi-point (*.?PM *.?pm)")});
    if (!name.isEmpty()) MultiPointList->addItem(name);
}

void TReportForm::OutputButtonClick() {
    const QString name = Prompts().SaveFileName(this, {QStringLiteral("PDF (*.pdf)")}, QString(), OutputEdit->text());
    if (!name.isEmpty()) OutputEdit->setText(name);
}

void TReportForm::UpdateButtons() { Buttons->button(QDialogButtonBox::Ok)->setEnabled(!OutputFile().isEmpty()); }

}  // namespace kav

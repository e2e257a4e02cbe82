/*
 * Builds a modal dialog and translates the positions of its widgets into a CsvExportOptions. The
 * constructor fills each combo box in a fixed order, and Options() turns the current index back
 * into a character, a time form or a period, so the items and the lookup tables have to be changed
 * together. No choice is stored apart from the widgets, so the caller can still read them after
 * the dialog has closed, as long as the object exists.
 */
#include "gui/viewer/exportvaluesform.h"

#include "core/text/texts.h"
#include "gui/app/dialogbuttons.h"
#include "core/text/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace kav {

TExportValuesForm::TExportValuesForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ExportValuesForm"));
    setModal(true);
    setWindowTitle(Tr(TextId::ExportValuesTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* range = new QGroupBox(Tr(TextId::Samples), this);
    auto* rangeLayout = new QVBoxLayout(range);
    ViewRadio = new QRadioButton(Tr(TextId::TheVisibleRange), range);
    ViewRadio->setObjectName(QStringLiteral("ViewRadio"));
    AllRadio = new QRadioButton(Tr(TextId::TheWholeRecording), range);
    AllRadio->setObjectName(QStringLiteral("AllRadio"));
    // Both buttons have the group box as parent, which makes them exclusive, so WholeRecording()
    // needs to look at AllRadio only.
    ViewRadio->setChecked(true);
    rangeLayout->addWidget(ViewRadio);
    rangeLayout->addWidget(AllRadio);
    layout->addWidget(range);

    auto* form = new QFormLayout;
    PeriodBox = new QComboBox(this);
    PeriodBox->setObjectName(QStringLiteral("PeriodBox"));
    PeriodBox->addItem(Tr(TextId::ExportEverySample));
    // Entry 0 is "every sample", so kExportPeriods[i] sits at index i + 1; Options() takes the 1
    // off again.
    for (ExportPeriod period : kExportPeriods) PeriodBox->addItem(Tr(TextId::ExportPerPeriod).arg(ExportPeriodName(period)));
    form->addRow(Tr(TextId::ExportByPeriods), PeriodBox);
    SeparatorBox = new QComboBox(this);
    SeparatorBox->setObjectName(QStringLiteral("SeparatorBox"));
    SeparatorBox->addItems({Tr(TextId::Semicolon), Tr(TextId::Tab), Tr(TextId::Comma)});
    DecimalBox = new QComboBox(this);
    DecimalBox->setObjectName(QStringLiteral("DecimalBox"));
    DecimalBox->addItems({Tr(TextId::Comma), Tr(TextId::Point)});
    TimeBox = new QComboBox(this);
    TimeBox->setObjectName(QStringLiteral("TimeBox"));
    TimeBox->addItems({QStringLiteral("ISO 8601 (2024-05-31T14:03:07.250)"), Tr(TextId::LocalDateAndTime)});
    BomBox = new QCheckBox(Tr(TextId::UTF8ByteOrderMark), this);
    BomBox->setObjectName(QStringLiteral("BomBox"));
    form->addRow(Tr(TextId::FieldSeparator), SeparatorBox);
    form->addRow(Tr(TextId::DecimalSeparator), DecimalBox);
    form->addRow(Tr(TextId::TimeStamps), TimeBox);
    form->addRow(QString(), BomBox);
    layout->addLayout(form);
    // A spreadsheet set to English reads "1.5" in comma-separated text; one set to German
    // reads "1,5" with semicolons.
    if (QLocale().decimalPoint() == u'.') {
        // Index 2 is the comma between fields and index 1 the decimal point; in other locales both
        // boxes stay at 0, semicolon and decimal comma.
        SeparatorBox->setCurrentIndex(2);
        DecimalBox->setCurrentIndex(1);
    }
    AddOkCancelRow(this, layout, QStringLiteral("&OK"), QStringLiteral("OkButton"), Msg(MsgId::Cancel84),
                   QStringLiteral("CancelButton"));
}

CsvExportOptions TExportValuesForm::Options() const {
    static const QChar separators[] = {u';', u'\t', u','};
    static const QChar decimals[] = {u',', u'.'};
    CsvExportOptions opt;
    // A box without a selection reports -1; the clamp makes that the first entry, so the arrays
    // are not read out of bounds.
    opt.Separator = separators[std::clamp(SeparatorBox->currentIndex(), 0, 2)];
    opt.Decimal = decimals[std::clamp(DecimalBox->currentIndex(), 0, 1)];
    opt.Time = TimeBox->currentIndex() == 1 ? CsvTimeForm::Local : CsvTimeForm::Iso;
    opt.Bom = BomBox->isChecked();
    const int period = PeriodBox->currentIndex();
    // Index 3 gives kExportPeriods[2], for example; 0, -1 or an index past the table means one row
    // per sample.
    opt.Aggregate = period >= 1 && period <= int(std::size(kExportPeriods)) ? kExportPeriods[period - 1] : ExportPeriod::None;
    return opt;
}

bool TExportValuesForm::WholeRecording() const { return AllRadio->isChecked(); }

}  // namespace kav

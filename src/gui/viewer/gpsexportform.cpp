/*
 * Collects the settings of a KML export and shows how the recording's time span lies on the track.
 * The caller sets PosDaten, the start and end times and AudioTimes after construction and before
 * showing the dialog, because the constructor resets the times and FormShow() derives the
 * suggested time difference from them. Each change of that difference repaints the preview and
 * renews the warning. The getters translate list positions and seconds into the export's units.
 * Without a track the preview stays empty and no hint appears.
 */
#include "gui/viewer/gpsexportform.h"

#include "gui/app/prompts.h"
#include "core/gps/kmlexport.h"
#include "core/text/messages.h"
#include "render/trackpreview.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kav {
namespace {

// The preview's canvas: the dialog paints it.
class TPreviewBox : public QWidget {
public:
    // The form is still under construction when it creates this box, so the pointer is only stored
    // here and first used when painting.
    TPreviewBox(const TGPS_ExportF* form, QWidget* parent) : QWidget(parent), m_form(form) {
        setObjectName(QStringLiteral("PaintBox1"));
        setMinimumSize(160, 160);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        m_form->PaintBox1Paint(p, width(), height());
    }

private:
    const TGPS_ExportF* m_form;
};

// The name goes through fromLatin1(), so it has to be Latin-1. The index is the preset the dialog
// opens with.
QComboBox* Combo(const char* name, const QStringList& items, int index, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

}  // namespace

TGPS_ExportF::TGPS_ExportF(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("GPS_ExportF"));
    setModal(true);
    resize(554, 209);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    auto* left = new QWidget(this);
    left->setFixedWidth(376);
    auto* grid = new QGridLayout(left);
    grid->setContentsMargins(0, 0, 0, 0);
    // Creates the label in column 0 without a text; FormCreate() fills in the texts in the current
    // language.
    const auto label = [&](const char* name, int row) {
        auto* l = new QLabel(left);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, 0);
        return l;
    };
    QStringList scalings;
    // The entries keep the order of kKmlScalingTexts, because GetSkalierung() passes the bare
    // index to KmlScalingOf(). The preset 4 below is the fifth entry.
    for (const char* s : kKmlScalingTexts) scalings << QString::fromLatin1(s);
    KanaeleL = label("KanaeleL", 0);
    // FormCreate() replaces these texts by those of the current language, so what counts is the
    // position: index 0 means all channels to getAlleKanaele().
    allekanCombo = Combo("allekanCombo", {QStringLiteral("Alle"), QStringLiteral("Ausgewählte")}, 0, left);
    grid->addWidget(allekanCombo, 0, 1, 1, 2);
    SkalierungL = label("SkalierungL", 1);
    SkalierungBox = Combo("SkalierungBox", scalings, 4, left);
    grid->addWidget(SkalierungBox, 1, 1, 1, 2);
    WertauswahlL = label("WertauswahlL", 2);
    // The positions are the return values of GetWertauswahl(): 0 minimum, 1 maximum, 2 average.
    // The preset is the maximum.
    MinMaxCombo = Combo("MinMaxCombo", {QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Mittelwert")},
                        1, left);
    grid->addWidget(MinMaxCombo, 2, 1, 1, 2);
    minimalerzeitschrittL = label("minimalerzeitschrittL", 3);
    // KmlTimeStepOf() gets the index, not the text, so the order of the entries must match it. The
    // preset is the finest step, 0.1 s.
    ZeitschrittCombo = Combo("ZeitschrittCombo", {QStringLiteral("10s"), QStringLiteral("1s"), QStringLiteral("0,1s")}, 2,
                             left);
    grid->addWidget(ZeitschrittCombo, 3, 1, 1, 2);
    ZeitverschiebungL = label("ZeitverschiebungL", 4);
    Zeitverschiebungedit = new QDoubleSpinBox(left);
    Zeitverschiebungedit->setObjectName(QStringLiteral("Zeitverschiebungedit"));
    // In seconds, about 11.6 days either way; the spin box limits a suggestion beyond that to the
    // nearer end.
    Zeitverschiebungedit->setRange(-1000000, 1000000);
    Zeitverschiebungedit->setDecimals(1);
    Zeitverschiebungedit->setSingleStep(1);
    grid->addWidget(Zeitverschiebungedit, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("s"), left), 4, 2);
    AusgabedateiL = label("AusgabedateiL", 5);
    auto* fileRow = new QHBoxLayout;
    FileNameEdit = new QLineEdit(left);
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    FileNameButton = new QPushButton(QStringLiteral("..."), left);
    FileNameButton->setObjectName(QStringLiteral("FileNameButton"));
    FileNameButton->setFixedWidth(30);
    fileRow->addWidget(FileNameEdit, 1);
    fileRow->addWidget(FileNameButton);
    grid->addLayout(fileRow, 5, 1, 1, 2);
    HinweisL = new QLabel(left);
    HinweisL->setObjectName(QStringLiteral("HinweisL"));
    HinweisL->setWordWrap(true);
    // A warning red that stays readable on a dark window too.
    QPalette hint = HinweisL->palette();
    const bool darkWindow = hint.color(QPalette::Window).lightness() < 128;
    hint.setColor(QPalette::WindowText, darkWindow ? QColor(255, 128, 128) : QColor(176, 0, 0));
    HinweisL->setPalette(hint);
    HinweisL->hide();
    grid->addWidget(HinweisL, 6, 0, 1, 3);
    // The empty row 7 takes the spare height, so the rows above stay together at the top.
    grid->setRowStretch(7, 1);
    top->addWidget(left);

    PaintBox1 = new TPreviewBox(this, this);
    top->addWidget(PaintBox1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("&Schließen"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CloseButton);
    outer->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected once PaintBox1 and HinweisL exist, since the handler uses both.
    connect(Zeitverschiebungedit, &QDoubleSpinBox::valueChanged, this, &TGPS_ExportF::ZeitverschiebungeditChange);
    connect(FileNameButton, &QPushButton::clicked, this, &TGPS_ExportF::FileNameButtonClick);
    FormCreate();
}

void TGPS_ExportF::FormCreate() {
    setWindowTitle(Msg(MsgId::CreateKML));
    KanaeleL->setText(Msg(MsgId::Channels));
    SkalierungL->setText(Msg(MsgId::Scaling));
    WertauswahlL->setText(Msg(MsgId::ValueChoice));
    minimalerzeitschrittL->setText(Msg(MsgId::MinimumTimestep));
    ZeitverschiebungL->setText(Msg(MsgId::TimeDifference));
    AusgabedateiL->setText(Msg(MsgId::OutputFile));
    // The lists follow the language; the selection stays.
    allekanCombo->setItemText(0, Msg(MsgId::All));
    allekanCombo->setItemText(1, Msg(MsgId::Selected));
    MinMaxCombo->setItemText(0, Msg(MsgId::Minimum));
    MinMaxCombo->setItemText(1, Msg(MsgId::Maximum));
    MinMaxCombo->setItemText(2, Msg(MsgId::Average216));
    // Times set before this point would be lost, so the caller has to assign them to the finished
    // dialog.
    StartTime = EndTime = 0;
    AudioTimes.clear();
}

void TGPS_ExportF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimized window
    // is restored. Running FormShow() then would overwrite the time difference the user has
    // entered.
    if (!event->spontaneous()) FormShow();
}

void TGPS_ExportF::FormShow() {
    // A suggestion equal to the field's present number emits no valueChanged, so the hint is
    // updated explicitly afterwards.
    if (PosDaten) Zeitverschiebungedit->setValue(SuggestTimeDifference(*PosDaten, StartTime, AudioTimes));
    UpdateHinweis();
}

void TGPS_ExportF::ZeitverschiebungeditChange() {
    PaintBox1->update();
    UpdateHinweis();
}

void TGPS_ExportF::UpdateHinweis() {
    QStringList lines;
    if (PosDaten) {
        // Works on a copy, so the warning is not added to the track's own notes and cannot pile up
        // from one call to the next.
        lines = PosDaten->Notes;
        const QString warning = TrackOverlapWarning(*PosDaten, StartTime, EndTime, GetZeitverschiebung());
        if (!warning.isEmpty()) lines << warning;
    }
    HinweisL->setText(lines.join(u'\n'));
    HinweisL->setVisible(!lines.isEmpty());
    // The dialog grows to show the whole text rather than cutting it off.
    layout()->activate();
    // A word-wrapped label needs more height the narrower it is, so the height is asked for at the
    // present width; activate() has made the layout take in the new text before.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    // Only grows: a dialog the user has enlarged keeps its size, and it does not shrink when the
    // warning goes away.
    if (needed > height()) resize(width(), needed);
}

void TGPS_ExportF::FileNameButtonClick() {
    // Opens where the suggested (or typed) KML file would go, with its name preselected.
    const QFileInfo current(FileNameEdit->text().trimmed());
    // An empty field has no folder to offer, so the prompt is called without one. With
    // "/tmp/a.kml" in the field it gets the folder "/tmp" and the name "a.kml".
    const QString name = FileNameEdit->text().trimmed().isEmpty()
                             ? Prompts().SaveFileName(this, {QStringLiteral("*.kml")})
                             : Prompts().SaveFileName(this, {QStringLiteral("*.kml")}, current.absolutePath(),
                                                      current.fileName());
    // An empty result leaves the field as it was.
    if (!name.isEmpty()) FileNameEdit->setText(name);
}

// Reads the time difference from the field at each call, so a repaint is enough to show a change
// of it.
void TGPS_ExportF::PaintBox1Paint(QPainter& p, int w, int h) const {
    if (!PosDaten) return;
    PaintTrackPreview(p, w, h, *PosDaten, StartTime, EndTime, GetZeitverschiebung(), Msg(MsgId::WithData),
                      Msg(MsgId::WithoutData));
}

bool TGPS_ExportF::getAlleKanaele() const { return allekanCombo->currentIndex() == 0; }
double TGPS_ExportF::GetSkalierung() const { return KmlScalingOf(SkalierungBox->currentIndex()); }

int TGPS_ExportF::GetWertauswahl() const {
    const int i = MinMaxCombo->currentIndex();
    // Without a selection the index is -1, which falls back to the maximum, the same as the
    // preset.
    return i >= 0 && i <= 2 ? i : 1;
}

double TGPS_ExportF::GetZeitschritt() const { return KmlTimeStepOf(ZeitschrittCombo->currentIndex()); }
// The field holds seconds and the times are in days: 3600 s gives 3600 / 86400, about 0.0417 days.
double TGPS_ExportF::GetZeitverschiebung() const { return Zeitverschiebungedit->value() / 86400.0; }

}  // namespace kav

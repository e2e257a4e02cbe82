/*
 * Shows a table of the recording's values at its events as text, with the settings beside it.
 * Changes of the settings end in BuildTable, which reads the widgets through Settings, computes
 * m_table from the viewer's recording and view, and refreshes the memo, the caption and the
 * multi-point button. Copying and the multi-point hook work from m_table, so they use the last
 * computed table. The constructor only lays out widgets and connects them; texts and starting
 * choices come from FormShow when the window is shown.
 */
#include "gui/viewer/werttabform.h"
#include "gui/app/screenfit.h"

#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "gui/viewer/qumaform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kav {

namespace {

QDoubleSpinBox* SecondsField(const char* name, double min, double max, double value, QWidget* parent) {
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The range comes before the value, because a spin box clamps to its current range: with the
    // default minimum of 0, a start value of -3 would become 0.
    e->setRange(min, max);
    e->setDecimals(1);
    e->setSingleStep(0.1);
    e->setValue(value);
    e->setFixedWidth(80);
    return e;
}

}  // namespace

TWerttabF::TWerttabF(TQUMAForm* viewer, QWidget* parent) : QWidget(parent, Qt::Window), Viewer(viewer) {
    setObjectName(QStringLiteral("WerttabF"));
    resize(639, 513);
    FitToScreenOnShow(this);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);

    EinstellungenGB = new QGroupBox(this);
    EinstellungenGB->setObjectName(QStringLiteral("EinstellungenGB"));
    // 216 wide in the design; wider when a translation needs it.
    EinstellungenGB->setMinimumWidth(216);
    EinstellungenGB->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* settings = new QVBoxLayout(EinstellungenGB);
    // The counts given to the radio groups, here 4, match the number of texts FormShow passes to
    // SetItems; change both together.
    WertArtRG = new TRadioGroup("WertArtRG", 4, EinstellungenGB);
    Zeitpunkt = new TRadioGroup("Zeitpunkt", 4, EinstellungenGB);
    settings->addWidget(WertArtRG);
    settings->addWidget(Zeitpunkt);

    auto* offsetRow = new QHBoxLayout;
    OffsetL = new QLabel(EinstellungenGB);
    OffsetL->setObjectName(QStringLiteral("OffsetL"));
    OffsetEdit = SecondsField("OffsetEdit", -100, 100, -3, EinstellungenGB);
    offsetRow->addWidget(OffsetL, 1);
    offsetRow->addWidget(OffsetEdit);
    offsetRow->addWidget(new QLabel(QStringLiteral("s"), EinstellungenGB));
    settings->addLayout(offsetRow);

    // Label, field and unit share one container so that WertArtRGClick can hide them as a unit.
    DauerBox = new QWidget(EinstellungenGB);
    DauerBox->setObjectName(QStringLiteral("DauerBox"));
    auto* dauerRow = new QHBoxLayout(DauerBox);
    dauerRow->setContentsMargins(0, 0, 0, 0);
    OffsetLE = new QLabel(DauerBox);
    OffsetLE->setObjectName(QStringLiteral("OffsetLE"));
    DauerE = SecondsField("DauerE", 0, 100, 2.9, DauerBox);
    dauerRow->addWidget(OffsetLE, 1);
    dauerRow->addWidget(DauerE);
    dauerRow->addWidget(new QLabel(QStringLiteral("s"), DauerBox));
    settings->addWidget(DauerBox);

    TrennerGB = new TRadioGroup("TrennerGB", 3, EinstellungenGB);
    DecSeparator = new TRadioGroup("DecSeparator", 2, EinstellungenGB);
    settings->addWidget(TrennerGB);
    settings->addWidget(DecSeparator);
    settings->addStretch(1);
    top->addWidget(EinstellungenGB);

    WerteGB = new QGroupBox(this);
    WerteGB->setObjectName(QStringLiteral("WerteGB"));
    auto* werte = new QVBoxLayout(WerteGB);
    WerteMemo = new QPlainTextEdit(WerteGB);
    WerteMemo->setObjectName(QStringLiteral("WerteMemo"));
    WerteMemo->setReadOnly(true);
    WerteMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    WerteMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    WerteMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    werte->addWidget(WerteMemo);
    top->addWidget(WerteGB, 1);

    auto* buttons = new QHBoxLayout;
    CopyButton = new QPushButton(this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    MPMButton = new QPushButton(this);
    MPMButton->setObjectName(QStringLiteral("MPMButton"));
    BitBtn1 = new QPushButton(QStringLiteral("&Schließen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addWidget(CopyButton);
    buttons->addWidget(MPMButton);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    // Connected last, so that the start values set above do not trigger a table while the window
    // is still being built.
    connect(WertArtRG, &TRadioGroup::Click, this, &TWerttabF::WertArtRGClick);
    connect(DecSeparator, &TRadioGroup::Click, this, &TWerttabF::WertArtRGClick);
    connect(TrennerGB, &TRadioGroup::Click, this, &TWerttabF::BuildTable);
    connect(Zeitpunkt, &TRadioGroup::Click, this, &TWerttabF::BuildTable);
    connect(OffsetEdit, &QDoubleSpinBox::valueChanged, this, &TWerttabF::BuildTable);
    connect(DauerE, &QDoubleSpinBox::valueChanged, this, &TWerttabF::BuildTable);
    connect(MPMButton, &QPushButton::clicked, this, &TWerttabF::MPMButtonClick);
    connect(CopyButton, &QPushButton::clicked, this, &TWerttabF::CopyButtonClick);
    // Closing only hides the window, so the delay and duration survive until the next show, while
    // FormShow sets the radio groups anew.
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);
}

void TWerttabF::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for them would reset the user's choices.
    if (!event->spontaneous()) FormShow();
}

// Runs at each show by the program, so the captions are fetched again each time. The order of the
// items is part of the logic: Settings turns the value and event indices directly into TValueKind
// and TEventSource, and the separator indices into characters.
void TWerttabF::FormShow() {
    setWindowTitle(Msg(MsgId::CreateValueTable));
    EinstellungenGB->setTitle(Msg(MsgId::Settings));
    WertArtRG->SetItems(Msg(MsgId::ValueChoice),
                        {Msg(MsgId::CurrentValue), Msg(MsgId::Maximum), Msg(MsgId::Average), Msg(MsgId::Minimum)});
    Zeitpunkt->SetItems(Msg(MsgId::Events), {Msg(MsgId::Comment), Msg(MsgId::AudioCommentBeginning),
                                             Msg(MsgId::AudioCommentMiddle), Msg(MsgId::AudioCommentEnd)});
    OffsetL->setText(Msg(MsgId::Delay));
    OffsetLE->setText(Msg(MsgId::Duration));
    TrennerGB->SetItems(Msg(MsgId::FieldSeparator), {Msg(MsgId::Comma), Msg(MsgId::SemiColon), Msg(MsgId::Tabulator)});
    DecSeparator->SetItems(Msg(MsgId::DecimalSeparator), {QStringLiteral(","), QStringLiteral(".")});
    WerteGB->setTitle(Msg(MsgId::Values));
    CopyButton->setText(Msg(MsgId::CopyAll));
    MPMButton->setText(Msg(MsgId::MultiPoint));

    WertArtRG->SetItemIndex(int(TValueKind::Maximum));
    TrennerGB->SetItemIndex(2);
    // Starts with the program's own decimal separator: item 0 for a comma, item 1 for anything
    // else.
    DecSeparator->SetItemIndex(DecimalSeparator() == QStringLiteral(",") ? 0 : 1);
    // Hidden until BuildTable finds that the new table offers multi-point data.
    MPMButton->setVisible(false);
    if (Viewer) Zeitpunkt->SetItemIndex(int(ChooseEventSource(Viewer->Recording(), Viewer->View())));
    // Called directly so that the duration row and the table match the choices just set, whether
    // or not setting an index reports a click.
    WertArtRGClick();
}

void TWerttabF::WertArtRGClick() {
    // The duration row is hidden for the current value and shown for maximum, average and minimum.
    // Settings still passes the duration on when the row is hidden.
    DauerBox->setVisible(WertArtRG->ItemIndex() != int(TValueKind::Current));
    BuildTable();
}

TValueTableSettings TWerttabF::Settings() const {
    TValueTableSettings s;
    const int kind = WertArtRG->ItemIndex();
    // A negative index means that no button is chosen; the maximum is then used, as in FormShow.
    s.Kind = kind < 0 ? TValueKind::Maximum : TValueKind(kind);
    s.Source = TEventSource(Zeitpunkt->ItemIndex());
    s.Delay = OffsetEdit->value();
    s.Duration = DauerE->value();
    static const QChar separators[3] = {u',', u';', u'\t'};
    const int sep = TrennerGB->ItemIndex();
    // An index outside the three separators falls back to the tabulator, so index 1 gives a
    // semicolon and -1 a tab.
    s.FieldSeparator = sep >= 0 && sep < 3 ? separators[sep] : u'\t';
    s.DecimalSeparator = DecSeparator->ItemIndex() == 0 ? u',' : u'.';
    return s;
}

void TWerttabF::BuildTable() {
    // Without a viewer there is no recording to read, and the last table stays as it is.
    if (!Viewer) return;
    // The qualifier is needed: inside the class the plain name finds this method, which hides the
    // free function that computes the table.
    m_table = kav::BuildTable(Viewer->Recording(), Viewer->View(), Settings());
    const QString text = m_table.Text();
    // The table follows every repaint; rewriting the same text would reset the user's scrolling.
    if (WerteMemo->toPlainText() != text) {
        // setPlainText moves the view back to the start, so both positions are saved and restored.
        // If the new text is shorter, the scroll bars clamp the old values to their new range.
        const int h = WerteMemo->horizontalScrollBar()->value();
        const int v = WerteMemo->verticalScrollBar()->value();
        WerteMemo->setPlainText(text);
        WerteMemo->horizontalScrollBar()->setValue(h);
        WerteMemo->verticalScrollBar()->setValue(v);
    }
    // Replaces the general title that FormShow set with the caption of this table.
    WerteGB->setTitle(m_table.Caption);
    MPMButton->setVisible(m_table.MultiPointOffered);
}

void TWerttabF::MPMButtonClick() {
    // The button needs a viewer, a table that offers multi-point data and a hook installed by the
    // owner; if one is absent, the click does nothing.
    if (!Viewer || !m_table.MultiPointOffered || !OpenMultiPoint) return;
    OpenMultiPoint(TablePointSets(Viewer->Recording(), m_table));
}

// Takes the text from m_table rather than the memo, so a selection there does not limit what is
// copied.
void TWerttabF::CopyButtonClick() { QApplication::clipboard()->setText(m_table.Text()); }

}  // namespace kav

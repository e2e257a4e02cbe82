/*
 * Shows the state of a TFlKritLogic in widgets and hands the user's changes back to it. A click on
 * a kind, an edit of the number or the default button goes to m_logic first, and SyncWidgets()
 * then reads everything back, so the logic stays the one place where the state is kept.
 * SyncWidgets() blocks signals while it writes, otherwise its own changes would come back as
 * edits.
 */
#include "gui/viewer/flkritform.h"

#include "gui/app/dialogbuttons.h"

#include "core/text/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kav {

namespace {

// The number field's range goes up to 1e99; its size hint would be as wide as that number.
class TWertBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // Only the width is fixed; the height still follows the font and style.
    QSize sizeHint() const override { return {150, QDoubleSpinBox::sizeHint().height()}; }
    // The base class derives its minimum from the range as well, and the layout would keep to that
    // width if only sizeHint() were replaced.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

}  // namespace

TFlKritForm::TFlKritForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("FlKritForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Krit = new QGroupBox(Msg(MsgId::EdgeCriterion), this);
    Krit->setObjectName(QStringLiteral("Krit"));
    auto* kritLayout = new QVBoxLayout(Krit);
    KritButtons = new QButtonGroup(this);
    // The kind serves as array index, as button id and as offset to the message number (kind 2
    // takes message 56). The kinds therefore have to be consecutive, fit the four places of
    // KritItems and follow the order of the messages.
    for (int k = fs_absAnst; k <= fs_schwelle; ++k) {
        KritItems[k] = new QRadioButton(Msg(54 + k), Krit);
        KritItems[k]->setObjectName(QStringLiteral("Krit%1").arg(k));
        KritButtons->addButton(KritItems[k], k);
        kritLayout->addWidget(KritItems[k]);
    }
    layout->addWidget(Krit);

    auto* panel2 = new QWidget(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    auto* grid = new QVBoxLayout(panel2);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    Wert = new TWertBox(panel2);
    Wert->setObjectName(QStringLiteral("Wert"));
    Wert->setRange(TFlKritLogic::WertMinimum, TFlKritLogic::WertMaximum);
    Wert->setSingleStep(1);
    ELabel = new QLabel(panel2);
    ELabel->setObjectName(QStringLiteral("ELabel"));
    ELabel->setMinimumWidth(50);
    Vorgabe = new QPushButton(Msg(MsgId::DefaultValue), panel2);
    Vorgabe->setObjectName(QStringLiteral("Vorgabe"));
    // Push buttons in a dialog are auto-default, so Enter could otherwise reset the number instead
    // of confirming the dialog.
    Vorgabe->setAutoDefault(false);
    row->addWidget(Wert);
    row->addWidget(ELabel);
    row->addStretch(1);
    row->addWidget(Vorgabe);
    grid->addLayout(row);
    AlleBox = new QCheckBox(Msg(MsgId::ApplyToAllChannels), panel2);
    AlleBox->setObjectName(QStringLiteral("AlleBox"));
    grid->addWidget(AlleBox);
    layout->addWidget(panel2);

    const OkCancelRow panel1 = AddOkCancelRow(this, layout, Msg(MsgId::OK), QStringLiteral("OKBtn"), Msg(MsgId::Cancel84),
                                              QStringLiteral("CancelBtn"));
    OKBtn = panel1.ok;
    CancelBtn = panel1.cancel;

    // idClicked comes from clicks only, while valueChanged and toggled also fire when the program
    // sets the widget; that is why SyncWidgets() needs its blockers.
    connect(KritButtons, &QButtonGroup::idClicked, this, &TFlKritForm::KritClick);
    connect(Wert, &QDoubleSpinBox::valueChanged, this, &TFlKritForm::WertChange);
    connect(AlleBox, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetAllChannels(on); });
    connect(Vorgabe, &QPushButton::clicked, this, &TFlKritForm::VorgabeClick);
}

void TFlKritForm::SyncWidgets() {
    setWindowTitle(m_logic.Caption);
    {
        const QSignalBlocker block(KritButtons);
        const int k = m_logic.Kind();
        if (k >= fs_absAnst && k <= fs_schwelle) {
            KritItems[k]->setChecked(true);
        } else if (QAbstractButton* checked = KritButtons->checkedButton()) {
            // No kind selected: an exclusive group only lets go of its button when not exclusive.
            KritButtons->setExclusive(false);
            checked->setChecked(false);
            KritButtons->setExclusive(true);
        }
    }
    {
        // setDecimals() and setValue() can emit valueChanged, which would call WertChange() and
        // through it this method again.
        const QSignalBlocker block(Wert);
        // Each of these rewrites the field's text; left alone while they already hold, so that
        // typing is not disturbed.
        if (Wert->decimals() != m_logic.Decimals()) Wert->setDecimals(m_logic.Decimals());
        if (Wert->singleStep() != m_logic.Increment()) Wert->setSingleStep(m_logic.Increment());
        // Comes after the decimals because the spin box rounds to those it has: 0.25 set while it
        // still had 0 decimals would become 0.
        if (Wert->value() != m_logic.Value()) Wert->setValue(m_logic.Value());
    }
    ELabel->setText(m_logic.LabelText());
    const QSignalBlocker block(AlleBox);
    AlleBox->setChecked(m_logic.AllChannels());
}

void TFlKritForm::showEvent(QShowEvent* event) {
    // The logic is prepared before the widgets read it, and both happen before the base class
    // handles the event.
    m_logic.FormShow();
    SyncWidgets();
    QDialog::showEvent(event);
    if (const QWidget* owner = parentWidget()) {
        QRect g = frameGeometry();
        // Centres on the owner's top-level window, since the owner itself may be a child widget
        // with coordinates relative to its parent. moveCenter() keeps the size, so the top left
        // corner is all that move() needs.
        g.moveCenter(owner->window()->frameGeometry().center());
        move(g.topLeft());
    }
}

void TFlKritForm::KritClick(int kind) {
    m_logic.SelectKind(kind);
    SyncWidgets();
}

// Runs while the user is still typing, too. If the logic keeps a number other than the one typed,
// SyncWidgets() writes it into the field; if they agree, the text is left alone.
void TFlKritForm::WertChange(double value) {
    m_logic.EditValue(value);
    SyncWidgets();
}

void TFlKritForm::VorgabeClick() {
    m_logic.VorgabeClick();
    SyncWidgets();
}

}  // namespace kav

/*
 * Lets the user type a start and an end as masked date-time text. The dialog neither parses nor
 * compares the two: SetFrom and SetTo write formatted times, and FromText and ToText hand back the
 * raw text for the caller to interpret.
 */
#include "gui/viewer/vonbisform.h"

#include "gui/app/dialogbuttons.h"

#include "core/model/datetime.h"
#include "core/view/timerange.h"
#include "core/text/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

namespace {

QLineEdit* MaskedField(QGroupBox* group, const char* name) {
    auto* edit = new QLineEdit(group);
    edit->setObjectName(QString::fromLatin1(name));
    // In a Qt mask 0 is an optional digit and the part after the semicolon is the blank character,
    // so an unfilled position shows as an underscore and the text may be incomplete.
    edit->setInputMask(QStringLiteral("0000-00-00 00:00:00;_"));
    edit->setFixedWidth(200);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(edit);
    return edit;
}

}  // namespace

TvonbisF::TvonbisF(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("vonbisF"));
    setModal(true);
    // The caption and the buttons read the same in every language.
    setWindowTitle(QStringLiteral("Zeitraum"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    vonGroup = new QGroupBox(Msg(MsgId::From), this);
    vonGroup->setObjectName(QStringLiteral("vonGroup"));
    vonEdit = MaskedField(vonGroup, "vonEdit");
    layout->addWidget(vonGroup);
    bisGroup = new QGroupBox(Msg(MsgId::To), this);
    bisGroup->setObjectName(QStringLiteral("bisGroup"));
    bisEdit = MaskedField(bisGroup, "bisEdit");
    layout->addWidget(bisGroup);

    const OkCancelRow panel5 = AddOkCancelRow(this, layout, QStringLiteral("&Ok"), QStringLiteral("BitBtn2"),
                                              QStringLiteral("Abbrechen"), QStringLiteral("BitBtn1"));
    BitBtn2 = panel5.ok;
    BitBtn1 = panel5.cancel;

    // The clock is read once so that both fields start with the same second.
    const TDateTime now = NowDateTime();
    SetFrom(now);
    SetTo(now);
}

void TvonbisF::SetFrom(TDateTime t) { vonEdit->setText(FormatMaskDateTime(t)); }
void TvonbisF::SetTo(TDateTime t) { bisEdit->setText(FormatMaskDateTime(t)); }
// displayText keeps the mask's blanks, where text() would remove them and shift the later digits.
QString TvonbisF::FromText() const { return vonEdit->displayText(); }
QString TvonbisF::ToText() const { return bisEdit->displayText(); }

void TvonbisF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QWidget* owner = parentWidget()) {
        // Centres the frame on the owner's top-level window, as the owner may itself be a small
        // child widget. Without an owner the position is left alone.
        QRect g = frameGeometry();
        g.moveCenter(owner->window()->frameGeometry().center());
        move(g.topLeft());
    }
}

}  // namespace kav

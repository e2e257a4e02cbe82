/*
 * Edits several lines of text in a modal dialog: the caller fills it with SetLines, runs it and
 * reads Lines once it was accepted. Cancelling does not restore the earlier text, so the result of
 * the dialog decides whether Lines may be used. The button captions are set at each show, not in
 * the constructor.
 */
#include "gui/app/multiinputform.h"
#include "gui/app/mnemonics.h"
#include "gui/app/screenfit.h"

#include "core/text/messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

TMultiinputForm::TMultiinputForm(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("MultiinputForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab and Shift+Tab move on to the buttons (a comment has no use for a tab); Ctrl+Enter is OK,
    // as Enter starts a new line.
    Memo->setTabChangesFocus(true);
    // The filter sees key presses before the memo does, so Ctrl+Enter can be taken out before the
    // memo handles it.
    Memo->installEventFilter(this);
    layout->addWidget(Memo, 1);

    auto* buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2 = new QPushButton(this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // An auto-default button takes over as the default while it has the focus; switching that off
    // here leaves BitBtn2 as the default.
    BitBtn1->setAutoDefault(false);
    BitBtn3->setAutoDefault(false);
    BitBtn2->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TMultiinputForm::BitBtn3Click);

    Memo->setFocus();
    resize(509, 311);
}

void TMultiinputForm::SetLines(const QStringList& lines) { Memo->setPlainText(lines.join(u'\n')); }

// Splitting an empty text would give one empty line, so it is returned as no lines at all. A
// trailing line break counts: "a" followed by one gives "a" and "".
QStringList TMultiinputForm::Lines() const {
    const QString text = Memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

bool TMultiinputForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & Qt::ControlModifier)) {
            // Goes through the button, so that the key and the mouse take the same path to accept.
            BitBtn2->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMultiinputForm::showEvent(QShowEvent* event) {
    // OK first, so that it keeps its letter in every language.
    QSet<QChar> letters;
    BitBtn2->setText(WithMnemonic(Msg(MsgId::OK), letters));
    BitBtn1->setText(WithMnemonic(Msg(MsgId::Cancel84), letters));
    BitBtn3->setText(WithMnemonic(Msg(MsgId::Empty), letters));
    CenterOnItsScreen(this);  // the screen of the window it is asked from
    QDialog::showEvent(event);
}

// Leaves the dialog open: the emptied text still has to be confirmed or cancelled.
void TMultiinputForm::BitBtn3Click() { Memo->clear(); }

}  // namespace kav

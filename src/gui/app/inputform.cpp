/*
 * Asks the user for one line of text in a small modal dialog. InputText creates the form on the
 * stack, fills its caption, label and edit field, runs it and reads the field back, so the form
 * itself knows nothing of what is being asked.
 */
#include "gui/app/inputform.h"

#include "gui/app/dialogbuttons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kav {

TInputForm::TInputForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("InputForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Label1);
    layout->addWidget(Edit1);

    const OkCancelRow row = AddOkCancelRow(this, layout, QStringLiteral("&Ok"), QStringLiteral("BitBtn2"),
                                           QStringLiteral("Abbrechen"), QStringLiteral("BitBtn1"));
    BitBtn2 = row.ok;
    BitBtn1 = row.cancel;

    // The field has the focus from the start, so the user can type without clicking first.
    Edit1->setFocus();
    resize(297, 75);
}

// text is both the proposal and the result. Confirming an emptied field returns true with an empty
// text, so callers must tell that apart from Cancel, which returns false and leaves text alone.
bool InputText(const QString& caption, const QString& prompt, QString& text) {
    TInputForm form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.Label1->setText(prompt);
    form.Edit1->setText(text);
    // With the proposal selected, the first key typed replaces it.
    form.Edit1->selectAll();
    if (form.exec() != QDialog::Accepted) return false;
    text = form.Edit1->text();
    return true;
}

}  // namespace kav

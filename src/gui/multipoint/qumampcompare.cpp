// The multi-point window's before / after: another measurement of the same place, compared per
// quantity and point in a window of its own.
#include "gui/multipoint/qumampform.h"

#include "core/multipoint/mpfile.h"
#include "core/text/texts.h"
#include "gui/app/mnemonics.h"
#include "gui/app/prompts.h"
#include "gui/multipoint/mpcompareform.h"

#include <QAction>
#include <QMenu>

namespace kav {

// Runs from FormCreate once the File menu and its quit entry exist, because both insertions go in
// front of BeendenA. Coming after CreateFileExports, the menu reads export, separator, compare,
// separator, quit.
void TQumaMPForm::CreateCompare() {
    CompareWithA = new QAction(Tr(TextId::CompareWith), this);
    CompareWithA->setObjectName(QStringLiteral("CompareWithA"));
    MDatei->insertAction(BeendenA, CompareWithA);
    MDatei->insertSeparator(BeendenA);
    connect(CompareWithA, &QAction::triggered, this, &TQumaMPForm::CompareWithExecute);
}

void TQumaMPForm::CompareWithExecute() {
    const QString name = Prompts().OpenFileName(this, WithoutMnemonic(CompareWithA->text()),
                                                {QStringLiteral("Multi-point (*.4PM *.6PM *.9PM *.?PM *.?pm)")});
    if (!name.isEmpty()) CompareWithFile(name);
}

TMPCompareForm* TQumaMPForm::CompareWithFile(const QString& name) {
    MPReadResult r = ReadMPFile(name);
    // A file that is not handled shows just its name, a handled one its error text. Either way the
    // data sets read so far are dropped.
    if (!r.handled || !r.error.isEmpty()) {
        Prompts().ShowMessage(this, r.handled ? r.error : name);
        return nullptr;
    }
    // The form is a child of this window and deletes itself on closing, so the returned pointer
    // holds only until then.
    auto* form = new TMPCompareForm(this, name, std::move(r.dataSets), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    return form;
}

}  // namespace kav

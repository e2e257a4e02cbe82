/*
 * Builds a small modal prompt with three answers and runs it. Each button closes the dialog
 * through done with its own answer code, and Ask reduces the result of exec to one of these three
 * codes, so a caller need not know the other ways a dialog can close.
 */
#include "gui/app/safeform.h"

#include "gui/app/prompts.h"
#include "core/text/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kav {

Tsafeform::Tsafeform(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint) {
    setObjectName(QStringLiteral("safeform"));
    setWindowTitle(QStringLiteral("safeform"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addSpacing(24);
    MeldungL = new QLabel(Msg(MsgId::SaveChangesQuestion), this);
    MeldungL->setObjectName(QStringLiteral("MeldungL"));
    MeldungL->setAlignment(Qt::AlignCenter);
    MeldungL->setWordWrap(true);
    // The stretch factor gives the message the spare height, while the button row keeps its own.
    layout->addWidget(MeldungL, 1);

    auto* buttons = new QHBoxLayout;
    SpeichernB = new QPushButton(Msg(MsgId::Save79), this);
    SpeichernB->setObjectName(QStringLiteral("SpeichernB"));
    nichtspeichernB = new QPushButton(Msg(MsgId::DoNotSave), this);
    nichtspeichernB->setObjectName(QStringLiteral("nichtspeichernB"));
    nichtB = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Msg(MsgId::Cancel), this);
    nichtB->setObjectName(QStringLiteral("nichtB"));
    // Enter saves: the answer that loses nothing. Escape cancels.
    for (auto* b : {nichtspeichernB, nichtB}) b->setAutoDefault(false);
    SpeichernB->setDefault(true);
    buttons->addWidget(SpeichernB);
    buttons->addWidget(nichtspeichernB);
    buttons->addStretch(1);
    buttons->addWidget(nichtB);
    layout->addLayout(buttons);

    connect(SpeichernB, &QPushButton::clicked, this, [this] { done(kAnswerYes); });
    connect(nichtspeichernB, &QPushButton::clicked, this, [this] { done(kAnswerNo); });
    connect(nichtB, &QPushButton::clicked, this, [this] { done(kAnswerCancel); });  // Escape: reject()

    resize(311, 102);
}

int Tsafeform::Ask() {
    const int r = exec();
    // Escape and closing the window end in reject, with QDialog::Rejected as the result. Any
    // result other than yes or no counts as cancel.
    return r == kAnswerYes || r == kAnswerNo ? r : kAnswerCancel;
}

}  // namespace kav

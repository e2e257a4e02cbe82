/*
 * Shows a status bar with a message and a folder button only while a notice stands. Show sets the
 * folder and the message; when the bar later reports an empty message, the connected handler hides
 * bar and button again, so nobody has to end a notice explicitly.
 */
#include "gui/app/writtennotice.h"

#include "gui/app/prompts.h"
#include "core/text/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace kav {

TWrittenNotice::TWrittenNotice(QStatusBar* bar) : QObject(bar), m_bar(bar), m_button(new QToolButton(bar)) {
    m_button->setObjectName(QStringLiteral("OpenFolderButton"));
    m_button->setText(Tr(TextId::OpenFolder));
    m_button->setAutoRaise(true);
    // The folder icon tells the flat button from the message beside it.
    m_button->setIcon(bar->style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addPermanentWidget(m_button);
    m_button->hide();
    bar->hide();
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (!m_folder.isEmpty()) Prompts().OpenFolder(m_bar->window(), m_folder);
    });
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // A different status message leaves the bar and the button up; only an empty one ends the
        // notice.
        if (!message.isEmpty()) return;
        m_button->hide();
        m_bar->hide();
    });
}

QString TWrittenNotice::Text(const QString& path) { return Tr(TextId::WrittenNotice).arg(QDir::toNativeSeparators(path)); }

void TWrittenNotice::Show(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    m_folder = info.absolutePath();
    m_bar->show();
    // No timeout is given, so the notice stays until it is cleared or replaced.
    m_bar->showMessage(Text(info.absoluteFilePath()));
    m_button->show();
}

}  // namespace kav

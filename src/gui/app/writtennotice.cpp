#include "gui/app/writtennotice.h"

#include "gui/app/prompts.h"
#include "core/text/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

namespace kav {

namespace {

// The message table has no rows for these; they follow the current language here.
QString InLanguage(const char* const (&texts)[4]) {
    const int language = CurrentLanguage();
    return QString::fromUtf8(texts[language >= 0 && language < 4 ? language : int(LangEnglish)]);
}

}  // namespace

TWrittenNotice::TWrittenNotice(QStatusBar* bar) : QObject(bar), m_bar(bar), m_button(new QToolButton(bar)) {
    static const char* const openFolder[4] = {"Ordner \u00f6ffnen", "Open folder", "Ouvrir le dossier", "Abrir carpeta"};
    m_button->setObjectName(QStringLiteral("OpenFolderButton"));
    m_button->setText(InLanguage(openFolder));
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
        if (!message.isEmpty()) return;
        m_button->hide();
        m_bar->hide();
    });
}

QString TWrittenNotice::Text(const QString& path) {
    static const char* const written[4] = {"geschrieben: %1", "written: %1", "\u00e9crit : %1", "escrito: %1"};
    return InLanguage(written).arg(QDir::toNativeSeparators(path));
}

void TWrittenNotice::Show(const QString& path) {
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    m_folder = info.absolutePath();
    m_bar->show();
    m_bar->showMessage(Text(info.absoluteFilePath()));
    m_button->show();
}

}  // namespace kav

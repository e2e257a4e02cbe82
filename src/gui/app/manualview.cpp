/*
 * Finds the manual among a few candidate paths and shows its Markdown in a single parentless
 * browser window. While that window exists, a call only brings it forward; otherwise the path is
 * looked up afresh, the file read and a new window built. When no candidate can be opened, the
 * message lists the same paths the lookup went through.
 */
#include "gui/app/manualview.h"

#include "core/text/texts.h"
#include "gui/app/prompts.h"
#include "gui/app/screenfit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

namespace kav {

QStringList ManualCandidates() {
    const QString docName = QStringLiteral("doc/kavsoft/manual.md");
    QStringList list;
    list << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + docName);
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        list << QDir::cleanPath(dir + u'/' + docName);
#ifdef KAV_SOURCE_DIR
    list << QStringLiteral(KAV_SOURCE_DIR "/docs/manual.md");
#endif
    // A program in /usr/bin yields /usr/share/doc/kavsoft/manual.md both from its own folder and
    // from the data folder /usr/share. The cleaned paths are equal as text, so the later one is
    // dropped and the search order stays.
    list.removeDuplicates();
    return list;
}

QString ManualPath() {
    for (const QString& path : ManualCandidates())
        if (QFileInfo(path).isFile()) return path;
    return {};
}

void ShowManual(QWidget* owner) {
    // Closing deletes the window (WA_DeleteOnClose), which turns this QPointer null, so the next
    // call builds a new one.
    static QPointer<QTextBrowser> window;
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    const QString path = ManualPath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        Prompts().ShowMessage(owner, Tr(TextId::ManualNotInstalled) + ManualCandidates().join(u'\n'));
        return;
    }
    auto* browser = new QTextBrowser;
    browser->setObjectName(QStringLiteral("ManualWindow"));
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowTitle(Tr(TextId::ManualWindowTitle));
    browser->setOpenExternalLinks(true);
    // Pictures of the manual are named relative to it.
    browser->setSearchPaths({QFileInfo(path).absolutePath()});
    browser->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + u'/'));
    browser->setMarkdown(QString::fromUtf8(file.readAll()));
    browser->resize(900, 1000);
    FitToScreenOnShow(browser);
    window = browser;
    browser->show();
}

}  // namespace kav

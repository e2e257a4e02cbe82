// The viewer's remembered state: the recent-files menu and the window layout of the last run.
#include "gui/viewer/qumaform.h"

#include "gui/app/prompts.h"
#include "gui/app/remembered.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>

namespace kav {

namespace {

constexpr const char* kGeometryKey = "Viewer/Geometry";
constexpr const char* kSplitterKey = "Viewer/Splitter";

QString RecentMenuCaption() { return Tr(TextId::RecentFiles); }

QString MissingFileText(const QString& name) { return Tr(TextId::RecentFileMissing).arg(QDir::toNativeSeparators(name)); }

}  // namespace

void TQUMAForm::CreateRecentMenu() {
    M_Recent = new QMenu(RecentMenuCaption(), this);
    M_Recent->setObjectName(QStringLiteral("M_Recent"));
    M_Datei->insertMenu(A_Save, M_Recent);  // below Open, as on other desktop programs
    // The launcher adds files too: the menu is brought up to date whenever it can be seen.
    connect(M_Datei, &QMenu::aboutToShow, this, &TQUMAForm::RebuildRecentMenu);
    RebuildRecentMenu();
}

void TQUMAForm::RememberRecentFile(const QString& name) {
    AddRecentFile(name);
    RebuildRecentMenu();
}

void TQUMAForm::RebuildRecentMenu() {
    M_Recent->clear();
    const QStringList entries = LoadRecentFiles().Entries();
    int number = 0;
    for (const QString& name : entries) {
        ++number;
        QString caption = QDir::toNativeSeparators(name);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (number < 10) caption = QStringLiteral("&%1 %2").arg(number).arg(caption);
        QAction* a = M_Recent->addAction(caption);
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, name] { OpenRecentFile(name); });
    }
    M_Recent->setEnabled(!entries.isEmpty());
}

void TQUMAForm::OpenRecentFile(const QString& name) {
    // Only a chosen entry is tested: files on a memory card that is not inserted stay listed.
    TRecentFiles list = LoadRecentFiles();
    if (list.DropIfMissing(name) || !QFileInfo::exists(name)) {
        SaveRecentFiles(list);
        RebuildRecentMenu();
        Prompts().ShowMessage(this, MissingFileText(name));
        return;
    }
    OpenFile(name);
}

void TQUMAForm::RestoreWindowState() {
    const QByteArray geometry = RememberedState(kGeometryKey);
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    const QByteArray splitter = RememberedState(kSplitterKey);
    if (!splitter.isEmpty()) Splitter1->restoreState(splitter);
}

void TQUMAForm::SaveWindowState() {
    RememberState(kGeometryKey, saveGeometry());
    RememberState(kSplitterKey, Splitter1->saveState());
}

}  // namespace kav

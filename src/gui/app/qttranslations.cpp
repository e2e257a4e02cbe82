/*
 * Keeps at most one Qt translation installed in the application. A function-local static owns the
 * translator, so each call to InstallQtTranslations first withdraws the previous one and only then
 * looks for the qtbase file of the new language.
 */
#include "gui/app/qttranslations.h"

#include "core/text/messages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace kav {
namespace {

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallQtTranslations(int language) {
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        // Qt holds only a raw pointer, so the translator is withdrawn before its owner deletes it.
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString code = LanguageCode(language);
    if (code.isEmpty() || code == u"en") return false;
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the widgets' texts; the package's qt_xx.qm would pull in modules we do not use.
    if (!translator->load(QStringLiteral("qtbase_") + code, QtTranslationsFolder())) return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace kav

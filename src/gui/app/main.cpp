// kavsoft: the launcher with the viewer and the settings editor.
#include "core/text/texts.h"
#include "gui/app/application.h"
#include "gui/app/launcher.h"
#include "gui/app/palettes.h"
#include "gui/app/qttranslations.h"
#include "gui/app/startoptions.h"
#include "core/base/filename.h"
#include "render/splash.h"
#include "core/text/messages.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // Answered before the windowing system starts: they must work without a display.
    switch (kav::EarlyRequestOf(argc, argv)) {
    case kav::EarlyRequest::Help: std::fputs(qPrintable(kav::StartHelpText()), stdout); return 0;
    case kav::EarlyRequest::Version: std::fputs(qPrintable(kav::StartVersionText()), stdout); return 0;
    case kav::EarlyRequest::None: break;
    }
    kav::TKAVApplication app(argc, argv);
    // Also the place of the remembered state (QSettings): ~/.config/KAVsoft/KAVsoft.conf.
    QApplication::setOrganizationName(QStringLiteral("KAVsoft"));
    QApplication::setApplicationName(QStringLiteral("KAVsoft"));
    QApplication::setApplicationVersion(QString::number(KAV_VERSION_NUMBER));
    // A dark or high-contrast scheme on request, to check the windows under other colours.
    kav::ApplyNamedPalette(qEnvironmentVariable("KAVSOFT_PALETTE"));

    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(kav::DrawAppIcon(size)));
    // The installed theme icon when there is one, so that menu entry and windows look alike.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kavsoft"), icon));
    // Ties the windows to the installed menu entry (task bars group and label them by it).
    QGuiApplication::setDesktopFileName(QStringLiteral("kavsoft"));

    // Every text a window takes from the message table is in the chosen language.
    // From the bytes: a file name that is not UTF-8 stays openable (Qt would make it U+FFFD).
    QStringList args;
    for (int i = 1; i < argc; ++i) args << kav::FileNameFromBytes(QByteArray(argv[i]));
    // Qt's own dialogs and buttons speak the same language as the message table.
    kav::InstallQtTranslations(kav::ChooseLanguage(args));
    kav::LoadPresetsAtStart();

    const kav::StartOptions options = kav::ParseStartOptions(args);
    for (const QString& o : options.unknown)
        qWarning("%s", qUtf8Printable(kav::Tr(kav::TextId::UnknownOptionIgnored).arg(o)));

    kav::TKAVsoftF launcher(options);
    launcher.show();
    if (!options.see && !options.set && !options.files.isEmpty())
        QTimer::singleShot(0, &launcher, [&launcher, files = options.files] { launcher.OpenFiles(files); });
    return app.exec();
}

// Test main for the windows: a QApplication on the offscreen platform with two screens side by
// side, the small one (800×600, the primary, where windows open unless moved) and a laptop's
// (1366×768 from x = 800), so that tests see windows at the sizes users have.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArray configFile;
    if (platform.isEmpty() || platform == "offscreen") {
        // Screens are listed by name: "a" sorts first and is the primary.
        configFile = QDir::tempPath().toLocal8Bit() + "/kavgui-tests-screens-" +
                     QByteArray::number(QCoreApplication::applicationPid()) + ".json";
        QFile f(QString::fromLocal8Bit(configFile));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(R"({"windowFrameMargins": true, "screens": [
                {"name": "a", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "b", "x": 800, "y": 0, "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + configFile);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        if (!configFile.isEmpty()) QFile::remove(QString::fromLocal8Bit(configFile));
        QLocale::setDefault(QLocale::c());
        status = RUN_ALL_TESTS();
    }
    return status;
}

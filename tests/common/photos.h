#pragma once
// Test photos: small JPEGs (or PNGs) with an EXIF capture time and orientation, made at test time
// by Debian's Python with Pillow (python3-pil). Tests skip where it is missing.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kavtest {

struct TestPhoto {
    TestPhoto(QString path, QString taken = {}, int orientation = 0, int width = 64, int height = 48)
        : Path(std::move(path)), Width(width), Height(height), Taken(std::move(taken)), Orientation(orientation) {}
    QString Path;
    int Width = 64, Height = 48;
    QString Taken;               // "YYYY:MM:DD hh:mm:ss"; none when empty
    QString SubSeconds;          // "5" is 500 ms; none when empty
    int Orientation = 0;         // EXIF 1..8; none when 0
    unsigned Colour = 0xc02020;  // the left half; the right half is white, so that a turn shows
};

inline bool HavePillow() {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) return false;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import PIL")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Writes the photos; false when Python failed (its message in *error).
inline bool MakePhotos(const std::vector<TestPhoto>& photos, QString* error = nullptr) {
    QString script = QStringLiteral(
        "from PIL import Image\n"
        "def make(path, w, h, taken, sub, orientation, colour):\n"
        "    im = Image.new('RGB', (w, h), (255, 255, 255))\n"
        "    im.paste(((colour >> 16) & 255, (colour >> 8) & 255, colour & 255), (0, 0, w // 2, h))\n"
        "    ex = Image.Exif()\n"
        "    if orientation: ex[0x0112] = orientation\n"
        "    ifd = {}\n"
        "    if taken: ifd[0x9003] = taken\n"
        "    if sub: ifd[0x9291] = sub\n"
        "    if ifd: ex[0x8769] = ifd\n"
        "    if path.lower().endswith('.png'): im.save(path)\n"
        "    else: im.save(path, exif=ex, quality=85)\n");
    const auto quoted = [](const QString& s) {
        return QStringLiteral("'") + QString(s).replace(u'\'', QStringLiteral("\\'")) + u'\'';
    };
    for (const TestPhoto& p : photos)
        script += QStringLiteral("make(%1, %2, %3, %4, %5, %6, %7)\n")
                      .arg(quoted(p.Path))
                      .arg(p.Width)
                      .arg(p.Height)
                      .arg(quoted(p.Taken), quoted(p.SubSeconds))
                      .arg(p.Orientation)
                      .arg(p.Colour);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    const bool ok = py.waitForFinished(120000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
    if (!ok && error) *error = QString::fromUtf8(py.readAllStandardError());
    return ok;
}

}  // namespace kavtest

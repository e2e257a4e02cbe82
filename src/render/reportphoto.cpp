#include "render/reportphoto.h"

#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/base/kavtypes.h"
#include "core/report/photos.h"
#include "core/text/texts.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

namespace kav {

QImage UprightImage(const QImage& image, int orientation) {
    // 2, 4, 5 and 7 are mirrored; 3 a half turn; 6 and 5 a quarter turn clockwise, 8 and 7
    // anticlockwise (on top of the mirror).
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.transformed(QTransform().rotate(180));
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

QString ReadReportPhoto(const QString& file, TReportPhoto& photo) {
    const auto refuse = [&file](const QString& why) {
        return Tr(TextId::ReportPhotoUnreadable).arg(DisplayFileName(file), why);
    };
    QByteArray bytes;
    try {
        bytes = ReadFileLimited(file, kReportPhotoMaxBytes, Tr(TextId::ReportPhotoWhat));
    } catch (const KavError& e) {
        return refuse(e.message());
    }
    const int orientation = ReadPhotoInfo(file).Orientation;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turned here by the orientation the EXIF reader found, the same for JPEG and PNG.
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "png") return refuse(Tr(TextId::ReportPhotoNotJpegOrPng));
    const QSize stored = reader.size();
    if (stored.isEmpty()) return refuse(reader.errorString());
    const bool quarter = orientation >= 5 && orientation <= 8;
    const QSize upright = quarter ? stored.transposed() : stored;
    QSize page = upright.scaled(kReportPhotoBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A small photo is not enlarged beyond its pixels.
    if (upright.width() < page.width() * kReportPhotoScale)
        page = QSize(std::max(1, upright.width() / kReportPhotoScale), std::max(1, upright.height() / kReportPhotoScale));
    const QSize pixels = (page * kReportPhotoScale).boundedTo(upright);
    // The decoder scales a JPEG while it reads it: a 24-megapixel photo never stands in memory whole.
    reader.setScaledSize(quarter ? pixels.transposed() : pixels);
    QImage image = reader.read();
    if (image.isNull()) return refuse(reader.errorString());
    image = UprightImage(image, orientation).convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image)) return refuse(writer.errorString());
    photo.Image = std::move(image);
    photo.Size = page;
    photo.Jpeg = std::move(jpeg);
    return {};
}

}  // namespace kav

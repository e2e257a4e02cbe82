#include "picturefile.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>

namespace kav {
namespace {

// The bitmaps of the clipboard copies count 96 pixels to the inch; the vector forms keep that
// measure, so that fonts given in points come out the same size relative to the picture.
constexpr int kPictureDpi = 96;

QString CannotWrite(const QString& path, const QString& reason) {
    return QStringLiteral("%1: cannot write (%2)").arg(path, reason);
}

// False when the device could not be painted on; the painter's own message goes to *message.
bool PaintOn(QPaintDevice& device, const PicturePainter& paint, QString* message) {
    QPainter p;
    if (!p.begin(&device)) return false;
    if (device.devicePixelRatio() > 1) p.setRenderHint(QPainter::SmoothPixmapTransform);
    *message = paint(p);
    return p.end();
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"png") return PictureFormat::Png;
    if (ext == u"svg") return PictureFormat::Svg;
    if (ext == u"pdf") return PictureFormat::Pdf;
    return std::nullopt;
}

QString WritePicture(const QString& path, PictureFormat format, QSize size, const PicturePainter& paint, int scale,
                     const QString& title) {
    if (size.isEmpty()) return QStringLiteral("%1: the picture is empty").arg(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return CannotWrite(path, f.errorString());
    bool painted = false;
    QString message;
    switch (format) {
    case PictureFormat::Png: {
        scale = std::clamp(scale, 1, kMaxPictureScale);
        QImage img(size * scale, QImage::Format_RGB32);
        if (img.isNull()) {
            f.cancelWriting();
            return QStringLiteral("%1: a picture of %2 x %3 pixels is too large")
                .arg(path)
                .arg(size.width() * scale)
                .arg(size.height() * scale);
        }
        img.fill(Qt::white);
        // The painter draws in the picture's own pixels, fonts measured as on the screen; each
        // of them covers scale x scale pixels of the bitmap.
        img.setDevicePixelRatio(scale);
        painted = PaintOn(img, paint, &message) && message.isEmpty();
        // The same physical size at every scale when printed.
        img.setDevicePixelRatio(1);
        img.setDotsPerMeterX(qRound(kPictureDpi * scale / 0.0254));
        img.setDotsPerMeterY(qRound(kPictureDpi * scale / 0.0254));
        painted = painted && img.save(&f, "PNG");
        break;
    }
    case PictureFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&f);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(kPictureDpi);
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("KAVsoft"));
        painted = PaintOn(svg, paint, &message);
        break;
    }
    case PictureFormat::Pdf: {
        QPdfWriter pdf(&f);
        pdf.setCreator(QStringLiteral("KAVsoft"));
        pdf.setTitle(title);
        pdf.setResolution(kPictureDpi);
        const QSizeF points = QSizeF(size) * 72.0 / kPictureDpi;
        pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        painted = PaintOn(pdf, paint, &message);
        break;
    }
    }
    if (!message.isEmpty()) {
        f.cancelWriting();
        return message;
    }
    if (!painted) {
        const QString reason = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("the picture could not be made");
        f.cancelWriting();
        return CannotWrite(path, reason);
    }
    if (!f.commit()) return CannotWrite(path, f.errorString());
    return {};
}

}  // namespace kav

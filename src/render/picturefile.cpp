#include "render/picturefile.h"

#include "core/base/atomicfile.h"
#include "core/base/outsidetext.h"
#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QBuffer>
#include <QSvgGenerator>

#include <algorithm>

namespace kav {
namespace {

// The bitmaps of the clipboard copies count 96 pixels to the inch; the vector forms keep that
// measure, so that fonts given in points come out the same size relative to the picture.
constexpr int kPictureDpi = 96;

QString CannotWrite(const QString& path, const QString& reason) { return Tr(TextId::PictureCannotWrite).arg(path, reason); }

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
    if (size.isEmpty()) return Tr(TextId::PictureEmpty).arg(path);
    // The picture is made in memory and then written atomically: a failed or interrupted write
    // leaves the previous file, and the message names the system's reason.
    QBuffer f;
    f.open(QIODevice::WriteOnly);
    bool painted = false;
    QString message;
    switch (format) {
    case PictureFormat::Png: {
        scale = std::clamp(scale, 1, kMaxPictureScale);
        QImage img(size * scale, QImage::Format_RGB32);
        if (img.isNull()) {
            return Tr(TextId::PictureTooLarge).arg(path).arg(size.width() * scale).arg(size.height() * scale);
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
    if (!message.isEmpty()) return message;
    if (!painted) return CannotWrite(path, Tr(TextId::PictureNotMade));
    f.close();
    QByteArray bytes = f.data();
    if (format == PictureFormat::Svg) {
        // Texts drawn come from logs: a control character or a non-character (U+FFFE, U+FFFF) has
        // no glyph and no place in XML. The generator's own markup never holds one, so taking
        // them out touches only those texts.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
            if (c == 0xEF && i + 2 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) == 0xBF &&
                (static_cast<unsigned char>(bytes[i + 2]) & 0xFE) == 0xBE) {
                i += 2;
                continue;
            }
            bytes[kept++] = char(c);
        }
        bytes.truncate(kept);
        if (const QString problem = XmlWellFormedProblem(bytes); !problem.isEmpty())
            return CannotWrite(path, Tr(TextId::PictureBrokenXml).arg(problem));
    }
    try {
        WriteFileAtomically(path, bytes);
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

}  // namespace kav

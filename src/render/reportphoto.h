#pragma once
// A photo of a measuring place for the report's page: read from its file, turned upright as the
// camera was held (EXIF orientation) and scaled for the page, so that a 24-megapixel photo adds a
// few hundred kilobytes to a report, not tens of megabytes.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kav {

// The largest a photo stands on the page, in page units (96 per inch): two side by side.
constexpr QSize kReportPhotoBox(330, 250);
// Pixels per page unit of a photo (192 dots per inch: print quality for a photograph).
constexpr int kReportPhotoScale = 2;
// A photo file is at most this large; cameras write 5 to 30 MB.
constexpr qint64 kReportPhotoMaxBytes = qint64(100) << 20;

struct TReportPhoto {
    QImage Image;     // upright, at most kReportPhotoScale times Size in pixels
    QSize Size;       // on the page, within kReportPhotoBox
    QByteArray Jpeg;  // Image as JPEG, for the formats that embed the photo as it is
};

// Reads file (JPEG or PNG); returns why it cannot be used ("…: the photo cannot be read (…)"),
// empty on success.
QString ReadReportPhoto(const QString& file, TReportPhoto& photo);

// The image turned as EXIF orientation 1 ... 8 asks for (1 and unknown values: as it is).
QImage UprightImage(const QImage& image, int orientation);

}  // namespace kav

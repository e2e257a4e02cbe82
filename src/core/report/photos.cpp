#include "core/report/photos.h"

#include "core/base/filename.h"
#include "core/model/datetime.h"
#include "core/text/texts.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include <sys/stat.h>
#include <time.h>

// The library's 0.27 interface hands images over in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace kav {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// "YYYY:MM:DD hh:mm:ss" as cameras write it (some write '-' in the date); empty, blank or zero
// fields mean the camera did not know.
bool ParseExifTime(const std::string& text, const std::string& subSeconds, TDateTime& out) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{4})[:-](\\d{2})[:-](\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch m = form.match(QString::fromStdString(text));
    if (!m.hasMatch()) return false;
    DateTimeParts p;
    p.year = m.captured(1).toInt();
    p.month = m.captured(2).toInt();
    p.day = m.captured(3).toInt();
    p.hour = m.captured(4).toInt();
    p.minute = m.captured(5).toInt();
    p.second = m.captured(6).toInt();
    // Sub-seconds are the leading digits of a fraction: "5" is 500 ms, "042" 42 ms.
    QString digits;
    for (char c : subSeconds) {
        if (c < '0' || c > '9') break;
        digits += QLatin1Char(c);
    }
    if (!digits.isEmpty()) p.msec = (digits + QStringLiteral("00")).left(3).toInt();
    return p.year > 1900 && TryEncodeDateTime(p, out);
}

// The modification time in local wall-clock time; 0 when the file cannot be asked.
TDateTime ModificationTime(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return 0;
    struct tm local {};
    const time_t seconds = st.st_mtim.tv_sec;
    if (!localtime_r(&seconds, &local)) return 0;
    DateTimeParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = std::min(local.tm_sec, 59);
    p.msec = int(st.st_mtim.tv_nsec / 1000000);
    TDateTime t = 0;
    return TryEncodeDateTime(p, t) ? t : 0;
}

std::string ExifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

}  // namespace

TPhotoInfo ReadPhotoInfo(const QString& file) {
    TPhotoInfo info;
    info.File = file;
    const QByteArray path = FileNameBytes(file);
    if (!IsRegularFileName(file)) return info;
    info.CaptureTime = ModificationTime(path);
    static const bool muted = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);  // a camera's odd tags are no concern of the user
        return true;
    }();
    (void)muted;
    try {
        // A file of our own: never a URL the library would fetch.
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path.toStdString()));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
        if (!image.get()) return info;  // no image the library knows
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty()) return info;
        TDateTime taken = 0;
        if (ParseExifTime(ExifText(exif, "Exif.Photo.DateTimeOriginal"), ExifText(exif, "Exif.Photo.SubSecTimeOriginal"),
                          taken)) {
            info.CaptureTime = taken;
            info.FromExif = true;
        }
        const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (orientation != exif.end() && orientation->count() > 0) {
            const long o = orientation->toLong();
            if (o >= 1 && o <= 8) info.Orientation = int(o);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Damaged metadata: the photo keeps its file's time and is shown as stored.
    }
    return info;
}

bool IsPhotoFileName(const QString& file) {
    const QString name = file.section(u'/', -1).toLower();
    return name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")) ||
           name.endsWith(QLatin1String(".png"));
}

QStringList PhotosInFolder(const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        throw KavError(Tr(TextId::PhotoFolderUnreadable).arg(DisplayFileName(folder)));
    QStringList photos;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        if (IsPhotoFileName(name)) photos << dir.filePath(name);
    return photos;
}

int SpanOfPhoto(const std::vector<TPlaceSpan>& spans, const TPhotoInfo& photo, double shiftSeconds) {
    if (photo.CaptureTime == 0) return -1;
    const TDateTime t = photo.CaptureTime + shiftSeconds / kSecondsPerDay;
    // Half a millisecond either way: the times are compared as written, to the millisecond.
    constexpr double kSlack = 0.0005 / kSecondsPerDay;
    int best = -1;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const TPlaceSpan& s = spans[i];
        if (t < s.From - kSlack || t > s.To + kSlack) continue;
        if (best < 0 || s.From >= spans[std::size_t(best)].From) best = int(i);
    }
    return best;
}

}  // namespace kav

#pragma GCC diagnostic pop

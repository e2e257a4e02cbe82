/*
 * Picks a picture format from the output path's extension and writes the painted picture, throwing
 * for a wrong extension but printing a failed write.
 */
#include "cli/picturecli.h"

#include "cli/recordingcli.h"
#include "core/text/texts.h"

#include <QFileInfo>

namespace kav::cli {

PictureFormat PictureOutputFormat(const QString& path) {
    const std::optional<PictureFormat> f = PictureFormatOf(path);
    if (!f) throw UsageError{Tr(TextId::CliPictureExtension).arg(path)};
    return *f;
}

bool WritePictureFile(const QString& path, QSize size, const PicturePainter& paint, Io& io) {
    // completeBaseName drops only the last extension: "a.b.png" passes "a.b".
    const QString error = WritePicture(path, PictureOutputFormat(path), size, paint, 1, QFileInfo(path).completeBaseName());
    if (error.isEmpty()) return true;
    PrintError(io, error);
    return false;
}

}  // namespace kav::cli

#pragma once
// "Export ..." of a picture: the file dialog (PNG, SVG, PDF), for PNG the resolution, then the
// picture written atomically; failures shown as a message.

#include "render/picturefile.h"

#include <QSize>
#include <QString>

class QWidget;

namespace kav {

// The save dialog's filters, PNG first.
QStringList PictureFileFilters();

// Asks for the file and writes the picture of `size`. False when the user cancelled or the
// writing failed (its message was shown); otherwise the file's name goes to `written`.
bool ExportPicture(QWidget* owner, QSize size, const PicturePainter& paint, QString* written = nullptr);

}  // namespace kav

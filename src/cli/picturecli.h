#pragma once
// The picture commands' output: PNG, SVG or PDF by the extension of OUT.

#include "cli/cli.h"
#include "render/picturefile.h"

namespace kav::cli {

// The format OUT's extension names; throws UsageError for another extension.
PictureFormat PictureOutputFormat(const QString& path);

// Writes the picture of `size` to path in its format (checked by PictureOutputFormat before);
// prints the message and returns false on failure.
bool WritePictureFile(const QString& path, QSize size, const PicturePainter& paint, Io& io);

}  // namespace kav::cli

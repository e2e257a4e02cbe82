#pragma once
// Pictures saved as files: a bitmap (PNG) at a chosen multiple of the picture's size, or the same
// painting as vectors (SVG, PDF) where curves stay paths and texts stay texts.

#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace kav {

enum class PictureFormat { Png, Svg, Pdf };

// Four times 1500 x 1000 pixels print at some 400 dots per inch; more only costs memory.
constexpr int kMaxPictureScale = 4;

// The format named by the file's extension (.png, .svg, .pdf in any case); none for another.
std::optional<PictureFormat> PictureFormatOf(const QString& path);

// Paints the picture into (0, 0, size) of the painter; returns the message of a failure (the
// file is then not written), empty when none.
using PicturePainter = std::function<QString(QPainter&)>;

// Writes the picture of `size` pixels to path atomically (nothing is left behind on failure, an
// existing file is replaced only on success): PNG as a bitmap `scale` (1..kMaxPictureScale) times
// as large in each direction, SVG with that size as its view box, PDF as one page of the
// picture's size at 96 pixels per inch. Returns the painter's message or the reason of a
// failure, empty on success.
QString WritePicture(const QString& path, PictureFormat format, QSize size, const PicturePainter& paint, int scale = 1,
                     const QString& title = {});

}  // namespace kav

#pragma once
// The report's document as OpenDocument text that a consultant edits in a word processor: named
// paragraph styles (Heading 1 to 3 with their outline levels, Text body, Table Contents, Table
// Heading), one sans font throughout, A4 pages with the header and the page numbers in the
// footer, the title, subject, author and date in the metadata, and every drawing as SVG with a
// PNG beside it for readers without SVG.

#include "render/reportdoc.h"

#include <QByteArray>

namespace kav {

// The whole package (a zip, "mimetype" first and stored).
QByteArray WriteOdtPackage(const TReportDocument& doc);

// The picture as SVG of its size (96 per inch) and as PNG at `scale` times its size on white.
QByteArray PictureSvg(const TDocImage& image);
QByteArray PicturePng(const TDocImage& image, int scale);

// Text as XML character data: markup characters escaped, and what XML 1.0 cannot hold (control
// characters, unpaired surrogates, U+FFFE, U+FFFF) replaced by U+FFFD.
QString XmlText(const QString& text);

}  // namespace kav

#pragma once
// Qt's OpenDocument writer leaves out what a word processor needs to treat the report as
// structured text: headings come out as plain paragraphs, table cells lose their fill, relative
// widths come out as lengths no reader accepts ("25%", "100pt") and there is no page style. This
// rewrites such a file: headings are headings (text:h with their outline level), cells keep their
// background colours, tables span the page with their columns in proportion, and A4 pages carry
// the header and footer given.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>

class QTextDocument;

namespace kav {

struct TOdtFixes {
    QHash<QString, int> HeadingStyles;       // paragraph style name -> outline level
    QHash<QString, QColor> CellBackgrounds;  // cell format index (as text) -> fill
    QString Header;                          // every page's header; none when empty
    QString Footer;                          // left of "Page n of N" in every page's footer
};

// The heading styles and cell fills of a document as the writer names them.
TOdtFixes OdtFixesOf(const QTextDocument& doc);

// The ODT package with its content.xml rewritten; an empty array when the package cannot be
// read (then *error says why).
QByteArray PatchOdt(const QByteArray& package, const TOdtFixes& fixes, QString* error);

}  // namespace kav

#pragma once
// Qt's OpenDocument writer leaves out what a word processor needs to treat the report as
// structured text: headings come out as plain paragraphs and table cells lose their fill. This
// rewrites the content of such a file so that headings are headings (text:h with their outline
// level) and the cells keep their background colours.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>

class QTextDocument;

namespace kav {

struct TOdtFixes {
    QHash<QString, int> HeadingStyles;     // paragraph style name -> outline level
    QHash<QString, QColor> CellBackgrounds;  // cell format index (as text) -> fill
};

// The heading styles and cell fills of a document as the writer names them.
TOdtFixes OdtFixesOf(const QTextDocument& doc);

// The ODT package with its content.xml rewritten; an empty array when the package cannot be
// read (then *error says why).
QByteArray PatchOdt(const QByteArray& package, const TOdtFixes& fixes, QString* error);

}  // namespace kav

#pragma once
// The survey report as a document of headings, paragraphs, tables and pictures, in units of 96
// per inch: laid out once from the report's content, then written as PDF or HTML (through
// QTextDocument) or as OpenDocument text (odtwriter), so that every format says the same.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QPicture>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

namespace kav {

// A drawing recorded once and replayed: as vectors onto the PDF's pages and into SVG, as a bitmap
// where a reader needs one.
using TDocPicture = std::shared_ptr<QPicture>;

struct TDocImage {
    TDocPicture Picture;
    QSize Size;          // on the page
    bool Bitmap = false;  // a photograph or logo: no vector form to offer
    QByteArray Jpeg = {};  // a photograph's own JPEG, embedded as it is where the format allows
};

enum class TDocStyle {
    Body,     // running text
    Note,     // an explanation under a heading: smaller, grey, italic
    Warning,  // something the reader must not miss: dark red
};

struct TDocCell {
    QString Text;
    bool Bold = false;
    QColor Fill;  // none when invalid
    Qt::Alignment Align = Qt::AlignLeft;
    QColor Mark;  // a square in this colour before the text (a channel's colour); none when invalid
    std::shared_ptr<TDocImage> Image;  // below the text
};

struct TDocTable {
    std::vector<double> Widths;  // per column, in percent of the text's width
    int HeaderRows = 1;          // repeated on every page; bold
    bool Borders = true;
    std::vector<std::vector<TDocCell>> Rows;
};

struct TDocBlock {
    enum class Kind { Heading, Paragraph, Table, Image };
    Kind Type = Kind::Paragraph;
    int Level = 0;         // of a heading: 1 the report's title, 2 a part, 3 a part's piece
    bool NewPage = false;  // the block starts a page
    QString Text;
    TDocStyle Style = TDocStyle::Body;
    TDocTable Table;
    TDocImage Image;
    Qt::Alignment Align = Qt::AlignLeft;
};

struct TReportDocument {
    // Metadata: the report's title, what it is about, who made it, its language ("de-DE"), when.
    QString Title, Subject, Author, Language;
    QDateTime Created;
    QString Header;  // every page's header
    QString Footer;  // left in every page's footer
    QString PageOf;  // "Page %1 of %2" in the report's language, right in the footer
    std::vector<TDocBlock> Blocks;
};

}  // namespace kav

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

#include <algorithm>
#include <memory>
#include <vector>

namespace kav {

// A drawing recorded once and replayed: as vectors onto the PDF's pages and into SVG, as a bitmap
// where a reader needs one.
using TDocPicture = std::shared_ptr<QPicture>;

struct TDocImage {
    TDocPicture Picture;
    QSize Size;            // on the page
    bool Bitmap = false;   // a photograph or logo: no vector form to offer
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
    QColor Mark;                       // a square in this colour before the text (a channel's colour); none when invalid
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

// Appends blocks to the report's document.
class TDocBuilder {
public:
    explicit TDocBuilder(TReportDocument& doc) : m_doc(doc) {}

    void Heading(const QString& text, int level, bool newPage = false) {
        TDocBlock b;
        b.Type = TDocBlock::Kind::Heading;
        b.Text = text;
        b.Level = level;
        b.NewPage = newPage;
        m_doc.Blocks.push_back(std::move(b));
    }
    void Paragraph(const QString& text, TDocStyle style = TDocStyle::Body) {
        TDocBlock b;
        b.Text = text;
        b.Style = style;
        m_doc.Blocks.push_back(std::move(b));
    }
    void Note(const QString& text) { Paragraph(text, TDocStyle::Note); }
    // A table of rows x widths.size() empty cells, filled through Cell().
    TDocTable& Table(int rows, const std::vector<double>& widths, int headerRows = 1, bool borders = true) {
        TDocBlock b;
        b.Type = TDocBlock::Kind::Table;
        b.Table.Widths = widths;
        b.Table.HeaderRows = headerRows;
        b.Table.Borders = borders;
        b.Table.Rows.assign(std::size_t(std::max(0, rows)), std::vector<TDocCell>(widths.size()));
        m_doc.Blocks.push_back(std::move(b));
        return m_doc.Blocks.back().Table;
    }
    void Picture(const TDocPicture& picture, int w, int h, Qt::Alignment align = Qt::AlignLeft, bool bitmap = false) {
        TDocBlock b;
        b.Type = TDocBlock::Kind::Image;
        b.Image = {picture, QSize(w, h), bitmap};
        b.Align = align;
        m_doc.Blocks.push_back(std::move(b));
    }

private:
    TReportDocument& m_doc;
};

// Sets a cell of a table the builder made; returns it for the rest of its settings.
inline TDocCell& Cell(TDocTable& t, int row, int column, const QString& text, const QColor& fill = QColor(),
                      Qt::Alignment align = Qt::AlignLeft) {
    TDocCell& c = t.Rows[std::size_t(row)][std::size_t(column)];
    c.Text = text;
    c.Fill = fill;
    c.Align = align;
    return c;
}

}  // namespace kav

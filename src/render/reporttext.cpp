#include "render/reporttext.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kav {
namespace {

constexpr int kPictureObject = QTextFormat::UserObject + 1;
constexpr int kPictureIndex = QTextFormat::UserProperty + 1;
constexpr int kPictureSize = QTextFormat::UserProperty + 2;

const QColor kNoteColour(70, 70, 70);
const QColor kWarningColour(160, 0, 0);

}  // namespace

// Draws the recorded pictures where the document holds their objects: vectors in the PDF.
class TReportPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    std::vector<TDocPicture> pictures;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& f) override { return f.property(kPictureSize).toSizeF(); }
    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat& f) override {
        const int i = f.intProperty(kPictureIndex);
        if (i < 0 || i >= int(pictures.size())) return;
        p->save();
        p->translate(rect.topLeft());
        p->setClipRect(QRectF(QPointF(0, 0), rect.size()), Qt::IntersectClip);
        p->drawPicture(0, 0, *pictures[std::size_t(i)]);
        p->restore();
    }
};

namespace {

// Appends the blocks at the end of a document.
class TTextWriter {
public:
    TTextWriter(QTextDocument& doc, TReportPictures* vectors) : m_cursor(&doc), m_vectors(vectors) {
        QFont f(QString::fromLatin1(kReportFontFamily));
        f.setPointSizeF(9.5);
        doc.setDefaultFont(f);
    }

    void Add(const TDocBlock& b) {
        switch (b.Type) {
        case TDocBlock::Kind::Heading: Heading(b); break;
        case TDocBlock::Kind::Paragraph: Paragraph(b); break;
        case TDocBlock::Kind::Table: Table(b); break;
        case TDocBlock::Kind::Image: {
            QTextBlockFormat block;
            block.setAlignment(b.Align);
            block.setBottomMargin(b.Align == Qt::AlignLeft ? 6 : 12);
            if (b.NewPage) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            NewBlock(block, QTextCharFormat());
            Picture(b.Image, m_cursor);
            break;
        }
        }
    }

private:
    void Heading(const TDocBlock& b) {
        QTextBlockFormat block;
        block.setHeadingLevel(b.Level);
        block.setTopMargin(b.Level == 1 ? 0 : 12);
        block.setBottomMargin(6);
        if (b.NewPage) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat chars;
        chars.setFontWeight(QFont::Bold);
        chars.setFontPointSize(b.Level == 1 ? 17 : b.Level == 2 ? 13.5 : 11);
        NewBlock(block, chars);
        m_cursor.insertText(b.Text, chars);
    }

    void Paragraph(const TDocBlock& b) {
        QTextBlockFormat block;
        block.setBottomMargin(4);
        if (b.NewPage) block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat chars;
        if (b.Style == TDocStyle::Note) {
            chars.setForeground(kNoteColour);
            chars.setFontItalic(true);
        } else if (b.Style == TDocStyle::Warning) {
            chars.setForeground(kWarningColour);
            chars.setFontWeight(QFont::Bold);
        }
        NewBlock(block, chars);
        m_cursor.insertText(b.Text, chars);
    }

    void Table(const TDocBlock& b) {
        const TDocTable& t = b.Table;
        if (t.Rows.empty() || t.Widths.empty()) return;
        QTextTableFormat f;
        QList<QTextLength> lengths;
        for (double w : t.Widths) lengths << QTextLength(QTextLength::PercentageLength, w);
        f.setColumnWidthConstraints(lengths);
        f.setBorderStyle(t.Borders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        f.setBorder(t.Borders ? 0.5 : 0);
        f.setBorderBrush(QColor(140, 140, 140));
        f.setCellSpacing(0);
        f.setCellPadding(3);
        f.setHeaderRowCount(t.HeaderRows);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        f.setBottomMargin(8);
        if (b.NewPage) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        if (!m_first) m_cursor.movePosition(QTextCursor::End);
        QTextTable* table = m_cursor.insertTable(int(t.Rows.size()), int(t.Widths.size()), f);
        m_first = false;
        for (int r = 0; r < int(t.Rows.size()); ++r)
            for (int c = 0; c < int(t.Rows[std::size_t(r)].size()) && c < table->columns(); ++c)
                Cell(table->cellAt(r, c), t.Rows[std::size_t(r)][std::size_t(c)], r < t.HeaderRows);
    }

    void Cell(QTextTableCell cell, const TDocCell& d, bool header) {
        if (d.Fill.isValid()) {
            QTextTableCellFormat f = cell.format().toTableCellFormat();
            f.setBackground(d.Fill);
            cell.setFormat(f);
        }
        QTextCursor c = cell.firstCursorPosition();
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(d.Align);
        c.setBlockFormat(block);
        QTextCharFormat chars;
        if (d.Bold || header) chars.setFontWeight(QFont::Bold);
        if (d.Mark.isValid()) {
            QTextCharFormat mark = chars;
            mark.setForeground(d.Mark);
            c.insertText(QStringLiteral("\u25a0 "), mark);
        }
        c.insertText(d.Text, chars);
        if (d.Image) {
            // One paragraph per cell keeps the picture with its caption when the cell is copied.
            if (!d.Text.isEmpty()) c.insertText(QString(QChar::LineSeparator), chars);
            Picture(*d.Image, c);
        }
    }

    void Picture(const TDocImage& image, QTextCursor& cursor) {
        if (m_vectors) {
            QTextCharFormat f;
            f.setObjectType(kPictureObject);
            f.setProperty(kPictureIndex, int(m_vectors->pictures.size()));
            f.setProperty(kPictureSize, QSizeF(image.Size));
            m_vectors->pictures.push_back(image.Picture);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
            return;
        }
        QTextImageFormat f;
        f.setName(QStringLiteral("report-picture-%1").arg(++m_pictures));
        f.setWidth(image.Size.width());
        f.setHeight(image.Size.height());
        cursor.insertImage(f);
    }

    void NewBlock(const QTextBlockFormat& block, const QTextCharFormat& chars) {
        m_cursor.movePosition(QTextCursor::End);
        if (m_first) {
            m_cursor.setBlockFormat(block);
            m_cursor.setCharFormat(chars);
            m_first = false;
        } else {
            m_cursor.insertBlock(block, chars);
        }
    }

    QTextCursor m_cursor;
    TReportPictures* m_vectors = nullptr;
    bool m_first = true;
    int m_pictures = 0;
};

}  // namespace

std::unique_ptr<QTextDocument> ToTextDocument(const TReportDocument& doc, TTextPictures pictures) {
    auto text = std::make_unique<QTextDocument>();
    text->setDocumentMargin(0);
    text->setMetaInformation(QTextDocument::DocumentTitle, doc.Title);
    // The layout comes into being only once the text is complete: while it exists, every cell
    // written into a table lays out the whole table again (a summary of a hundred comments
    // would take half a minute).
    TReportPictures* vectors = pictures == TTextPictures::Vectors ? new TReportPictures(text.get()) : nullptr;
    TTextWriter writer(*text, vectors);
    for (const TDocBlock& b : doc.Blocks) writer.Add(b);
    if (vectors) text->documentLayout()->registerHandler(kPictureObject, vectors);
    return text;
}

std::vector<const TDocImage*> DocumentImages(const TReportDocument& doc) {
    std::vector<const TDocImage*> images;
    for (const TDocBlock& b : doc.Blocks) {
        if (b.Type == TDocBlock::Kind::Image) images.push_back(&b.Image);
        if (b.Type != TDocBlock::Kind::Table || b.Table.Widths.empty()) continue;
        const std::size_t columns = b.Table.Widths.size();
        for (const auto& row : b.Table.Rows)
            for (std::size_t c = 0; c < row.size() && c < columns; ++c)
                if (row[c].Image) images.push_back(row[c].Image.get());
    }
    return images;
}

namespace {

// The page of a position in the document.
int PageOf(double y, double page) { return int(std::floor(y / page)); }

// The layout repeats a table's header rows on every page its frame touches. A table whose last
// row ends at a page's foot can reach onto the next page with its bottom margin and borders alone,
// and its header is then drawn over whatever starts that page. Such a table loses its margin
// (the page ends there anyway); if its borders still reach over, a table on one page has no
// header to repeat, and the last row of a longer one goes to the next page, below its header.
struct TableFix {
    QTextTable* Table;
    bool NoHeader = false;
    double LastRowPadding = 0;  // the last row's bottom padding, when more than 0
};

std::optional<TableFix> FirstTableOnAPageWithoutRows(QTextFrame* root, QAbstractTextDocumentLayout* layout, double page) {
    for (QTextFrame* child : root->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(child);
        if (!table || table->rows() == 0 || table->format().headerRowCount() <= 0) continue;
        const QRectF r = layout->frameBoundingRect(table);
        const int last = table->rows() - 1;
        double lastBottom = 0;
        for (int c = 0; c < table->columns(); ++c)
            lastBottom = std::max(lastBottom,
                                  layout->blockBoundingRect(table->cellAt(last, c).lastCursorPosition().block()).bottom());
        const int lastPage = PageOf(lastBottom, page);
        if (PageOf(r.bottom(), page) <= lastPage) continue;
        TableFix fix{table};
        if (PageOf(r.bottom() - table->format().bottomMargin(), page) > lastPage) {
            if (PageOf(r.top(), page) == lastPage) fix.NoHeader = true;
            else  // more room below the text than the page has left: the row cannot stay
                fix.LastRowPadding = (lastPage + 1) * page - lastBottom + 1;
        }
        return fix;
    }
    return std::nullopt;
}

void Apply(const TableFix& fix) {
    QTextTableFormat f = fix.Table->format();
    f.setBottomMargin(0);
    if (fix.NoHeader) f.setHeaderRowCount(0);
    fix.Table->setFormat(f);
    for (int c = 0; fix.LastRowPadding > 0 && c < fix.Table->columns(); ++c) {
        QTextTableCell cell = fix.Table->cellAt(fix.Table->rows() - 1, c);
        QTextTableCellFormat cf = cell.format().toTableCellFormat();
        cf.setBottomPadding(std::max(fix.LastRowPadding, cf.bottomPadding()));
        cell.setFormat(cf);
    }
}

}  // namespace

void PaginateReport(QTextDocument& document, const QSizeF& size, double keep) {
    document.setPageSize(size);
    const double page = size.height();
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // The headings to move are found on a whole layout and moved together, then the document is
    // laid out whole again: a format changed in the middle of a layout left the blocks after a
    // page-spanning table unlaid, and they were missing from the pages. Moving a heading can
    // push another one down to a page's foot, so a few rounds. Tables are mended once the
    // headings stand, one a round: each change moves what follows it.
    for (int round = 0; round < 16; ++round) {
        std::vector<QTextBlock> move;
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (f.headingLevel() == 0 || f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
            const QRectF r = layout->blockBoundingRect(b);
            const double pageTop = std::floor(r.top() / page) * page;
            // A heading at a page's top stays; one with too little room below it goes over.
            if (r.top() <= pageTop + 1 || r.bottom() + keep <= pageTop + page) continue;
            move.push_back(b);
        }
        std::optional<TableFix> table;
        if (move.empty()) table = FirstTableOnAPageWithoutRows(document.rootFrame(), layout, page);
        for (const QTextBlock& b : move) {
            QTextBlockFormat f = b.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(b).setBlockFormat(f);
        }
        if (table) Apply(*table);
        document.markContentsDirty(0, document.characterCount());
        layout->documentSize();
        if (move.empty() && !table) break;
    }
}

}  // namespace kav

#include "reporttext.moc"

/*
 * Turns a report into an OpenDocument text package, held in memory as one byte array.
 * WriteOdtPackage feeds the blocks one at a time to a content writer, which grows the body text,
 * collects the automatic styles it needs and appends picture entries to a list shared with the
 * package. The content can be taken only after the last block, and the manifest comes last because
 * it is built from the entries gathered before it. The body refers to named styles by fixed
 * strings, so the names in StylesXml and in the content writer have to stay the same. Report text
 * reaches the XML through XmlText, and a small zip writer joins the parts.
 */
#include "render/odtwriter.h"

#include "render/reporttext.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <zlib.h>

#include <cmath>
#include <map>

namespace kav {
namespace {

// A4 less margins of 1.5 cm: the text is 18 cm wide, as the PDF's 682 units.
constexpr double kTextWidthCm = 18;
// 682 layout units span the 18 cm of text, so one unit is about 0.0264 cm; a picture 341 units
// wide comes out as "9.000cm".
constexpr double kCmPerUnit = kTextWidthCm / 682.0;

QString Cm(double units) { return QString::number(units * kCmPerUnit, 'f', 3) + QStringLiteral("cm"); }

// ---- the zip container ----

void Put32(QByteArray& b, quint32 v) {
    // Zip numbers are little-endian whatever the machine, so the bytes are split off by shifts:
    // 0x04034b50 is written as 50 4b 03 04, the "PK" mark that starts a package.
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    b.append(bytes, 4);
}
void Put16(QByteArray& b, quint16 v) {
    const char bytes[2] = {char(v), char(v >> 8)};
    b.append(bytes, 2);
}

// One file of the package. For method 0 data holds the plain bytes, and for method 8 a raw deflate
// stream, while crc and size describe the plain bytes in both cases. An entry with an empty name
// is a placeholder made by Frame; WriteOdtPackage leaves it out.
struct Entry {
    QByteArray name;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint32 crc = 0;
    QByteArray data;   // as stored in the package
    quint32 size = 0;  // uncompressed
};

// Zip wants the checksum of the uncompressed bytes, so this is called on the input and not on the
// deflated output.
quint32 Crc(const QByteArray& data) {
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
}

Entry Stored(const QByteArray& name, const QByteArray& data) {
    return Entry{name, 0, Crc(data), data, quint32(data.size())};
}

// Text compresses well; pictures that are compressed already are stored.
Entry Deflated(const QByteArray& name, const QByteArray& data) {
    // The buffer is sized for the worst case, because deflate is called just once with Z_FINISH
    // and has to find room for the whole stream. Input that does not shrink still fits.
    QByteArray out;
    out.resize(qsizetype(compressBound(uLong(data.size()))) + 16);
    z_stream z{};
    // Negative window bits give a raw deflate stream without the zlib header and trailer, which is
    // the form a zip entry must have. If zlib cannot start or does not reach the end of the
    // stream, the data goes in stored, so the entry stays valid and is merely larger.
    if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return Stored(name, data);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const uLong written = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return Stored(name, data);
    out.resize(qsizetype(written));
    return Entry{name, 8, Crc(data), out, quint32(data.size())};
}

// Each entry is written twice: a local header with name and data into the package, and a matching
// record into the directory, which is appended after the last entry. The two must agree in method,
// checksum, sizes and name. Sizes and offsets have 32 bits and the entry count 16, so the package
// has to stay below 4 GiB and 65536 entries.
QByteArray WriteZip(const std::vector<Entry>& entries) {
    QByteArray zip, directory;
    for (const Entry& e : entries) {
        // Taken before the local header is written, since the directory record must point at the
        // first byte of that header. The first entry has offset 0.
        const quint32 offset = quint32(zip.size());
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0);  // flags
        Put16(zip, e.method);
        Put16(zip, 0);
        // The fixed date makes equal entries give equal bytes, whenever the report is written.
        Put16(zip, 0x21);  // 1980-01-01
        Put32(zip, e.crc);
        Put32(zip, quint32(e.data.size()));
        Put32(zip, e.size);
        Put16(zip, quint16(e.name.size()));
        Put16(zip, 0);
        zip += e.name;
        zip += e.data;

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, e.method);
        Put16(directory, 0);
        Put16(directory, 0x21);
        Put32(directory, e.crc);
        Put32(directory, quint32(e.data.size()));
        Put32(directory, e.size);
        Put16(directory, quint16(e.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += e.name;
    }
    // The directory starts where the last entry's data ends. The closing record gives its size and
    // this offset, and a reader begins from that record at the end of the package.
    const quint32 start = quint32(zip.size());
    zip += directory;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, quint16(entries.size()));
    Put16(zip, quint16(entries.size()));
    Put32(zip, quint32(directory.size()));
    Put32(zip, start);
    Put16(zip, 0);
    return zip;
}

// ---- styles ----

const char* const kNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
    " office:version=\"1.3\"";

// Both styles.xml and content.xml carry this declaration. The name attribute is what
// style:font-name in the default style refers to, so the two have to use the same family constant.
QString FontFaces() {
    return QStringLiteral(
               "<office:font-face-decls><style:font-face style:name=\"%1\" svg:font-family=\"'%1'\""
               " style:font-family-generic=\"swiss\" style:font-pitch=\"variable\"/></office:font-face-decls>")
        .arg(QLatin1String(kReportFontFamily));
}

// "de-DE" as the language and country of the text properties.
QString LanguageAttributes(const QString& language) {
    // Exactly two parts are accepted: "de-DE" gives de and DE, while "de" or a tag with three
    // parts gives no attributes at all. The result starts with a blank because it is joined
    // directly to the attribute before it.
    const QStringList parts = language.split(u'-');
    if (parts.size() != 2) return {};
    return QStringLiteral(" fo:language=\"%1\" fo:country=\"%2\"").arg(parts[0], parts[1]);
}

// Builds one named paragraph style. The paragraph and text arguments are attribute lists without a
// leading blank, and an empty one leaves its properties element out. The extra argument goes
// inside the opening tag and must bring its own leading blank. A null parent makes a root style.
QString ParagraphStyle(const char* name, const char* display, const char* parent, const QString& paragraph,
                       const QString& text, const QString& extra = QString()) {
    QString s = QStringLiteral("<style:style style:name=\"%1\" style:display-name=\"%2\" style:family=\"paragraph\"")
                    .arg(QLatin1String(name), QLatin1String(display));
    if (parent) s += QStringLiteral(" style:parent-style-name=\"%1\"").arg(QLatin1String(parent));
    s += extra + u'>';
    if (!paragraph.isEmpty()) s += QStringLiteral("<style:paragraph-properties %1/>").arg(paragraph);
    if (!text.isEmpty()) s += QStringLiteral("<style:text-properties %1/>").arg(text);
    return s + QStringLiteral("</style:style>");
}

// Writes styles.xml: defaults, named styles, outline, page layout and master page. In the style
// names "_20_" stands for a blank, as OpenDocument encodes it, and the display name shows the
// readable form. Renaming a style here means renaming it in TContentWriter too, or its paragraphs
// lose their formatting.
QByteArray StylesXml(const TReportDocument& doc) {
    const QString font = QStringLiteral("style:font-name=\"%1\"").arg(QLatin1String(kReportFontFamily));
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles") +
                QLatin1String(kNamespaces) + u'>' + FontFaces() + QStringLiteral("<office:styles>");
    // Every style inherits the one font and the report's language from the defaults.
    s += QStringLiteral(
             "<style:default-style style:family=\"paragraph\"><style:paragraph-properties fo:orphans=\"2\" fo:widows=\"2\"/>"
             "<style:text-properties %1 fo:font-size=\"9.5pt\"%2/></style:default-style>")
             .arg(font, LanguageAttributes(doc.Language));
    s += QStringLiteral(
        "<style:default-style style:family=\"table-cell\"><style:table-cell-properties "
        "fo:padding=\"0.08cm\"/></style:default-style>");
    // The root of the named paragraph styles, which take its font unless they set their own. It
    // has no parent, so what it leaves open comes from the default style above.
    s += ParagraphStyle("Standard", "Default Paragraph Style", nullptr, {}, font, QStringLiteral(" style:class=\"text\""));
    s += ParagraphStyle("Text_20_body", "Text body", "Standard",
                        QStringLiteral("fo:margin-top=\"0cm\" fo:margin-bottom=\"0.1cm\""), {},
                        QStringLiteral(" style:class=\"text\""));
    s += ParagraphStyle("Heading", "Heading", "Standard",
                        QStringLiteral("fo:margin-top=\"0.32cm\" fo:margin-bottom=\"0.16cm\" fo:keep-with-next=\"always\""),
                        QStringLiteral("fo:font-weight=\"bold\""),
                        QStringLiteral(" style:next-style-name=\"Text_20_body\" style:class=\"text\""));
    const char* const headings[][3] = {{"Heading_20_1", "Heading 1", "17pt"},
                                       {"Heading_20_2", "Heading 2", "13.5pt"},
                                       {"Heading_20_3", "Heading 3", "11pt"}};
    // Font size and top margin are all that the levels change; bold type, spacing and
    // keep-with-next come from "Heading". Level 1 drops the space above it. Three levels exist,
    // and TContentWriter::Add clamps to the same range.
    for (int level = 1; level <= 3; ++level) {
        const auto& h = headings[level - 1];
        s += ParagraphStyle(
            h[0], h[1], "Heading", level == 1 ? QStringLiteral("fo:margin-top=\"0cm\"") : QString(),
            QStringLiteral("fo:font-size=\"%1\"").arg(QLatin1String(h[2])),
            QStringLiteral(" style:next-style-name=\"Text_20_body\" style:default-outline-level=\"%1\" style:class=\"text\"")
                .arg(level));
    }
    s += ParagraphStyle("Report_20_Note", "Report Note", "Text_20_body", {},
                        QStringLiteral("fo:font-style=\"italic\" fo:color=\"#464646\""));
    s += ParagraphStyle("Report_20_Warning", "Report Warning", "Text_20_body", {},
                        QStringLiteral("fo:font-weight=\"bold\" fo:color=\"#a00000\""));
    s += ParagraphStyle("Table_20_Contents", "Table Contents", "Standard",
                        QStringLiteral("fo:margin-top=\"0cm\" fo:margin-bottom=\"0cm\""), {},
                        QStringLiteral(" style:class=\"extra\""));
    s += ParagraphStyle("Table_20_Heading", "Table Heading", "Table_20_Contents", {},
                        QStringLiteral("fo:font-weight=\"bold\""), QStringLiteral(" style:class=\"extra\""));
    s += ParagraphStyle("Header", "Header", "Standard", {}, QStringLiteral("fo:font-size=\"7.5pt\" fo:color=\"#404040\""),
                        QStringLiteral(" style:class=\"extra\""));
    // Written out by hand because ParagraphStyle makes an empty properties element and cannot hold
    // tab stops. The right tab stop lies at the full text width, so the page count after the tab
    // ends at the right margin.
    s += QStringLiteral(
             "<style:style style:name=\"Footer\" style:display-name=\"Footer\" style:family=\"paragraph\""
             " style:parent-style-name=\"Standard\" style:class=\"extra\"><style:paragraph-properties><style:tab-stops>"
             "<style:tab-stop style:position=\"%1cm\" style:type=\"right\"/></style:tab-stops></style:paragraph-properties>"
             "<style:text-properties fo:font-size=\"7.5pt\" fo:color=\"#404040\"/></style:style>")
             .arg(kTextWidthCm);
    s += QStringLiteral(
        "<style:style style:name=\"Strong_20_Emphasis\" style:display-name=\"Strong Emphasis\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>");
    s += QStringLiteral(
        "<style:style style:name=\"Graphics\" style:family=\"graphic\"><style:graphic-properties "
        "text:anchor-type=\"as-char\""
        " style:vertical-pos=\"top\" style:vertical-rel=\"baseline\" fo:border=\"none\" "
        "style:wrap=\"none\"/></style:style>");
    // Headings are not numbered; the outline only gives their levels to the navigator and the
    // table of contents.
    s += QStringLiteral("<text:outline-style style:name=\"Outline\">");
    for (int level = 1; level <= 10; ++level)
        s += QStringLiteral("<text:outline-level-style text:level=\"%1\" style:num-format=\"\"/>").arg(level);
    s += QStringLiteral("</text:outline-style></office:styles>");

    // 21 cm of paper less twice 1.5 cm leaves the 18 cm of kTextWidthCm. Tables, column widths,
    // the footer's tab stop and the picture scale build on that constant, so a change of margins
    // has to change it as well.
    s += QStringLiteral(
        "<office:automatic-styles><style:page-layout style:name=\"A4\">"
        "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" style:print-orientation=\"portrait\""
        " fo:margin-top=\"0.8cm\" fo:margin-bottom=\"0.8cm\" fo:margin-left=\"1.5cm\" fo:margin-right=\"1.5cm\"/>"
        "<style:header-style><style:header-footer-properties fo:min-height=\"0.5cm\" fo:margin-bottom=\"0.5cm\""
        " fo:border-bottom=\"0.5pt solid #a0a0a0\"/></style:header-style>"
        "<style:footer-style><style:header-footer-properties fo:min-height=\"0.5cm\" fo:margin-top=\"0.5cm\""
        " fo:border-top=\"0.5pt solid #a0a0a0\"/></style:footer-style>"
        "</style:page-layout></office:automatic-styles>");
    // "Page %1 of %2" with the page number and count as fields.
    QString pageOf = XmlText(doc.PageOf);
    // The fields go in after XmlText has run; the other way round their tags would be escaped and
    // show up as text.
    pageOf.replace(QStringLiteral("%1"), QStringLiteral("<text:page-number text:select-page=\"current\"/>"));
    pageOf.replace(QStringLiteral("%2"), QStringLiteral("<text:page-count/>"));
    s += QStringLiteral("<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"A4\">");
    if (!doc.Header.isEmpty())
        s += QStringLiteral("<style:header><text:p text:style-name=\"Header\">%1</text:p></style:header>")
                 .arg(XmlText(doc.Header));
    // The footer is present even when its text is empty, since it carries the page count. Passing
    // both values to one arg call replaces the markers in a single pass, so a "%2" inside the
    // footer's own text stays as it is.
    s += QStringLiteral("<style:footer><text:p text:style-name=\"Footer\">%1<text:tab/>%2</text:p></style:footer>")
             .arg(XmlText(doc.Footer), pageOf);
    s += QStringLiteral("</style:master-page></office:master-styles></office:document-styles>\n");
    return s.toUtf8();
}

QByteArray MetaXml(const TReportDocument& doc) {
    // An invalid date gives an empty string, and the element helper below then leaves both date
    // elements out.
    const QString date = doc.Created.toString(Qt::ISODate);
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-meta") +
                QLatin1String(kNamespaces) + QStringLiteral("><office:meta>");
    s += QStringLiteral("<meta:generator>KAVsoft/%1</meta:generator>").arg(KAV_VERSION_NUMBER);
    // Skips empty values, so a field the report does not fill is absent from the metadata instead
    // of present and blank.
    const auto element = [&s](const char* name, const QString& value) {
        if (!value.isEmpty()) s += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), XmlText(value));
    };
    element("dc:title", doc.Title);
    element("dc:subject", doc.Subject);
    element("meta:initial-creator", doc.Author);
    element("dc:creator", doc.Author);
    element("meta:creation-date", date);
    element("dc:date", date);
    element("dc:language", doc.Language);
    s += QStringLiteral("</office:meta></office:document-meta>\n");
    return s.toUtf8();
}

// ---- content ----

// The automatic styles that content.xml needs, each made once.
class TAutomaticStyles {
public:
    // A paragraph style derived from a named one.
    QString Paragraph(const QString& parent, bool pageBreak, Qt::Alignment align) {
        // Without a page break, and with neither right nor centred alignment, the named style does
        // the job by itself. Its name is returned and no automatic style is made, which keeps
        // plain paragraphs directly on the named styles.
        if (!pageBreak && !(align & (Qt::AlignRight | Qt::AlignHCenter))) return parent;
        QString props;
        if (pageBreak) props += QStringLiteral(" fo:break-before=\"page\"");
        if (align & Qt::AlignRight) props += QStringLiteral(" fo:text-align=\"end\"");
        else if (align & Qt::AlignHCenter) props += QStringLiteral(" fo:text-align=\"center\"");
        // The properties string is built in a fixed order, so equal wishes give equal keys and
        // share one style. A centred body paragraph asked for twice gets the same name both times.
        const QString key = parent + props;
        if (auto it = m_names.constFind(key); it != m_names.cend()) return *it;
        // The three cached kinds share one map and so one count: a first paragraph style is P1, a
        // colour after it T2, a cell after that C3. Entries are not removed from the map, so a
        // number is not given out again.
        const QString name = QStringLiteral("P%1").arg(m_names.size() + 1);
        m_names.insert(key, name);
        m_xml += QStringLiteral(
                     "<style:style style:name=\"%1\" style:family=\"paragraph\" style:parent-style-name=\"%2\">"
                     "<style:paragraph-properties%3/></style:style>")
                     .arg(name, parent, props);
        return name;
    }

    QString Colour(const QColor& colour) {
        // The key uses the "#rrggbb" form, which has no alpha, so colours that differ only in
        // transparency share a style. The prefix keeps these keys apart from those of cells and
        // paragraphs in the shared map.
        const QString key = QStringLiteral("colour") + colour.name();
        if (auto it = m_names.constFind(key); it != m_names.cend()) return *it;
        const QString name = QStringLiteral("T%1").arg(m_names.size() + 1);
        m_names.insert(key, name);
        m_xml += QStringLiteral(
                     "<style:style style:name=\"%1\" style:family=\"text\"><style:text-properties "
                     "fo:color=\"%2\"/></style:style>")
                     .arg(name, colour.name());
        return name;
    }

    QString Cell(const QColor& fill, bool borders) {
        // Fill and borders together decide the style: a bordered cell with fill #ffeecc has the
        // key "cell#ffeeccb", an unfilled one without borders "celln". An invalid colour means no
        // fill and is left out of the properties too.
        const QString key = QStringLiteral("cell") + (fill.isValid() ? fill.name() : QString()) + (borders ? u'b' : u'n');
        if (auto it = m_names.constFind(key); it != m_names.cend()) return *it;
        const QString name = QStringLiteral("C%1").arg(m_names.size() + 1);
        m_names.insert(key, name);
        QString props = borders ? QStringLiteral(" fo:border=\"0.5pt solid #8c8c8c\"")
                                : QStringLiteral(" fo:border=\"none\"");
        if (fill.isValid()) props += QStringLiteral(" fo:background-color=\"%1\"").arg(fill.name());
        m_xml += QStringLiteral(
                     "<style:style style:name=\"%1\" style:family=\"table-cell\"><style:table-cell-properties"
                     " fo:padding=\"0.08cm\"%2/></style:style>")
                     .arg(name, props);
        return name;
    }

    // A table's own style and its columns' styles; returns the table's.
    QString Table(int number, const std::vector<double>& widths, bool pageBreak) {
        // Not cached like the others: the caller gives each table its own number, and the column
        // styles hang on the table's name, as in "Table1.2" for the second column of the first
        // table. The page break belongs to the table style because it has to take effect before
        // the whole table.
        const QString name = QStringLiteral("Table%1").arg(number);
        m_xml += QStringLiteral(
                     "<style:style style:name=\"%1\" style:family=\"table\"><style:table-properties style:width=\"%2cm\""
                     " table:align=\"margins\"%3/></style:style>")
                     .arg(name)
                     .arg(kTextWidthCm)
                     .arg(pageBreak ? QStringLiteral(" fo:break-before=\"page\"") : QString());
        // Widths are percentages of the text width. A column of 25 becomes 4.500cm with a relative
        // width of 2500*, so a reader that resizes the table can keep the columns in proportion.
        for (std::size_t c = 0; c < widths.size(); ++c)
            m_xml += QStringLiteral(
                         "<style:style style:name=\"%1.%2\" style:family=\"table-column\"><style:table-column-properties"
                         " style:column-width=\"%3cm\" style:rel-width=\"%4*\"/></style:style>")
                         .arg(name)
                         .arg(c + 1)
                         .arg(QString::number(kTextWidthCm * widths[c] / 100, 'f', 3))
                         .arg(qRound(widths[c] * 100));
        return name;
    }

    const QString& Xml() const { return m_xml; }

private:
    QHash<QString, QString> m_names;
    QString m_xml;
};

// Collects body and styles as blocks are added, in document order. It keeps a reference to the
// caller's picture list and appends to it, so that list must outlive the writer and nothing else
// may add to it meanwhile; Frame derives picture numbers from its size.
class TContentWriter {
public:
    explicit TContentWriter(std::vector<Entry>& pictures) : m_pictures(pictures) {}

    void Add(const TDocBlock& b) {
        switch (b.Type) {
        case TDocBlock::Kind::Heading: {
            // Styles exist for levels 1 to 3, so level 0 is written as 1 and level 5 as 3, in the
            // style name and in the outline level alike.
            const int level = std::clamp(b.Level, 1, 3);
            const QString named = QStringLiteral("Heading_20_%1").arg(level);
            // The heading text is put in by the last arg call. Earlier in the chain, a "%3" or the
            // like in the text would be taken for a marker by the calls after it.
            m_body += QStringLiteral("<text:h text:style-name=\"%1\" text:outline-level=\"%2\">%3</text:h>")
                          .arg(m_styles.Paragraph(named, b.NewPage, Qt::AlignLeft))
                          .arg(level)
                          .arg(Text(b.Text));
            break;
        }
        case TDocBlock::Kind::Paragraph: {
            // Any style other than a note or a warning falls back to body text. These names must
            // match the ones defined in StylesXml.
            const QString named = b.Style == TDocStyle::Note      ? QStringLiteral("Report_20_Note")
                                  : b.Style == TDocStyle::Warning ? QStringLiteral("Report_20_Warning")
                                                                  : QStringLiteral("Text_20_body");
            m_body += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>")
                          .arg(m_styles.Paragraph(named, b.NewPage, b.Align), Text(b.Text));
            break;
        }
        case TDocBlock::Kind::Image:
            // A picture is anchored like a character, so it sits in a paragraph of its own, and
            // that paragraph supplies the alignment and the page break.
            m_body += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>")
                          .arg(m_styles.Paragraph(QStringLiteral("Text_20_body"), b.NewPage, b.Align), Frame(b.Image));
            break;
        case TDocBlock::Kind::Table: Table(b); break;
        }
    }

    QByteArray Xml() const {
        // The automatic styles have to stand before the body in the document, yet they become
        // known only while the body is written. That is why they are gathered in separate strings
        // and joined here, after the last call of Add.
        QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content") +
                    QLatin1String(kNamespaces) + u'>' + FontFaces() + QStringLiteral("<office:automatic-styles>") +
                    m_styles.Xml() + QStringLiteral("</office:automatic-styles><office:body><office:text>") + m_body +
                    QStringLiteral("</office:text></office:body></office:document-content>\n");
        return s.toUtf8();
    }

private:
    // Character data with the line breaks, tabs and runs of blanks that XML would fold.
    static QString Text(const QString& text) {
        // Example: "a", two blanks and "b" become the letter a, a text:s element with count 2, and
        // the letter b. A single blank between words stays an ordinary character, which keeps the
        // XML small and the text searchable.
        QString out;
        const QStringList lines = text.split(u'\n');
        for (qsizetype l = 0; l < lines.size(); ++l) {
            // The break goes between lines, not after them, so a text without a newline gets none
            // and an empty text gives an empty string.
            if (l > 0) out += QStringLiteral("<text:line-break/>");
            const QString& line = lines[l];
            qsizetype i = 0;
            while (i < line.size()) {
                const QChar c = line.at(i);
                if (c == u'\t') {
                    out += QStringLiteral("<text:tab/>");
                    ++i;
                } else if (c == u' ' && (i == 0 || (i + 1 < line.size() && line.at(i + 1) == u' '))) {
                    qsizetype n = 0;
                    while (i + n < line.size() && line.at(i + n) == u' ') ++n;
                    out += n == 1 ? QStringLiteral("<text:s/>") : QStringLiteral("<text:s text:c=\"%1\"/>").arg(n);
                    i += n;
                } else {
                    // Takes the longest stretch of plain characters up to a tab or a run of
                    // blanks. The branches above have already dealt with both at position i, so j
                    // moves at least one step and the loop ends.
                    qsizetype j = i;
                    while (j < line.size() && line.at(j) != u'\t' &&
                           !(line.at(j) == u' ' && j + 1 < line.size() && line.at(j + 1) == u' '))
                        ++j;
                    out += XmlText(line.mid(i, j - i));
                    i = j;
                }
            }
        }
        return out;
    }

    QString Frame(const TDocImage& image) {
        // Each picture adds exactly two entries, real or placeholder, so half the list's size is
        // the count so far: an empty list gives 1, two entries give 2. A path that adds one or
        // three would break the numbering and make file names clash.
        const int n = int(m_pictures.size()) / 2 + 1;
        const QByteArray svgName = QByteArrayLiteral("Pictures/picture") + QByteArray::number(n) + ".svg";
        const QByteArray pngName = QByteArrayLiteral("Pictures/picture") + QByteArray::number(n) + ".png";
        QString images;
        // JPEG data wins over the recorded picture: neither PNG nor SVG is made, and the bytes go
        // in unchanged. The size on the page still comes from image.Size and not from the JPEG's
        // pixels.
        if (!image.Jpeg.isEmpty()) {
            // A photograph goes in as its own JPEG, which is a tenth of a PNG of it.
            const QByteArray jpgName = QByteArrayLiteral("Pictures/picture") + QByteArray::number(n) + ".jpg";
            m_pictures.push_back(Stored(jpgName, image.Jpeg));
            m_pictures.push_back(Entry{});  // keeps the numbers in step
            return QStringLiteral(
                       "<draw:frame draw:style-name=\"Graphics\" draw:name=\"Picture %1\" text:anchor-type=\"as-char\""
                       " svg:width=\"%2\" svg:height=\"%3\" draw:z-index=\"0\"><draw:image xlink:href=\"%4\""
                       " xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\" draw:mime-type=\"image/jpeg\"/>"
                       "</draw:frame>")
                .arg(n)
                .arg(Cm(image.Size.width()), Cm(image.Size.height()), QString::fromLatin1(jpgName));
        }
        // A bitmap at print resolution, the drawing as SVG first where it is one.
        m_pictures.push_back(Stored(pngName, PicturePng(image, image.Bitmap ? 3 : 2)));
        // A frame may hold several images of the same picture, and a reader shows the first it can
        // handle. The SVG therefore has to come before the PNG, which serves readers without SVG
        // support. The order of the two entries in the package does not matter, since they are
        // found by name.
        if (!image.Bitmap) {
            m_pictures.push_back(Deflated(svgName, PictureSvg(image)));
            images += QStringLiteral(
                          "<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\""
                          " draw:mime-type=\"image/svg+xml\"/>")
                          .arg(QString::fromLatin1(svgName));
        } else {
            m_pictures.push_back(Entry{});  // keeps the numbers in step
        }
        images += QStringLiteral(
                      "<draw:image xlink:href=\"%1\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\""
                      " draw:mime-type=\"image/png\"/>")
                      .arg(QString::fromLatin1(pngName));
        return QStringLiteral(
                   "<draw:frame draw:style-name=\"Graphics\" draw:name=\"Picture %1\" text:anchor-type=\"as-char\""
                   " svg:width=\"%2\" svg:height=\"%3\" draw:z-index=\"0\">%4</draw:frame>")
            .arg(n)
            .arg(Cm(image.Size.width()), Cm(image.Size.height()), images);
    }

    void Table(const TDocBlock& b) {
        const TDocTable& t = b.Table;
        // Leaves before the table number is raised, so an empty table puts nothing into the body
        // and leaves no gap in the numbers.
        if (t.Rows.empty() || t.Widths.empty()) return;
        const QString style = m_styles.Table(++m_tables, t.Widths, b.NewPage);
        m_body += QStringLiteral("<table:table table:name=\"%1\" table:style-name=\"%1\">").arg(style);
        for (std::size_t c = 0; c < t.Widths.size(); ++c)
            m_body += QStringLiteral("<table:table-column table:style-name=\"%1.%2\"/>").arg(style).arg(c + 1);
        for (std::size_t r = 0; r < t.Rows.size(); ++r) {
            const bool header = int(r) < t.HeaderRows;
            // The header element surrounds the header rows as a group. With HeaderRows 2 it opens
            // before row 0 and closes after row 1, and with 0 it is not written. Readers repeat
            // these rows when the table runs over a page.
            if (header && r == 0) m_body += QStringLiteral("<table:table-header-rows>");
            m_body += QStringLiteral("<table:table-row>");
            for (std::size_t c = 0; c < t.Widths.size(); ++c) {
                // The number of widths decides the number of columns: a shorter row is filled up
                // with empty cells, and cells beyond the last width are not written. Each row thus
                // matches the columns declared above.
                const TDocCell cell = c < t.Rows[r].size() ? t.Rows[r][c] : TDocCell{};
                m_body += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\">")
                              .arg(m_styles.Cell(cell.Fill, t.Borders));
                const QString paragraph = m_styles.Paragraph(
                    header ? QStringLiteral("Table_20_Heading") : QStringLiteral("Table_20_Contents"), false, cell.Align);
                QString text;
                // The mark is a small square in its own colour before the text. The blank after it
                // is an element, so it survives next to text that starts with blanks of its own.
                if (cell.Mark.isValid())
                    text += QStringLiteral("<text:span text:style-name=\"%1\">\u25a0</text:span><text:s/>")
                                .arg(m_styles.Colour(cell.Mark));
                // Header cells are bold through their paragraph style already, so the emphasis
                // span is used for body cells alone.
                text += cell.Bold && !header
                            ? QStringLiteral("<text:span text:style-name=\"Strong_20_Emphasis\">%1</text:span>")
                                  .arg(Text(cell.Text))
                            : Text(cell.Text);
                m_body += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(paragraph, text);
                // The picture follows in a second paragraph below the cell's text. It takes its
                // number from the same list as pictures outside tables.
                if (cell.Image)
                    m_body += QStringLiteral("<text:p text:style-name=\"Table_20_Contents\">%1</text:p>")
                                  .arg(Frame(*cell.Image));
                m_body += QStringLiteral("</table:table-cell>");
            }
            m_body += QStringLiteral("</table:table-row>");
            if (header && int(r) + 1 == t.HeaderRows) m_body += QStringLiteral("</table:table-header-rows>");
        }
        m_body += QStringLiteral("</table:table>");
    }

    std::vector<Entry>& m_pictures;
    TAutomaticStyles m_styles;
    QString m_body;
    int m_tables = 0;
};

QByteArray ManifestXml(const std::vector<Entry>& pictures) {
    // The media type of the root entry has to be the same string that WriteOdtPackage stores in
    // the mimetype entry.
    QString s = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>");
    // The list passed in holds the package's other parts too. The prefix picks out the pictures,
    // as the XML parts are already listed above and would otherwise appear twice.
    for (const Entry& e : pictures)
        if (e.name.startsWith("Pictures/"))
            s += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"%2\"/>")
                     .arg(QString::fromLatin1(e.name), e.name.endsWith(".svg")   ? QStringLiteral("image/svg+xml")
                                                       : e.name.endsWith(".jpg") ? QStringLiteral("image/jpeg")
                                                                                 : QStringLiteral("image/png"));
    s += QStringLiteral("</manifest:manifest>\n");
    return s.toUtf8();
}

}  // namespace

QString XmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A proper surrogate pair is one character beyond U+FFFF and is copied whole. A half
        // without its partner falls through to the test below and is replaced.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        switch (c) {
        // Here continue goes on with the next character of the for loop, past the test below the
        // switch.
        case u'&': out += QStringLiteral("&amp;"); continue;
        case u'<': out += QStringLiteral("&lt;"); continue;
        case u'>': out += QStringLiteral("&gt;"); continue;
        case u'"': out += QStringLiteral("&quot;"); continue;
        default: break;
        }
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r' ||
                             (c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF);
        out += allowed ? QChar(c) : QChar(QChar::ReplacementCharacter);
    }
    return out;
}

namespace {

// Qt writes every line of a batch as an element of its own; a run of such two-point lines in one
// group becomes one path, a quarter of the bytes (a graph of many columns is thousands of lines).
QByteArray CompactSvg(const QByteArray& svg) {
    // Has to match the generator's output to the letter. A line that differs in any way is passed
    // through unchanged, so a mismatch costs size but does not alter the picture.
    static const QByteArray head = "<polyline fill=\"none\" vector-effect=\"none\" points=\"";
    QByteArray out;
    out.reserve(svg.size() / 2);
    QByteArray path;
    const auto flush = [&] {
        if (path.isEmpty()) return;
        out += "<path fill=\"none\" vector-effect=\"none\" d=\"" + path + "\"/>\n";
        path.clear();
    };
    for (const QByteArray& line : svg.split('\n')) {
        // points="x1,y1 x2,y2 " />
        if (line.startsWith(head) && line.endsWith("\" />")) {
            // The 4 characters cut off at the end are the closing quote, the blank, the slash and
            // the bracket. Trimming removes the blank after the last point, which would otherwise
            // give an empty third item in the split.
            const QList<QByteArray> points = line.mid(head.size(), line.size() - head.size() - 4).trimmed().split(' ');
            if (points.size() == 2) {
                // Lines from 0,0 to 10,0 and from 10,0 to 10,5 gather as "M0,0L10,0M10,0L10,5".
                // Each keeps its own M, so lines that do not touch stay separate. A polyline with
                // more points is left as it is.
                path += 'M' + points[0] + 'L' + points[1];
                continue;
            }
        }
        // The path gathered so far must be written before the line that ended the run. This keeps
        // the painting order, and it keeps the path inside the group whose pen it uses.
        flush();
        out += line;
        out += '\n';
    }
    flush();
    // Splitting yields one piece more than there are newlines, and each piece written gets a
    // newline, so one too many stands at the end. "a" with a newline splits into two pieces, and
    // the chop restores the single newline.
    out.chop(1);
    return out;
}

}  // namespace

// Records the picture as SVG with one user unit to one layout unit, so the frame's size in the
// document alone decides the scale. Without a recorded picture the result is an SVG with nothing
// drawn in it.
QByteArray PictureSvg(const TDocImage& image) {
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(image.Size);
    generator.setViewBox(QRect(QPoint(0, 0), image.Size));
    generator.setResolution(96);
    QPainter p(&generator);
    if (image.Picture) p.drawPicture(0, 0, *image.Picture);
    // The generator completes its output when painting ends, so svg may be read only after this
    // call.
    p.end();
    return CompactSvg(svg);
}

// The scale multiplies the pixels, not the size on the page. A picture 682 units wide has 2046
// pixels at scale 3, about 289 to the inch over 18 cm, and 1364 at scale 2, about 192.
QByteArray PicturePng(const TDocImage& image, int scale) {
    QImage bitmap(image.Size * scale, QImage::Format_RGB32);
    // A new QImage holds arbitrary memory and this format has no transparency, so the white ground
    // has to be painted first. It is also the whole result when there is no recorded picture.
    bitmap.fill(Qt::white);
    {
        // The painter lives in a block of its own so that painting has ended before the bitmap is
        // saved. Its scaling lets the picture be drawn in layout units at any pixel size.
        QPainter p(&bitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.scale(scale, scale);
        if (image.Picture) p.drawPicture(0, 0, *image.Picture);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    bitmap.save(&buffer, "PNG");
    return png;
}

QByteArray WriteOdtPackage(const TReportDocument& doc) {
    std::vector<Entry> pictures;
    TContentWriter content(pictures);
    // The blocks go through first, because this is what fills the picture list read further down.
    for (const TDocBlock& b : doc.Blocks) content.Add(b);
    std::vector<Entry> entries;
    // The type first and stored, so that a reader knows the package by its first bytes.
    entries.push_back(Stored("mimetype", "application/vnd.oasis.opendocument.text"));
    entries.push_back(Deflated("content.xml", content.Xml()));
    entries.push_back(Deflated("styles.xml", StylesXml(doc)));
    entries.push_back(Deflated("meta.xml", MetaXml(doc)));
    // Drops the unnamed placeholders that Frame adds to keep its numbers in step. The data is
    // moved out, so the picture list is of no use after this loop.
    for (Entry& e : pictures)
        if (!e.name.isEmpty()) entries.push_back(std::move(e));
    // The manifest is made from the entries before its own is appended, and so does not list
    // itself. It must come after the pictures, or they would be missing from it.
    entries.push_back(Deflated("META-INF/manifest.xml", ManifestXml(entries)));
    return WriteZip(entries);
}

}  // namespace kav

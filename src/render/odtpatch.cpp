/*
 * Reworks a finished OpenDocument package: headings become real headings, table cells get their
 * fill, table and column widths become lengths, and a styles part with page layout, header and
 * footer is added if there is none. OdtFixesOf gathers headings and fills from the QTextDocument,
 * keyed by format indices that PatchContent looks up in the style names, so the fixes must come
 * from the document the package was written from. PatchOdt unpacks the ZIP in memory, patches and
 * checks the XML parts, and writes a new ZIP. A failure at any step gives an empty result and a
 * message.
 */
#include "render/odtpatch.h"

#include "core/base/outsidetext.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <zlib.h>

#include <cstring>
#include <vector>

namespace kav {
namespace {

// The A4 page of the package: 21 cm less margins of 1.5 cm.
constexpr double kTextWidthCm = 18;

// Puts the value together byte by byte, so neither alignment nor the host's byte order matters:
// the bytes 50 4b 01 02 give 0x02014b50. Nothing is checked here; the caller must know that four
// bytes follow `at`.
quint32 Le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 Le16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
// The counterpart of Le32, lowest byte first whatever the host: 0x04034b50 is appended as 50 4b 03
// 04.
void Put32(QByteArray& b, quint32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    b.append(bytes, 4);
}
void Put16(QByteArray& b, quint16 v) {
    const char bytes[2] = {char(v), char(v >> 8)};
    b.append(bytes, 2);
}

// The checksum and size describe the unpacked content, while data holds the bytes as packed. An
// entry passed from ReadZip to WriteZip untouched therefore stays valid without being unpacked.
struct Entry {
    QByteArray name;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint32 crc = 0;
    QByteArray data;     // as stored in the package
    quint32 size = 0;    // uncompressed
};

// Unpacks one entry into a buffer of exactly the size the directory states. It succeeds only if
// the stream ends there, so content that is longer or shorter than announced is refused.
bool Inflate(const QByteArray& in, quint32 size, QByteArray& out) {
    out.resize(size);
    z_stream z{};
    // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer, and
    // the default mode would reject them.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(size);
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END && z.total_out == size;
}

// The entries from the central directory, which holds the sizes even when the local headers do not.
bool ReadZip(const QByteArray& zip, std::vector<Entry>& entries) {
    // The end record is 22 bytes plus a comment of at most 65535, so the search runs backwards
    // over just that range. Input shorter than 22 bytes starts below zero, skips the loop and is
    // refused.
    qsizetype end = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (Le32(zip, i) == 0x06054b50) {
            end = i;
            break;
        }
    if (end < 0) return false;
    const int count = Le16(zip, end + 10);
    qsizetype at = Le32(zip, end + 16);
    for (int n = 0; n < count; ++n) {
        // The length test must come first: it guards the read of the signature and of the 46 fixed
        // bytes used below.
        if (at + 46 > zip.size() || Le32(zip, at) != 0x02014b50) return false;
        Entry e;
        e.method = Le16(zip, at + 10);
        e.crc = Le32(zip, at + 16);
        const quint32 packed = Le32(zip, at + 20);
        e.size = Le32(zip, at + 24);
        const int nameLength = Le16(zip, at + 28), extra = Le16(zip, at + 30), comment = Le16(zip, at + 32);
        const qsizetype local = Le32(zip, at + 42);
        e.name = zip.mid(at + 46, nameLength);
        if (local + 30 > zip.size() || Le32(zip, local) != 0x04034b50) return false;
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's. The start of the data must be worked out from the local ones.
        const qsizetype data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
        if (data + qsizetype(packed) > zip.size() || (e.method != 0 && e.method != 8)) return false;
        e.data = zip.mid(data, packed);
        entries.push_back(std::move(e));
        at += 46 + nameLength + extra + comment;
    }
    return true;
}

// Writes the entries in the order given, which keeps the package's first entry first; OpenDocument
// expects its mimetype entry there. Local headers and directory grow side by side, because each
// directory record needs the offset at which its local header began.
QByteArray WriteZip(const std::vector<Entry>& entries) {
    QByteArray zip, directory;
    for (const Entry& e : entries) {
        const quint32 offset = quint32(zip.size());
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        // Without flags no data descriptor follows the content, so the checksum and both sizes
        // must already stand in this header.
        Put16(zip, 0);  // flags
        Put16(zip, e.method);
        Put16(zip, 0);
        // Year offset 0, month 1 shifted left by 5, and day 1 give 0x21. The fixed stamp means
        // that equal entries give equal bytes.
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
    // Taken before the directory is appended: the end record must point at its first byte.
    const quint32 start = quint32(zip.size());
    zip += directory;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    // The count goes in twice, once for this disk and once for the whole archive, which are the
    // same here.
    Put16(zip, quint16(entries.size()));
    Put16(zip, quint16(entries.size()));
    Put32(zip, quint32(directory.size()));
    Put32(zip, start);
    Put16(zip, 0);
    return zip;
}

// Walks the frame tree, so tables nested in cells are reached as child frames. A merged cell is
// met at each grid position it covers, but it has one format index and only overwrites its own
// entry. Cells without an explicit background are left out.
void CollectCells(QTextFrame* frame, TOdtFixes& fixes) {
    if (auto* table = qobject_cast<QTextTable*>(frame))
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                const QTextTableCellFormat f = cell.format().toTableCellFormat();
                if (f.hasProperty(QTextFormat::BackgroundBrush))
                    fixes.CellBackgrounds.insert(QString::number(cell.tableCellFormatIndex()), f.background().color());
            }
    for (QTextFrame* child : frame->childFrames()) CollectCells(child, fixes);
}

QString PatchContent(QString xml, const TOdtFixes& fixes) {
    // Headings: <text:p text:style-name="pN">…</text:p> becomes <text:h … text:outline-level="L">…</text:h>.
    for (auto it = fixes.HeadingStyles.cbegin(); it != fixes.HeadingStyles.cend(); ++it) {
        // The closing quote belongs to the pattern, so p1 does not match p12. The lazy group ends
        // at the first closing tag, and the dot option lets a paragraph run over line breaks.
        const QRegularExpression p(QStringLiteral("<text:p text:style-name=\"%1\">(.*?)</text:p>").arg(QRegularExpression::escape(it.key())),
                                   QRegularExpression::DotMatchesEverythingOption);
        xml.replace(p, QStringLiteral("<text:h text:style-name=\"%1\" text:outline-level=\"%2\">\\1</text:h>").arg(it.key()).arg(it.value()));
    }
    // Cell styles are named TB<table>.<cell format>; their properties get the fill.
    static const QRegularExpression cellStyle(
        QStringLiteral("(<style:style style:name=\"TB\\d+\\.(\\d+)\" style:family=\"table-cell\">\\s*<style:table-cell-properties)"));
    QString out;
    qsizetype last = 0;
    for (auto m = cellStyle.globalMatch(xml); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        // The match ends right behind the element name and is copied whole, so the fill can be
        // added as its first attribute. TB2.7 captures 7, the key that CollectCells stored for
        // that cell format.
        out += QStringView(xml).mid(last, match.capturedEnd() - last);
        last = match.capturedEnd();
        const auto fill = fixes.CellBackgrounds.constFind(match.captured(2));
        if (fill != fixes.CellBackgrounds.cend()) out += QStringLiteral(" fo:background-color=\"%1\"").arg(fill->name());
    }
    out += QStringView(xml).mid(last);
    // Percentages as the writer puts them: tables span the page (kTextWidthCm), columns get their
    // share of it, both as a length and as a relative width.
    static const QRegularExpression tableWidth(QStringLiteral("(<style:table-properties[^>]*) style:width=\"100pt\""));
    out.replace(tableWidth, QStringLiteral("\\1 style:width=\"%1cm\" table:align=\"margins\"").arg(kTextWidthCm));
    static const QRegularExpression columnWidth(QStringLiteral("style:column-width=\"([0-9.]+)%\""));
    QString columns;
    last = 0;
    for (auto m = columnWidth.globalMatch(out); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        // Unlike in the cell pass, the copy stops where the match starts, because the old
        // attribute is replaced and not extended.
        columns += QStringView(out).mid(last, match.capturedStart() - last);
        const double percent = match.captured(1).toDouble();
        // A column of 25 % becomes 4.500 cm of the 18 and a relative width of 2500.
        // QString::number writes a decimal point in every locale, as the XML needs.
        columns += QStringLiteral("style:column-width=\"%1cm\" style:rel-width=\"%2*\"")
                       .arg(QString::number(kTextWidthCm * percent / 100, 'f', 3))
                       .arg(qRound(percent * 100));
        last = match.capturedEnd();
    }
    columns += QStringView(out).mid(last);
    return columns;
}

// The entities this produces for angle brackets, ampersand and double quote are all predefined in
// XML too, so the HTML function serves here.
QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// A4 with the margins of the PDF, the header and the footer with the page numbers.
QByteArray StylesXml(const TOdtFixes& fixes) {
    QString header;
    if (!fixes.Header.isEmpty())
        header = QStringLiteral("<style:header><text:p text:style-name=\"Header\">%1</text:p></style:header>").arg(Escaped(fixes.Header));
    // The footer is written even when its text is empty, since it carries the page numbers. Its
    // tab leads to the right-aligned stop at 18 cm, the text width left by 21 cm less two margins
    // of 1.5. The two-argument arg() at the end fills both places in one pass, so a "%2" within
    // the header text stays as it is.
    const QString footer =
        QStringLiteral("<style:footer><text:p text:style-name=\"Footer\">%1<text:tab/>Page <text:page-number text:select-page=\"current\"/>"
                       " of <text:page-count/></text:p></style:footer>")
            .arg(Escaped(fixes.Footer));
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
               " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
               " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
               " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
               "<office:styles>"
               "<style:style style:name=\"Header\" style:family=\"paragraph\"><style:text-properties fo:font-size=\"7.5pt\""
               " fo:color=\"#404040\"/></style:style>"
               "<style:style style:name=\"Footer\" style:family=\"paragraph\"><style:paragraph-properties><style:tab-stops>"
               "<style:tab-stop style:position=\"18cm\" style:type=\"right\"/></style:tab-stops></style:paragraph-properties>"
               "<style:text-properties fo:font-size=\"7.5pt\" fo:color=\"#404040\"/></style:style>"
               "</office:styles>"
               "<office:automatic-styles><style:page-layout style:name=\"A4\">"
               "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" style:print-orientation=\"portrait\""
               " fo:margin-top=\"0.8cm\" fo:margin-bottom=\"0.8cm\" fo:margin-left=\"1.5cm\" fo:margin-right=\"1.5cm\"/>"
               "<style:header-style><style:header-footer-properties fo:min-height=\"0.5cm\" fo:margin-bottom=\"0.5cm\""
               " fo:border-bottom=\"0.5pt solid #a0a0a0\"/></style:header-style>"
               "<style:footer-style><style:header-footer-properties fo:min-height=\"0.5cm\" fo:margin-top=\"0.5cm\""
               " fo:border-top=\"0.5pt solid #a0a0a0\"/></style:footer-style>"
               "</style:page-layout></office:automatic-styles>"
               "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"A4\">%1%2"
               "</style:master-page></office:master-styles></office:document-styles>\n")
        .arg(header, footer)
        .toUtf8();
}

// Leaves the method at 0, so data must be the plain content. The checksum is worked out anew
// because patched text no longer matches the old one.
Entry Stored(const QByteArray& name, const QByteArray& data) {
    Entry e;
    e.name = name;
    e.data = data;
    e.size = quint32(data.size());
    e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    return e;
}

}  // namespace

TOdtFixes OdtFixesOf(const QTextDocument& doc) {
    TOdtFixes fixes;
    // Blocks of equal format share one index and so one heading level; a repeated insert changes
    // nothing.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (const int level = b.blockFormat().headingLevel(); level > 0)
            fixes.HeadingStyles.insert(QStringLiteral("p%1").arg(b.blockFormatIndex()), level);
    CollectCells(doc.rootFrame(), fixes);
    return fixes;
}

// On failure the message is set only if `error` is given, so callers must recognise failure by the
// empty result. A styles part already in the package is kept, and the header and footer texts of
// the fixes then go unused.
QByteArray PatchOdt(const QByteArray& package, const TOdtFixes& fixes, QString* error) {
    std::vector<Entry> entries;
    if (!ReadZip(package, entries)) {
        if (error) *error = QStringLiteral("the OpenDocument package could not be read back");
        return {};
    }
    // A writer that met a character XML cannot hold leaves a part no word processor opens: such a
    // package is refused rather than written.
    const auto wellFormed = [error](const QByteArray& name, const QByteArray& xml) {
        const QString problem = XmlWellFormedProblem(xml);
        if (problem.isEmpty()) return true;
        if (error) *error = QStringLiteral("the OpenDocument text came out as broken XML (%1, %2)").arg(QString::fromLatin1(name), problem);
        return false;
    };
    bool hasStyles = false;
    for (Entry& e : entries) {
        if (e.name == "styles.xml") hasStyles = true;
        if (!e.name.endsWith(".xml")) continue;
        // This shares its bytes with the entry until Inflate resizes it, which detaches the copy
        // and leaves the packed data alone. A stored entry is used as it is.
        QByteArray xml = e.data;
        if (e.method == 8 && !Inflate(e.data, e.size, xml)) {
            if (error) *error = QStringLiteral("the OpenDocument content could not be unpacked");
            return {};
        }
        // Other XML parts are only checked; their entries keep their packed bytes.
        if (e.name != "content.xml" && e.name != "META-INF/manifest.xml") {
            if (!wellFormed(e.name, xml)) return {};
            continue;
        }
        if (e.name == "content.xml") {
            xml = PatchContent(QString::fromUtf8(xml), fixes).toUtf8();
        } else if (!xml.contains("styles.xml")) {
            // OpenDocument readers find the parts through the manifest, so the styles part added
            // below must be listed there. The test beforehand avoids a second listing.
            xml.replace("</manifest:manifest>",
                        " <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"styles.xml\"/>\n</manifest:manifest>");
        }
        if (!wellFormed(e.name, xml)) return {};
        // Stored: the package stays readable by every unzip, and the text is small beside the pictures.
        e = Stored(e.name, xml);
    }
    if (!hasStyles) {
        const QByteArray styles = StylesXml(fixes);
        if (!wellFormed("styles.xml", styles)) return {};
        // Appended last, so the order of the existing entries does not change.
        entries.push_back(Stored("styles.xml", styles));
    }
    return WriteZip(entries);
}

}  // namespace kav

#include "odtpatch.h"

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

quint32 Le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 Le16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
void Put32(QByteArray& b, quint32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    b.append(bytes, 4);
}
void Put16(QByteArray& b, quint16 v) {
    const char bytes[2] = {char(v), char(v >> 8)};
    b.append(bytes, 2);
}

struct Entry {
    QByteArray name;
    quint16 method = 0;  // 0 stored, 8 deflated
    quint32 crc = 0;
    QByteArray data;     // as stored in the package
    quint32 size = 0;    // uncompressed
};

bool Inflate(const QByteArray& in, quint32 size, QByteArray& out) {
    out.resize(size);
    z_stream z{};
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
        const qsizetype data = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
        if (data + qsizetype(packed) > zip.size() || (e.method != 0 && e.method != 8)) return false;
        e.data = zip.mid(data, packed);
        entries.push_back(std::move(e));
        at += 46 + nameLength + extra + comment;
    }
    return true;
}

QByteArray WriteZip(const std::vector<Entry>& entries) {
    QByteArray zip, directory;
    for (const Entry& e : entries) {
        const quint32 offset = quint32(zip.size());
        Put32(zip, 0x04034b50);
        Put16(zip, 20);
        Put16(zip, 0);  // flags
        Put16(zip, e.method);
        Put16(zip, 0);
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
        out += QStringView(xml).mid(last, match.capturedEnd() - last);
        last = match.capturedEnd();
        const auto fill = fixes.CellBackgrounds.constFind(match.captured(2));
        if (fill != fixes.CellBackgrounds.cend()) out += QStringLiteral(" fo:background-color=\"%1\"").arg(fill->name());
    }
    out += QStringView(xml).mid(last);
    return out;
}

}  // namespace

TOdtFixes OdtFixesOf(const QTextDocument& doc) {
    TOdtFixes fixes;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (const int level = b.blockFormat().headingLevel(); level > 0)
            fixes.HeadingStyles.insert(QStringLiteral("p%1").arg(b.blockFormatIndex()), level);
    CollectCells(doc.rootFrame(), fixes);
    return fixes;
}

QByteArray PatchOdt(const QByteArray& package, const TOdtFixes& fixes, QString* error) {
    std::vector<Entry> entries;
    if (!ReadZip(package, entries)) {
        if (error) *error = QStringLiteral("the OpenDocument package could not be read back");
        return {};
    }
    for (Entry& e : entries) {
        if (e.name != "content.xml") continue;
        QByteArray xml = e.data;
        if (e.method == 8 && !Inflate(e.data, e.size, xml)) {
            if (error) *error = QStringLiteral("the OpenDocument content could not be unpacked");
            return {};
        }
        const QByteArray patched = PatchContent(QString::fromUtf8(xml), fixes).toUtf8();
        // Stored: the package stays readable by every unzip, and the text is small beside the pictures.
        e.method = 0;
        e.data = patched;
        e.size = quint32(patched.size());
        e.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(patched.constData()), uInt(patched.size())));
    }
    return WriteZip(entries);
}

}  // namespace kav

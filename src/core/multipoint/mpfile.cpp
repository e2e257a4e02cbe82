#include "core/multipoint/mpfile.h"

#include "core/base/inputfile.h"
#include "core/base/filekinds.h"
#include "core/base/kavtypes.h"
#include "core/model/units.h"
#include "core/text/texts.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kav {

QStringList SplitMPLine(const QString& line, qsizetype maxFields) {
    // Not the log reader's splitter: there a ';' after a run of blanks makes no field, here a
    // line that begins with ';' (blanks before it or not) always has an empty first field, so
    // that the point columns never shift.
    QStringList out;
    const qsizetype n = line.size();
    auto blank = [&](qsizetype i) { return line.at(i).unicode() <= 32; };
    qsizetype i = 0;
    while (i < n && blank(i)) ++i;
    if (i == n || maxFields == 0) return out;
    for (;;) {
        QString field;
        if (line.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (line.at(i) == u'"') {
                    if (i + 1 < n && line.at(i + 1) == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i) && line.at(i) != u';') ++i;
            field = line.mid(start, i - start);
        }
        out.append(field);
        if (maxFields >= 0 && out.size() >= maxFields) break;
        while (i < n && blank(i)) ++i;
        if (i == n) break;
        if (line.at(i) == u';') {
            ++i;
            while (i < n && blank(i)) ++i;
            if (i == n) {  // a closing delimiter: an empty last field
                if (maxFields < 0 || out.size() < maxFields) out.append(QString());
                break;
            }
        }
    }
    return out;
}

double ParseMPValue(const QString& field) {
    QString s = field;
    s.replace(u',', u'.');
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

int MPPointCount(const QString& fileName, int linesRead) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? fileName.mid(dot).toUpper() : QString();
    if (ext == u".4PM") return 4;
    if (ext == u".6PM") return 6;
    return linesRead;
}

void GroupByUnit(TMPDataSetList& ds) {
    // The same exchanges as searching onwards from every position, in one pass: when position i
    // is exchanged with the first match k after it, everything between them and k itself now
    // holds another unit, so the next search may start after k.
    const std::size_t n = ds.size();
    if (n < 3) return;
    const char first = ds[0]->UnitCode;
    std::size_t k = 1;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (ds[i]->UnitCode == first) continue;
        k = std::max(k, i + 1);
        while (k < n && ds[k]->UnitCode != first) ++k;
        if (k == n) break;  // no later data set of the first unit: nothing more moves
        std::swap(ds[i], ds[k]);
    }
}

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// A line of nothing but white space. Bytes beyond ASCII are decoded, so that a line of
// non-breaking spaces is blank as well.
bool IsBlankLine(const char* p, qsizetype len) {
    bool ascii = true;
    for (qsizetype i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80) ascii = false;
        else if (c != ' ' && (c < 9 || c > 13)) return false;
    }
    return ascii || QString::fromUtf8(p, len).trimmed().isEmpty();
}

// The lines of the file, one at a time (LF, CR LF or a lone CR end a line), without the blank
// lines after the last one with content (an editor's trailing newlines are not points). Only the
// lines asked for are decoded, so a file of millions of lines costs no memory.
class LineReader {
public:
    explicit LineReader(const QByteArray& bytes) : m_bytes(bytes) {
        const char* d = bytes.constData();
        const qsizetype n = bytes.size();
        for (qsizetype start = 0; start < n;) {
            qsizetype e = start;
            while (e < n && !IsLineEnd(d[e])) ++e;
            if (!IsBlankLine(d + start, e - start)) m_end = e;
            start = Skip(e);
        }
    }
    bool AtEnd() const { return m_pos >= m_end; }
    QString Next() {
        const char* d = m_bytes.constData();
        qsizetype e = m_pos;
        while (e < m_end && !IsLineEnd(d[e])) ++e;
        const QString line = QString::fromUtf8(d + m_pos, e - m_pos);
        m_pos = Skip(e);
        return line;
    }

private:
    qsizetype Skip(qsizetype e) const {
        if (e < m_bytes.size() && m_bytes.at(e) == '\r' && e + 1 < m_bytes.size() && m_bytes.at(e + 1) == '\n') return e + 2;
        return e + 1;
    }
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
};

// Text in UTF-8. A byte order mark of UTF-8 is dropped, text in UTF-16 or UTF-32 with one is
// converted; NUL bytes without one mean an encoding that cannot be read as text.
QByteArray AsUtf8(const QByteArray& bytes, const QString& fileName) {
    const std::optional<QStringConverter::Encoding> enc = QStringConverter::encodingForData(bytes);
    if (enc == QStringConverter::Utf8) return bytes.mid(3);
    if (enc) {
        QStringDecoder decode(*enc);
        QString text = decode(bytes);
        if (decode.hasError())
            throw KavError(
                Tr(TextId::MpNotValidText).arg(fileName, QString::fromLatin1(QStringConverter::nameForEncoding(*enc))));
        if (text.startsWith(QChar(QChar::ByteOrderMark))) text.remove(0, 1);
        return text.toUtf8();
    }
    if (bytes.contains('\0')) throw KavError(Tr(TextId::MpEncodingNotSupported).arg(fileName));
    return bytes;
}

// A line quoted in a message: a line of megabytes would bury the message.
QString QuotedLine(const QString& line) {
    constexpr qsizetype kMax = 200;
    return line.size() <= kMax ? line : line.left(kMax) + QStringLiteral("... (%1 characters)").arg(line.size());
}

}  // namespace

MPReadResult ReadMPFile(const QString& fileName) {
    MPReadResult r;
    if (!IsMultiPointName(fileName)) return r;
    r.handled = true;
    r.caption = QStringLiteral("KAVsee MPM: ") + fileName;

    QByteArray bytes;
    try {
        bytes = AsUtf8(ReadFileLimited(fileName, kMPMaxFileBytes, Tr(TextId::WhatMultiPointFile)), fileName);
    } catch (const KavError& e) {
        r.error = e.message();
        return r;
    }
    LineReader lines(bytes);

    const QString headerLine = lines.AtEnd() ? QString() : lines.Next();
    // One field more than allowed tells a header that names too many quantities.
    const QStringList header = SplitMPLine(headerLine, kMPMaxDataSets + 4);
    if (header.size() < 3) {
        r.error = QStringLiteral("Bad Header ") + QuotedLine(headerLine);
        return r;
    }
    if (header.size() > kMPMaxDataSets + 3) {
        r.error = Tr(TextId::MpTooManyQuantities).arg(kMPMaxDataSets);
        return r;
    }
    const QString codes = header.at(0);
    const qsizetype n = header.size() - 3;
    r.dataSets.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        auto ds = std::make_unique<TMPDataSet>();
        // Codes beyond the header's first field count as blanks (no unit).
        const char c = i < codes.size() ? codes.at(i).toLatin1() : ' ';
        ds->Name = header.at(i + 2) + QStringLiteral(" [") + UnitTextOf(c) + u']';
        ds->UnitCode = c;
        for (int k = 1; k <= 3; ++k) ds->SetLimit(k, EvaluationLimit(c, k - 1));
        r.dataSets.push_back(std::move(ds));
    }

    int count = 0;
    for (qsizetype lineNumber = 2;; ++lineNumber) {
        if (lines.AtEnd()) {
            r.error = QStringLiteral("not enought points");
            return r;
        }
        if (count == kMPMaxPoints) {
            r.error = QStringLiteral("to many points");
            return r;
        }
        const QString line = lines.Next();
        const QStringList fields = SplitMPLine(line, n + 2);
        if (fields.size() < n + 2) {
            r.error = Tr(TextId::MpLineFields).arg(lineNumber).arg(fields.size()).arg(n + 2) + QStringLiteral("\r\n") +
                      QuotedLine(line);
            return r;
        }
        for (qsizetype i = 0; i < n; ++i) r.dataSets[std::size_t(i)]->SetPoint(count, ParseMPValue(fields.at(i + 2)));
        ++count;
        if (lines.AtEnd()) break;
    }

    const int pointCount = MPPointCount(fileName, count);
    for (auto& ds : r.dataSets) ds->PointCount = pointCount;
    GroupByUnit(r.dataSets);
    return r;
}

}  // namespace kav

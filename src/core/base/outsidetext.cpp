/*
 * Decodes bytes from outside into text and checks that text for what a document cannot hold.
 * TextFromArgument first recovers an argument's bytes, then shares TextFromBytes's decoding.
 * DocumentText removes characters, while the two searches only report the index of the first
 * offender, and XmlWellFormedProblem parses finished bytes.
 */
#include "core/base/outsidetext.h"

#include "core/base/filename.h"
#include "core/text/texts.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace kav {
namespace {

bool IsControl(char16_t u) { return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F); }

}  // namespace

QString TextFromBytes(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The error state is known only after decoding everything, so one invalid sequence turns the
    // whole text to Latin-1, valid parts included. Stateless makes a sequence cut off at the end
    // an error too.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

QString TextFromArgument(const QString& argument) {
    if (!HasRawBytes(argument)) return argument;
    return TextFromBytes(FileNameBytes(argument));
}

QString DocumentText(QString text) {
    qsizetype out = 0;
    const qsizetype n = text.size();
    QChar* d = nullptr;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (IsControl(u) || u == 0xFFFE || u == 0xFFFF) {
            if (!d) d = text.data();  // detaches only when something goes
            continue;
        }
        // Until the first removal out equals i and nothing needs moving. Afterwards kept
        // characters close the gap: in a, U+0001, b the b goes to index 1 and the text is cut to
        // 2.
        if (d) d[out] = QChar(u);
        ++out;
    }
    if (d) text.truncate(out);
    return text;
}

qsizetype FirstNonXmlCharacter(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20) {
            if (u != u'\t' && u != u'\n' && u != u'\r') return i;
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return i;
            ++i;
        } else if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
            return i;
        }
    }
    return -1;
}

qsizetype FirstUndecodedCharacter(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return i;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return i;
        }
    }
    return -1;
}

QString XmlWellFormedProblem(const QByteArray& bytes) {
    QXmlStreamReader r(bytes);
    bool root = false;
    // Read to the end, since an error after the root element also makes the document ill-formed.
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement) root = true;
    }
    if (r.hasError()) return Tr(TextId::XmlErrorAt).arg(r.lineNumber()).arg(r.columnNumber()).arg(r.errorString());
    if (!root) return Tr(TextId::XmlNoElement);
    return {};
}

}  // namespace kav

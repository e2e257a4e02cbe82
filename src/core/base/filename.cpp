/*
 * Carries file names between the system's bytes and QString without loss, and asks the system
 * about files by those bytes. FileNameFromBytes turns each byte outside a valid UTF-8 sequence
 * into a lone low surrogate; FileNameBytes reverses this and feeds stat. HasRawBytes lets the
 * other conversions leave ordinary names to the plain path. The loops over a QString take a
 * surrogate pair as one unit, because its low half may look like a stray byte.
 */
#include "core/base/filename.h"

#include <sys/stat.h>

namespace kav {
namespace {

// A byte below 0x80 is always a valid sequence of its own, so a stray byte maps to U+DC80 or
// above: 0xE9 becomes U+DCE9.
constexpr char16_t kRawBase = 0xDC00;

// Length of the valid UTF-8 sequence at p (at most n bytes), or 0 when it is not one.
int Utf8SequenceLength(const unsigned char* p, qsizetype n) {
    const unsigned char c = p[0];
    int len = 0;
    char32_t min = 0, cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        // The smallest code point that needs this length; C0 AF decodes to 0x2F, below 0x80, and
        // is refused as overlong.
        min = 0x80;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
        cp = c & 0x07;
    } else return 0;
    // Must come before the loop, which would otherwise read past the end of a name cut inside a
    // sequence.
    if (n < len) return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are stray bytes too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const int len = Utf8SequenceLength(p + i, n - i);
        if (len == 0) {
            // Only one byte is consumed, so the next may still start a valid sequence: E2 82 41
            // gives U+DCE2, U+DC82 and "A".
            out += QChar(char16_t(kRawBase + p[i]));
            ++i;
        } else {
            out += QString::fromUtf8(reinterpret_cast<const char*>(p + i), len);
            i += len;
        }
    }
    return out;
}

QByteArray FileNameBytes(const QString& name) {
    if (!HasRawBytes(name)) return name.toUtf8();
    QByteArray out;
    out.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - kRawBase);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            out += name.mid(i, 2).toUtf8();
            ++i;
        } else {
            out += QString(QChar(u)).toUtf8();
        }
    }
    return out;
}

bool HasRawBytes(const QString& name) {
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        // U+10080 is the pair D800 DC80; without this skip its second half would pass for the
        // stray byte 0x80.
        if (QChar::isHighSurrogate(u) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (u >= 0xDC80 && u <= 0xDCFF) return true;
    }
    return false;
}

QString DisplayFileName(const QString& name) {
    if (!HasRawBytes(name)) return name;
    QString out;
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        // A character beyond U+FFFF is a pair whose second half may lie in the stray bytes' range.
        if (QChar::isHighSurrogate(u) && i + 1 < n && name.at(i + 1).isLowSurrogate()) {
            out += name.mid(i, 2);
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += QStringLiteral("\\x%1").arg(unsigned(u - kRawBase), 2, 16, QChar(u'0'));
        } else {
            out += QChar(u);
        }
    }
    return out;
}

bool FileNameExists(const QString& name) {
    struct stat st {};
    // Any failure of stat counts as no, so a link whose target is gone does not exist here.
    return !name.isEmpty() && ::stat(FileNameBytes(name).constData(), &st) == 0;
}

bool IsRegularFileName(const QString& name) {
    struct stat st {};
    return !name.isEmpty() && ::stat(FileNameBytes(name).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace kav

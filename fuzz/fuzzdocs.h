#pragma once
// Helpers of the fuzz targets that run whole commands on odd texts: the command line in-process
// (arguments as bytes, as main() takes them) and the checks of what the commands wrote: XML that
// an XML reader reads to its end, text that is UTF-8 without control characters.

#include "fuzz/fuzzutil.h"

#include "cli/cli.h"
#include "core/base/filename.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextStream>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kavfuzz {

// A finding: what failed, on standard error, then the crash the fuzzer records.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "finding: %s\n", what);
    __builtin_trap();
}

// The application the drawing needs, made once without a display.
inline void NeedGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Destroyed at exit with the other statics, so that the font database is given back.
    static const bool platform = [] { return qputenv("QT_QPA_PLATFORM", "offscreen"); }();
    static QGuiApplication app(argc, argv);
    (void)platform;
}

// Runs kavsoft-cli on arguments given as bytes; standard output into *out when given.
inline int Cli(const std::vector<QByteArray>& argv, QByteArray* out = nullptr) {
    QStringList args;
    for (const QByteArray& a : argv) args << kav::FileNameFromBytes(a);
    QByteArray outBytes, errBytes;
    QBuffer outDevice(&outBytes), errDevice(&errBytes);
    outDevice.open(QIODevice::WriteOnly);
    errDevice.open(QIODevice::WriteOnly);
    QTextStream o(&outDevice), e(&errDevice);
    const int rc = kav::cli::Main(args, o, e);
    o.flush();
    if (out) *out = outBytes;
    return rc;
}

// True when the bytes are a well-formed XML document.
inline bool WellFormedXml(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    bool element = false;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement) element = true;
    return element && !r.hasError();
}

// True when the bytes are UTF-8 and hold no control character but tab, line feed and return.
inline bool CleanUtf8(const QByteArray& bytes) {
    for (const char c : bytes)
        if (c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}

// The entries of a zip package whose names end in ".xml" or ".rels", unpacked, found by its
// central directory (zip64 too); false when the package cannot be read.
inline bool XmlEntries(const QByteArray& zip, std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    const auto le = [&zip](qsizetype at, int bytes) {
        quint64 v = 0;
        if (at < 0 || at + bytes > zip.size()) return ~quint64(0);
        for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | quint8(zip[at + k]);
        return v;
    };
    qsizetype end = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i)
        if (le(i, 4) == 0x06054b50) {
            end = i;
            break;
        }
    if (end < 0) return false;
    quint64 count = le(end + 10, 2), at = le(end + 16, 4);
    if (count == 0xFFFF || at == 0xFFFFFFFF) {
        const qsizetype locator = end - 20;
        if (le(locator, 4) != 0x07064b50) return false;
        const qsizetype end64 = qsizetype(le(locator + 8, 8));
        if (le(end64, 4) != 0x06064b50) return false;
        count = le(end64 + 32, 8);
        at = le(end64 + 48, 8);
    }
    for (quint64 n = 0; n < count; ++n) {
        const qsizetype c = qsizetype(at);
        if (le(c, 4) != 0x02014b50) return false;
        const int method = int(le(c + 10, 2));
        quint64 packed = le(c + 20, 4), size = le(c + 24, 4), local = le(c + 42, 4);
        const int nameLength = int(le(c + 28, 2)), extra = int(le(c + 30, 2)), comment = int(le(c + 32, 2));
        const QByteArray name = zip.mid(c + 46, nameLength);
        // The zip64 field holds, in this order, what did not fit.
        qsizetype x = c + 46 + nameLength;
        const qsizetype extraEnd = x + extra;
        while (x + 4 <= extraEnd) {
            const int id = int(le(x, 2)), length = int(le(x + 2, 2));
            if (id == 1) {
                qsizetype v = x + 4;
                if (size == 0xFFFFFFFF) size = le(v, 8), v += 8;
                if (packed == 0xFFFFFFFF) packed = le(v, 8), v += 8;
                if (local == 0xFFFFFFFF) local = le(v, 8);
            }
            x += 4 + length;
        }
        at = quint64(extraEnd + comment);
        if (le(qsizetype(local), 4) != 0x04034b50) return false;
        const qsizetype data = qsizetype(local) + 30 + qsizetype(le(qsizetype(local) + 26, 2)) +
                               qsizetype(le(qsizetype(local) + 28, 2));
        if (data + qsizetype(packed) > zip.size() || size > (quint64(256) << 20)) return false;
        if (!name.endsWith(".xml") && !name.endsWith(".rels")) continue;
        QByteArray xml;
        if (method == 0) {
            xml = zip.mid(data, qsizetype(packed));
        } else if (method == 8) {
            xml.resize(qsizetype(size));
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            z.avail_in = uInt(packed);
            z.next_out = reinterpret_cast<Bytef*>(xml.data());
            z.avail_out = uInt(size);
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc != Z_STREAM_END || z.total_out != size) return false;
        } else {
            return false;
        }
        entries.emplace_back(name, xml);
    }
    return !entries.empty();
}

// Writes `bytes` to the file of the work directory named by the bytes `name` (any but '/', as a
// log's own name may be) and returns its path; empty when it cannot be made.
inline QString WriteNamedFile(const QByteArray& name, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(WorkDir()) + '/' + name;
    std::remove(path.constData());
    FILE* out = std::fopen(path.constData(), "wb");
    if (!out) return {};
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
    std::fclose(out);
    return kav::FileNameFromBytes(path);
}

// The file's whole content.
inline QByteArray ReadBack(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of an input, split at NUL bytes: field k, or empty.
inline QByteArray Field(const QList<QByteArray>& fields, int k) { return k < fields.size() ? fields[k] : QByteArray(); }

// Bytes without the ones that would change the structure of the file they are written into.
inline QByteArray Without(QByteArray bytes, const char* chars) {
    for (const char* c = chars; *c; ++c) bytes.replace(*c, ' ');
    return bytes;
}

// A log of 20 lines of two channels (the first named by the bytes `channel`, then Y), named by
// `name` and titled `title`, with the comment `comment` on line `commentLine` and `extra` (a whole
// trailing field, or empty) on line 12; the first channel's values cycle through
// 0..valueCycle-1. Line ends and what would end a field are taken out of the texts, '/' out of
// the name. Returns the path.
inline QString WriteTextsLog(const QByteArray& name, const QByteArray& channel, const QByteArray& comment,
                             const QByteArray& title, int commentLine, int valueCycle, const QByteArray& extra = {}) {
    QByteArray log = "BB Date;\"" + Without(channel, ";\"\r\n").left(2000) + "\";Y;User\n";
    for (int i = 0; i < 20; ++i) {
        log += "17.10.2012 11:40:" + QByteArray::number(10 + i) + ",0;" + QByteArray::number(i % valueCycle) + ";2;";
        if (i == commentLine) log += "C" + Without(comment, "\r\n");
        if (i == 12) log += extra;
        log += '\n';
    }
    log += "#T" + Without(title, "\r\n") + '\n';
    return WriteNamedFile("L" + Without(name, "/").left(200) + ".txt", log);
}

}  // namespace kavfuzz

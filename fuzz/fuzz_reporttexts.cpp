// The survey report of a log whose texts are any bytes, as they reach the commands from outside:
// the client, address, consultant and instrument as arguments (a shell of another locale), the
// remarks file, a comment, a channel name, the title and the log's own file name. A log the
// reader takes is reported in every format (exit 0): the OpenDocument text's XML parts are well
// formed, the HTML is UTF-8 without control characters.
// The input's fields are separated by NUL bytes: client, address, consultant, remarks, comment,
// channel name, title, file name, device.
#include "fuzz/fuzzdocs.h"

#include <QFile>

#include <cstdint>

namespace {

QString WriteLog(const QList<QByteArray>& f) {
    using kavfuzz::Field;
    return kavfuzz::WriteTextsLog(Field(f, 7), Field(f, 5), Field(f, 4), Field(f, 6), 3, 7, "Cthe second place");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavfuzz::NeedGuiApplication();
    const QList<QByteArray> f = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString log = WriteLog(f);
    if (log.isEmpty()) return 0;
    const QByteArray logBytes = kav::FileNameBytes(log);
    // A log the reader refuses is the log reader's target, not this one's.
    if (kavfuzz::Cli({"info", logBytes}) != 0) {
        std::remove(logBytes.constData());
        return 0;
    }
    const QByteArray remarks = kavfuzz::Field(f, 3);
    const QString remarksFile = kavfuzz::InputFile(reinterpret_cast<const uint8_t*>(remarks.constData()),
                                                   size_t(remarks.size()), QStringLiteral("remarks.txt"));
    const QByteArray dir = QFile::encodeName(kavfuzz::WorkDir());
    for (const char* format : {"odt", "html", "pdf"}) {
        const QByteArray out = dir + "/report." + format;
        const int rc = kavfuzz::Cli({"report", logBytes, out, "--show", "all", "--sections", "summary,comments", "--client",
                                     kavfuzz::Field(f, 0), "--address", kavfuzz::Field(f, 1), "--consultant",
                                     kavfuzz::Field(f, 2), "--device", kavfuzz::Field(f, 8), "--remarks",
                                     QFile::encodeName(remarksFile)});
        if (rc != 0) kavfuzz::Fail("report refused");  // every text is decoded, nothing is refused
        const QByteArray written = kavfuzz::ReadBack(QString::fromUtf8(out));
        if (QByteArray(format) == "odt") {
            std::vector<std::pair<QByteArray, QByteArray>> parts;
            if (!kavfuzz::XmlEntries(written, parts)) kavfuzz::Fail("ODT unreadable");
            for (const auto& [name, xml] : parts)
                if (!kavfuzz::WellFormedXml(xml)) kavfuzz::Fail("ODT part not well formed");
        } else if (QByteArray(format) == "html") {
            if (!kavfuzz::CleanUtf8(written)) kavfuzz::Fail("HTML not clean UTF-8");
        } else if (!written.startsWith("%PDF-")) {
            kavfuzz::Fail("no PDF");
        }
    }
    std::remove(logBytes.constData());
    return 0;
}

// The other writers of a log whose texts are any bytes (a comment, a channel name, the title,
// the log's own file name): the KML along a track, the graph as SVG, the workbook, the CSV and
// the JSON of info. A log the reader takes is written by each (exit 0): every XML document (KML,
// SVG, the workbook's parts) is well formed, JSON and CSV are UTF-8.
// The input's fields are separated by NUL bytes: comment, channel name, title, file name.
#include "fuzz/fuzzdocs.h"

#include <QFile>
#include <QJsonDocument>

#include <cstdint>

namespace {

const char* const kTrack =
    "<gpx version=\"1.1\"><trk><trkseg>"
    "<trkpt lat=\"48.10\" lon=\"11.50\"><time>2012-10-17T11:40:00Z</time></trkpt>"
    "<trkpt lat=\"48.11\" lon=\"11.51\"><time>2012-10-17T11:40:20Z</time></trkpt>"
    "<trkpt lat=\"48.12\" lon=\"11.53\"><time>2012-10-17T11:40:40Z</time></trkpt>"
    "</trkseg></trk></gpx>\n";

QString WriteLog(const QList<QByteArray>& f) {
    using kavfuzz::Field;
    return kavfuzz::WriteTextsLog(Field(f, 3), Field(f, 1), Field(f, 0), Field(f, 2), 4, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kavfuzz::NeedGuiApplication();
    static const QString gpx = kavfuzz::InputFile(reinterpret_cast<const uint8_t*>(kTrack), std::strlen(kTrack),
                                                  QStringLiteral("t.gpx"));
    const QList<QByteArray> f = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    const QString log = WriteLog(f);
    if (log.isEmpty()) return 0;
    const QByteArray logBytes = kav::FileNameBytes(log);
    QByteArray json;
    if (kavfuzz::Cli({"info", logBytes}, &json) != 0) {  // refused: the log reader's target
        std::remove(logBytes.constData());
        return 0;
    }
    QJsonParseError parsed{};
    QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError || json.contains("\\ud")) kavfuzz::Fail("info: JSON");

    const QByteArray dir = QFile::encodeName(kavfuzz::WorkDir());
    if (kavfuzz::Cli({"kml", logBytes, QFile::encodeName(gpx), dir + "/o.kml", "--step", "1"}) != 0)
        kavfuzz::Fail("kml refused");
    if (!kavfuzz::WellFormedXml(kavfuzz::ReadBack(QString::fromUtf8(dir + "/o.kml")))) kavfuzz::Fail("KML not well formed");
    if (kavfuzz::Cli({"graph", logBytes, dir + "/o.svg", "--show", "all", "--width", "400", "--height", "200"}) != 0)
        kavfuzz::Fail("graph refused");
    if (!kavfuzz::WellFormedXml(kavfuzz::ReadBack(QString::fromUtf8(dir + "/o.svg")))) kavfuzz::Fail("SVG not well formed");
    if (kavfuzz::Cli({"export", logBytes, dir + "/o.xlsx"}) != 0) kavfuzz::Fail("workbook refused");
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    if (!kavfuzz::XmlEntries(kavfuzz::ReadBack(QString::fromUtf8(dir + "/o.xlsx")), parts))
        kavfuzz::Fail("workbook unreadable");
    for (const auto& [name, xml] : parts)
        if (!kavfuzz::WellFormedXml(xml)) kavfuzz::Fail("workbook part not well formed");
    if (kavfuzz::Cli({"export", logBytes, dir + "/o.csv"}) != 0) kavfuzz::Fail("CSV refused");
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(kavfuzz::ReadBack(QString::fromUtf8(dir + "/o.csv")));
    if (utf8.hasError()) kavfuzz::Fail("CSV not UTF-8");
    std::remove(logBytes.constData());
    return 0;
}

/*
 * Guesses what a file holds from its leading bytes and uses that to say whether it may be written
 * over. OutputRefusal first compares the output's device and inode with those of each input, then
 * has FileContentOfFile read the start of the output and sets the kind found against the kind
 * about to be written. FileContentOf tries its tests in a fixed order and the first match wins. An
 * empty answer means no objection, so callers have to ask before they open the output, while its
 * old bytes are still there.
 */
#include "core/ops/outputcheck.h"

#include "core/base/filename.h"
#include "core/base/inputfile.h"
#include "core/base/kavtypes.h"
#include "core/text/texts.h"

#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>

namespace kav {
namespace {

constexpr qint64 kSniffBytes = 4096;

// The lines of the first bytes, without their line ends (the last one may be cut off).
QList<QByteArray> FirstLines(const QByteArray& bytes, int count) {
    QList<QByteArray> lines;
    // A UTF-8 byte order mark is skipped, as IsLogHeader would take its bytes for unprintable unit
    // codes and refuse the line.
    qsizetype at = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < bytes.size() && lines.size() < count) {
        qsizetype end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        lines << bytes.mid(at, end - at);
        at = end;
        // CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives "a", an empty line and "b".
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
    return lines;
}

// The analyser's log: the unit codes (one printable character per channel), a blank, the word
// of the time column, then the channels' names: "BBBBEU Date;X;...;User".
bool IsLogHeader(const QByteArray& line) {
    const qsizetype blank = line.indexOf(' ');
    if (blank < 1 || blank > 128) return false;
    for (qsizetype i = 0; i < blank; ++i)
        if (line[i] <= ' ' || line[i] > '~' || line[i] == ';') return false;
    const qsizetype semicolon = line.indexOf(';', blank);
    // Without a semicolon the index is -1, which fails here too.
    if (semicolon <= blank + 1) return false;  // no word for the time column
    for (qsizetype i = blank + 1; i < semicolon; ++i)
        if (line[i] == ' ') return false;  // words of a sentence, not a header
    return line.count(';') >= 2;
}

// A multi-point file: the codes, then ";Punkt;NAME;...", and point lines "P1;...".
bool IsMultiPoint(const QList<QByteArray>& lines) {
    if (lines.size() < 2 || lines[0].count(';') < 2) return false;
    const qsizetype semicolon = lines[0].indexOf(';');
    for (qsizetype i = 0; i < semicolon; ++i)
        if (lines[0][i] <= ' ' || lines[0][i] > '~') return false;
    QByteArray point = lines[1].trimmed();
    if (point.startsWith('"')) point.remove(0, 1);
    if (!point.startsWith('P')) return false;
    qsizetype i = 1;
    while (i < point.size() && point[i] >= '0' && point[i] <= '9') ++i;
    // At least one digit and then a ';' or a quote are needed: "P12;" stops at i = 3 and passes,
    // "P;" stays at 1 and fails.
    return i > 1 && i < point.size() && (point[i] == ';' || point[i] == '"');
}

bool IsGpx(const QByteArray& bytes) {
    QXmlStreamReader r(bytes);
    // Only the root element counts, so text cut off after it does no harm; a parse error ends the
    // loop through atEnd().
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement) return r.name() == u"gpx";
    return false;
}

QString KindName(TFileContent kind) {
    switch (kind) {
    case TFileContent::Recording: return Tr(TextId::KindRecording);
    case TFileContent::Gpx: return Tr(TextId::KindGpxTrack);
    case TFileContent::MultiPoint: return Tr(TextId::KindMultiPointFile);
    case TFileContent::Sound: return Tr(TextId::KindSoundFile);
    case TFileContent::Other: break;
    }
    return {};
}

}  // namespace

TFileContent FileContentOf(const QByteArray& firstBytes) {
    if (firstBytes.startsWith("RIFF") && firstBytes.mid(8, 4) == "WAVE") return TFileContent::Sound;
    const QList<QByteArray> lines = FirstLines(firstBytes, 2);
    if (lines.isEmpty()) return TFileContent::Other;
    if (IsLogHeader(lines[0])) return TFileContent::Recording;
    if (IsMultiPoint(lines)) return TFileContent::MultiPoint;
    // The plain search spares an XML parse when the name does not occur at all.
    if (firstBytes.contains("gpx") && IsGpx(firstBytes)) return TFileContent::Gpx;
    return TFileContent::Other;
}

TFileContent FileContentOfFile(const QString& fileName) {
    QFile f;
    try {
        OpenRegularFile(f, fileName);
    } catch (const KavError&) {
        return TFileContent::Other;
    }
    return FileContentOf(f.read(kSniffBytes));
}

QString OutputRefusal(const QString& output, const QStringList& inputs, TFileContent writes) {
    struct stat out {};
    if (output.isEmpty() || ::stat(FileNameBytes(output).constData(), &out) != 0 || !S_ISREG(out.st_mode)) return {};
    for (const QString& input : inputs) {
        struct stat in {};
        // An input that cannot be examined cannot be matched and is passed over.
        if (input.isEmpty() || ::stat(FileNameBytes(input).constData(), &in) != 0) continue;
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            return Tr(TextId::OutputIsAnInput).arg(DisplayFileName(output), DisplayFileName(input));
    }
    const TFileContent holds = FileContentOfFile(output);
    if (holds != TFileContent::Other && holds != writes)
        return Tr(TextId::OutputWouldReplaceKind).arg(DisplayFileName(output), KindName(holds));
    return {};
}

}  // namespace kav

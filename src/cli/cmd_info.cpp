// kavsoft-cli info: what the loader makes of a log.
#include "recordingcli.h"

#include "io/wavefile.h"
#include "ops/preparerecording.h"

#include <QFileInfo>
#include <QJsonArray>

#include <cstdint>
#include <cstring>

namespace kav::cli {
namespace {

QString ColorText(TColorRGB c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QChar(u'0')); }

int RunInfo(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("samples")));
    if (!ParseOrHelp(p, args, InfoCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, InfoCommand()).at(0);
    const bool samples = p.isSet(QStringLiteral("samples"));

    TRecording rec;
    if (!LoadForCommand(rec, path, kStatisticsWidth, io)) return ExitFailed;

    QJsonObject doc;
    doc[QStringLiteral("DocumentFileName")] = rec.DocumentFileName;
    doc[QStringLiteral("Title")] = rec.Title;
    doc[QStringLiteral("ViewFrom")] = rec.ViewFrom;
    doc[QStringLiteral("ViewTo")] = rec.ViewTo;
    doc[QStringLiteral("SampleCount")] = rec.SampleCount();
    doc[QStringLiteral("FirstTime")] = rec.SampleCount() ? JsonTime(rec.TimeAxis.front()) : QJsonValue();
    doc[QStringLiteral("LastTime")] = rec.SampleCount() ? JsonTime(rec.TimeAxis.back()) : QJsonValue();

    QJsonArray channels;
    for (const auto& ch : rec.Channels) {
        QJsonObject c;
        c[QStringLiteral("Name")] = ch->Name;
        c[QStringLiteral("DisplayName")] = ch->DisplayName();
        c[QStringLiteral("UnitCode")] = QString(QChar::fromLatin1(ch->UnitCode));
        c[QStringLiteral("UnitText")] = ch->UnitText;
        c[QStringLiteral("Color")] = ColorText(ch->Color);
        c[QStringLiteral("SampleCount")] = ch->SampleCount();
        QJsonArray marks;
        // Marks are rare: skip eight unmarked samples at a time.
        const std::uint8_t* m = ch->EventMarks.data();
        const std::size_t n = ch->EventMarks.size();
        for (std::size_t j = 0; j < n;) {
            std::uint64_t word = 0;
            if (j + 8 <= n && (std::memcpy(&word, m + j, 8), word == 0)) {
                j += 8;
                continue;
            }
            if (m[j]) marks.append(qint64(j));
            ++j;
        }
        c[QStringLiteral("EventMarks")] = marks;
        c[QStringLiteral("StatParams")] = QJsonObject{{QStringLiteral("Kind"), int(ch->StatParams.Kind)},
                                                      {QStringLiteral("Threshold"), JsonNumber(ch->StatParams.Threshold)}};
        if (samples) {
            QJsonArray values;
            for (float v : ch->Values) values.append(JsonFloat(v));
            c[QStringLiteral("Values")] = values;
        }
        channels.append(c);
    }
    doc[QStringLiteral("Channels")] = channels;

    QJsonArray comments;
    for (const auto& k : rec.Comments)
        if (!k.Text.isEmpty())
            comments.append(QJsonObject{{QStringLiteral("SampleIndex"), k.SampleIndex}, {QStringLiteral("Text"), k.Text}});
    doc[QStringLiteral("Comments")] = comments;

    QJsonArray audio;
    for (const auto& a : rec.AudioComments)
        audio.append(QJsonObject{{QStringLiteral("SampleIndex"), a->SampleIndex},
                                 {QStringLiteral("FileName"), QFileInfo(a->FileName).fileName()},
                                 {QStringLiteral("StartTime"), JsonTime(a->StartTime)},
                                 {QStringLiteral("EndTime"), JsonTime(a->EndTime)},
                                 {QStringLiteral("EnvelopeCells"), qint64(a->Envelope.size())}});
    doc[QStringLiteral("AudioComments")] = audio;

    if (samples) {
        QJsonArray times;
        for (double t : rec.TimeAxis) times.append(JsonTime(t));
        doc[QStringLiteral("TimeAxis")] = times;
    }
    PrintJson(io, doc);
    return ExitOk;
}

}  // namespace

const Command& InfoCommand() {
    static const Command c{"info", "LOG [--samples]   what the loader reads from a log (JSON)",
                           "Usage: kavsoft-cli info LOG [--samples]\n"
                           "Loads LOG with the viewer's loader and prints its recording as JSON: file name, title,\n"
                           "view range, sample count, first and last time, the channels (name, unit, colour, event\n"
                           "marks, edge criterion), the comments and the audio comments. The edge criterion is as the\n"
                           "load's statistics of the view leave it: an automatic one carries its computed threshold.\n"
                           "Times are the analyser's wall-clock times as stored, never shifted by the machine's zone.\n"
                           "  --samples   also every value of every channel and the time axis\n"
                           "Exit status: 0 success, 1 the file was refused (the message is printed), 2 wrong usage.\n",
                           RunInfo};
    return c;
}

}  // namespace kav::cli

// kavsoft-cli info: what the loader makes of a log.
#include "cli/recordingcli.h"
#include "core/base/filename.h"

#include "core/model/audiocomment.h"
#include "core/ops/preparerecording.h"

#include <QFileInfo>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kav::cli {
namespace {

// Prints a loaded recording as one JSON object, streamed piece by piece instead of being built in
// memory first. RunInfo loads the log and then walks through audio comments, channels, comments
// and general fields; since the writer only moves forward, the order of the calls is the order of
// the output. Long arrays go through ParallelArray, whose callback writes a range of elements to a
// partial writer. ColorText keeps the low 24 bits of a colour and pads them to six hex digits, so
// 255 becomes #0000ff.
QString ColorText(TColorRGB c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QChar(u'0')); }

int RunInfo(const QStringList& args, Io& io) {
    QCommandLineParser p;
    p.addOption(QCommandLineOption(QStringLiteral("samples")));
    if (!ParseOrHelp(p, args, InfoCommand(), io)) return ExitOk;
    const QString path = Positionals(p, 1, InfoCommand()).at(0);
    const bool samples = p.isSet(QStringLiteral("samples"));

    TRecording rec;
    TViewState view;
    TStatsCache cache;
    LoadForCommand(rec, view, cache, path, kStatisticsWidth, io);

    // Written as it is produced, the keys of each object in QJsonObject's (sorted) order.
    JsonStreamWriter w = JsonOutput(io);
    w.BeginObject();
    w.Key("AudioComments");
    w.BeginArray();
    for (const auto& a : rec.AudioComments) {
        w.BeginObject();
        w.Key("EndTime");
        JsonTime(w, a->EndTime);
        w.IntegerField("EnvelopeCells", qint64(a->Envelope.size()));
        // Only the last part of the path is printed, so the output does not show the folder of the
        // audio file.
        w.StringField("FileName", QFileInfo(a->FileName).fileName());
        w.IntegerField("SampleIndex", a->SampleIndex);
        w.Key("StartTime");
        JsonTime(w, a->StartTime);
        w.EndObject();
    }
    w.EndArray();

    w.Key("Channels");
    w.BeginArray();
    for (const auto& ch : rec.Channels) {
        w.BeginObject();
        w.StringField("Color", ColorText(ch->Color));
        w.StringField("DisplayName", ch->DisplayName());
        w.Key("EventMarks");
        w.BeginArray();
        // Marks are rare: skip eight unmarked samples at a time.
        const std::uint8_t* m = ch->EventMarks().data();
        const std::size_t n = ch->EventMarks().size();
        // The step is not fixed: j moves by 8 over an empty block and by 1 otherwise. With 20
        // samples and a single mark at 9, it jumps from 0 to 8, steps through 8 and 9, jumps from
        // 10 to 18 and ends with single steps.
        for (std::size_t j = 0; j < n;) {
            std::uint64_t word = 0;
            // The length test comes first so that the copy never reads past the end; the last few
            // samples are checked one at a time. memcpy allows the eight bytes to start at any
            // address, which matters because j need not be a multiple of 8 after single steps.
            if (j + 8 <= n && (std::memcpy(&word, m + j, 8), word == 0)) {
                j += 8;
                continue;
            }
            // Writes the index of the sample and not the value of the mark, so the array lists
            // positions in rising order.
            if (m[j]) w.Integer(qint64(j));
            ++j;
        }
        w.EndArray();
        w.StringField("Name", ch->Name);
        w.IntegerField("SampleCount", ch->SampleCount());
        w.Key("StatParams");
        w.BeginObject();
        w.IntegerField("Kind", int(ch->Criterion.Kind));
        w.DoubleField("Threshold", ch->Criterion.Threshold);
        w.EndObject();
        w.StringField("UnitCode", QString(QChar::fromLatin1(ch->UnitCode)));
        w.StringField("UnitText", ch->UnitText);
        if (samples) {
            w.Key("Values");
            const float* values = ch->Values().data();
            // The range is half open, first included and last not. Elements must be written to
            // part and not to w, as blocks may be produced at the same time and are joined in
            // order.
            w.ParallelArray(ch->Values().size(), [values](std::size_t first, std::size_t last, JsonStreamWriter& part) {
                for (std::size_t i = first; i < last; ++i) part.Float(values[i]);
            });
        }
        w.EndObject();
    }
    w.EndArray();

    w.Key("Comments");
    // In blocks on the cores: a comment on every line of a long log is most of the output.
    std::vector<int> live;
    // Empty comments are dropped beforehand so that each position handed to the callback gives
    // exactly one array element. If only comments 0 and 2 of three have text, live holds 0 and 2
    // and the array has two elements.
    for (int k = 0; k < rec.Comments.size(); ++k)
        if (!rec.Comments[k].IsEmpty()) live.push_back(k);
    w.ParallelArray(live.size(), [&](std::size_t first, std::size_t last, JsonStreamWriter& part) {
        for (std::size_t j = first; j < last; ++j) {
            // j counts within live; live[j] leads back to the comment's place in the recording.
            const TCommentList::Item k = rec.Comments[live[j]];
            part.BeginObject();
            part.IntegerField("SampleIndex", k.SampleIndex);
            part.Key("Text");
            part.Utf8(k.Utf8);
            part.EndObject();
        }
    });

    w.StringField("DocumentFileName", DisplayFileName(rec.DocumentFileName));
    w.Key("FirstTime");
    // front() and back() are undefined on an empty axis, so a recording without samples gets null
    // for both times. The keys are written either way, so a reader can rely on them being there.
    if (rec.SampleCount()) JsonTime(w, rec.TimeAxis.front());
    else w.Null();
    w.Key("LastTime");
    if (rec.SampleCount()) JsonTime(w, rec.TimeAxis.back());
    else w.Null();
    w.IntegerField("SampleCount", rec.SampleCount());
    // The time axis and the channel values hang on the same option, so the two appear together and
    // can be matched by index.
    if (samples) {
        w.Key("TimeAxis");
        const double* times = rec.TimeAxis.data();
        w.ParallelArray(rec.TimeAxis.size(), [times](std::size_t first, std::size_t last, JsonStreamWriter& part) {
            for (std::size_t i = first; i < last; ++i) JsonTime(part, times[i]);
        });
    }
    w.StringField("Title", rec.Title);
    // No view options are taken here, so this is the range as the load left it.
    w.IntegerField("ViewFrom", view.ViewFrom);
    w.IntegerField("ViewTo", view.ViewTo);
    w.EndObject();
    return ExitOk;
}

}  // namespace

const Command& InfoCommand() {
    // Initialized on first use and kept until the program ends, so callers may hold on to the
    // reference.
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

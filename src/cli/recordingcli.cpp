/*
 * Shared steps of the commands that work on one recording: loading it, applying view and graph
 * options, computing statistics and writing PNG or JSON. A command loads first, because the option
 * functions check indices against the loaded recording and take their defaults from the prepared
 * view. Malformed options throw UsageError and unusable files KavError, while a well-formed index
 * outside the recording is printed and returned as false, which the caller must turn into its exit
 * code.
 */
#include "cli/recordingcli.h"

#include "core/base/atomicfile.h"
#include "core/io/logreader.h"
#include "core/model/datetime.h"
#include "core/view/viewstats.h"
#include "core/ops/preparerecording.h"
#include "core/text/texts.h"

#include <QBuffer>

#include <charconv>
#include <cmath>

namespace kav::cli {

// On return rec is loaded and view prepared for it; any other outcome throws. Warnings do not stop
// the command.
void LoadForCommand(TRecording& rec, TViewState& view, const TStatsCache& cache, const QString& path, int width, Io& io) {
    // Taken before LoadFile replaces the recording, since PrepareRecording needs the channels
    // shown until then.
    const ShownChannels before = ShownChannelsOf(rec, view);
    const LoadResult r = LoadFile(rec, path);
    switch (r.outcome) {
    case LoadOutcome::Loaded:
        PrepareRecording(rec, view, cache, before, width);
        for (const QString& w : r.warnings) PrintError(io, w);
        return;
    case LoadOutcome::InvalidFile: throw KavError(r.message);
    case LoadOutcome::MultiPoint: throw KavError(Tr(TextId::CliMultiPointNotRecording).arg(path));
    case LoadOutcome::Document: throw KavError(path + QStringLiteral(": ") + Tr(TextId::SummaryDocument));
    }
}

void AddViewOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("show"), QStringLiteral("shown channels"), QStringLiteral("LIST")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("from"), QStringLiteral("first sample of the view"), QStringLiteral("I")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("to"), QStringLiteral("last sample of the view"), QStringLiteral("J")));
}

bool ApplyViewOptions(const QCommandLineParser& p, const TRecording& rec, TViewState& view, Io& io, bool showAll) {
    // The current view supplies the missing end, so --from 100 alone keeps ViewTo.
    const int from = ParseIntOption(p, QStringLiteral("from"), view.ViewFrom);
    const int to = ParseIntOption(p, QStringLiteral("to"), view.ViewTo);
    if (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) {
        // Both ends are inclusive: with a LastIndex of 999, 0 to 999 passes and a --to of 1000 is
        // refused.
        if (from < 0 || to > rec.LastIndex() || from > to) {
            io.err << Tr(TextId::CliViewOutside).arg(from).arg(to).arg(rec.LastIndex()) << "\n";
            return false;
        }
        view.ViewFrom = from;
        view.ViewTo = to;
    }
    // Starts with every channel off, so "none" needs no work. The view receives the set only at
    // the end, and a bad item in --show leaves its channels as they were.
    std::array<bool, kMaxChannels> shown{};
    if (p.isSet(QStringLiteral("show"))) {
        const QString list = p.value(QStringLiteral("show"));
        if (list == u"all") {
            for (int i = 0; i < rec.ChannelCount(); ++i) shown[std::size_t(i)] = true;
        } else if (list != u"none") {
            for (const QString& item : list.split(u',')) {
                bool ok = false;
                const int i = item.trimmed().toInt(&ok);
                if (!ok) throw UsageError{Tr(TextId::CliShowNotIndex).arg(list)};
                if (i < 0 || i >= rec.ChannelCount()) {
                    io.err << Tr(TextId::NoSuchChannel).arg(i).arg(rec.ChannelCount()) << "\n";
                    return false;
                }
                shown[std::size_t(i)] = true;
            }
        }
    } else if (showAll) {
        for (int i = 0; i < rec.ChannelCount(); ++i) shown[std::size_t(i)] = true;
    } else if (rec.ChannelCount() > 0) {
        shown[0] = true;
    }
    view.ChannelShown = shown;
    return true;
}

void AddStatsWidthOption(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("graph width"), QStringLiteral("W")));
}

// A width given must be at least 1; 0 and negative numbers are usage errors.
int StatsWidth(const QCommandLineParser& p) {
    const int width = ParseIntOption(p, QStringLiteral("width"), kViewerGraphWidth);
    if (width < 1) throw UsageError{Tr(TextId::CliWidthAtLeastOne)};
    return width;
}

void AddGraphStateOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("selected"), QStringLiteral("selected channel"), QStringLiteral("I")));
    parser.addOption(QCommandLineOption(QStringLiteral("edges")));
    parser.addOption(QCommandLineOption(QStringLiteral("white")));
    parser.addOption(QCommandLineOption(QStringLiteral("top"), QStringLiteral("manual top"), QStringLiteral("N")));
}

bool ApplyGraphStateOptions(const QCommandLineParser& p, const TRecording& rec, TViewState& view, Io& io, GraphOptions& opt) {
    const int selected = ParseIntOption(p, QStringLiteral("selected"), 0);
    const int top = ParseIntOption(p, QStringLiteral("top"), view.ManualTop);
    // -1 passes as well as the channel indices. The test comes before any assignment, so a refused
    // index leaves view and opt unchanged.
    if (selected < -1 || selected >= rec.ChannelCount()) {
        io.err << Tr(TextId::NoSuchChannel).arg(selected).arg(rec.ChannelCount()) << "\n";
        return false;
    }
    view.SelectedChannel = selected;
    view.ManualTop = top;
    opt.showEdges = p.isSet(QStringLiteral("edges"));
    opt.whiteBackground = p.isSet(QStringLiteral("white"));
    return true;
}

TViewStats UpdateViewStats(TRecording& rec, const TViewState& view, const TStatsCache& cache, bool allChannels, int width) {
    return makestats(rec, view, cache, allChannels, width);
}

// Encoded in memory first, so a failed encoding never touches the file at path.
void WritePng(const QImage& img, const QString& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) throw KavError(Tr(TextId::CliPictureNotEncoded).arg(path));
    WriteFileAtomically(path, bytes);
}

JsonStreamWriter JsonOutput(Io& io) {
    // The sink holds a reference to io, which must outlive the returned writer.
    return JsonStreamWriter([&io](const char* data, std::size_t size) {
        // Standard output takes the bytes as they are; a text stream (in tests) takes the text.
        if (QIODevice* device = io.out.device()) {
            // The JSON goes round the text stream's buffer, so text already waiting there has to
            // leave first to keep the order.
            io.out.flush();
            device->write(data, qint64(size));
        } else {
            io.out << QString::fromUtf8(data, qsizetype(size));
        }
    });
}

// Writes the time as a JSON string of the form 2024-05-01T22:00:00.000.
void JsonTime(JsonStreamWriter& w, TDateTime t) {
    // IsoDateTimeText's digits without a QString for each of a long time axis.
    const DateTimeParts p = DecodeDateTime(t);
    // The fixed layout below has room for exactly four year digits, two for each other part and
    // three for milliseconds; anything else takes the general formatter.
    const bool plain = p.year >= 0 && p.year <= 9999 && p.month >= 0 && p.month < 100 && p.day >= 0 && p.day < 100 &&
                       p.hour >= 0 && p.hour < 100 && p.minute >= 0 && p.minute < 100 && p.second >= 0 && p.second < 100 &&
                       p.msec >= 0 && p.msec < 1000;
    if (!plain) return w.String(IsoDateTimeText(t));
    // Exactly the 23 characters of the text with no terminating zero; the string_view carries the
    // length.
    char b[23];
    const auto two = [&b](int at, int v) {
        b[at] = char('0' + v / 10);
        b[at + 1] = char('0' + v % 10);
    };
    // The year goes in as two pairs: 2024 gives 20 and 24.
    two(0, p.year / 100);
    two(2, p.year % 100);
    b[4] = '-';
    two(5, p.month);
    b[7] = '-';
    two(8, p.day);
    b[10] = 'T';
    two(11, p.hour);
    b[13] = ':';
    two(14, p.minute);
    b[16] = ':';
    two(17, p.second);
    b[19] = '.';
    // The hundreds go first and the rest as a pair, which keeps leading zeros: 7 becomes "0" and
    // "07", so "007".
    b[20] = char('0' + p.msec / 100);
    two(21, p.msec % 100);
    w.Latin1(std::string_view(b, sizeof b));
}

}  // namespace kav::cli

#include "recordingcli.h"

#include "io/atomicfile.h"
#include "io/logreader.h"
#include "model/datetime.h"
#include "model/viewstats.h"
#include "ops/preparerecording.h"

#include <QJsonDocument>
#include <QBuffer>

#include <charconv>
#include <cmath>

namespace kav::cli {

bool LoadForCommand(TRecording& rec, const QString& path, int width, Io& io) {
    try {
        const ShownChannels before = ShownChannelsOf(rec);
        const LoadResult r = LoadFile(rec, path);
        switch (r.outcome) {
        case LoadOutcome::Loaded:
            PrepareRecording(rec, before, width);
            for (const QString& w : r.warnings) PrintError(io, w);
            return true;
        case LoadOutcome::InvalidFile: io.err << r.message << "\n"; return false;
        case LoadOutcome::MultiPoint:
            io.err << path << ": a multi-point file; read it with 'kavsoft-cli mp-info' or draw it with 'kavsoft-cli mp-chart'\n";
            return false;
        case LoadOutcome::Document:
            io.err << path << ": a .KRD document holds no recording\n";
            return false;
        }
    } catch (const KavError& e) {
        PrintError(io, e.message());
    }
    return false;
}

void AddViewOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("show"), QStringLiteral("shown channels"), QStringLiteral("LIST")));
    parser.addOption(QCommandLineOption(QStringLiteral("from"), QStringLiteral("first sample of the view"), QStringLiteral("I")));
    parser.addOption(QCommandLineOption(QStringLiteral("to"), QStringLiteral("last sample of the view"), QStringLiteral("J")));
}

bool ApplyViewOptions(const QCommandLineParser& p, TRecording& rec, Io& io, bool showAll) {
    const int from = ParseIntOption(p, QStringLiteral("from"), rec.ViewFrom);
    const int to = ParseIntOption(p, QStringLiteral("to"), rec.ViewTo);
    if (p.isSet(QStringLiteral("from")) || p.isSet(QStringLiteral("to"))) {
        if (from < 0 || to > rec.LastIndex() || from > to) {
            io.err << QStringLiteral("view %1..%2 is not within the samples 0..%3\n").arg(from).arg(to).arg(rec.LastIndex());
            return false;
        }
        rec.ViewFrom = from;
        rec.ViewTo = to;
    }
    std::array<bool, kMaxChannels> shown{};
    if (p.isSet(QStringLiteral("show"))) {
        const QString list = p.value(QStringLiteral("show"));
        if (list == u"all") {
            for (int i = 0; i < rec.ChannelCount(); ++i) shown[std::size_t(i)] = true;
        } else if (list != u"none") {
            for (const QString& item : list.split(u',')) {
                bool ok = false;
                const int i = item.trimmed().toInt(&ok);
                if (!ok) throw UsageError{QStringLiteral("--show: '%1' is not a channel index or 'all'").arg(list)};
                if (i < 0 || i >= rec.ChannelCount()) {
                    io.err << QStringLiteral("no channel %1 (the recording has %2)\n").arg(i).arg(rec.ChannelCount());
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
    rec.ChannelShown = shown;
    return true;
}

void AddStatsWidthOption(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("width"), QStringLiteral("graph width"), QStringLiteral("W")));
}

int StatsWidth(const QCommandLineParser& p) {
    const int width = ParseIntOption(p, QStringLiteral("width"), kViewerGraphWidth);
    if (width < 1) throw UsageError{QStringLiteral("--width must be at least 1")};
    return width;
}

void AddGraphStateOptions(QCommandLineParser& parser) {
    parser.addOption(QCommandLineOption(QStringLiteral("selected"), QStringLiteral("selected channel"), QStringLiteral("I")));
    parser.addOption(QCommandLineOption(QStringLiteral("edges")));
    parser.addOption(QCommandLineOption(QStringLiteral("white")));
    parser.addOption(QCommandLineOption(QStringLiteral("top"), QStringLiteral("manual top"), QStringLiteral("N")));
}

bool ApplyGraphStateOptions(const QCommandLineParser& p, TRecording& rec, Io& io, GraphOptions& opt) {
    const int selected = ParseIntOption(p, QStringLiteral("selected"), 0);
    const int top = ParseIntOption(p, QStringLiteral("top"), rec.ManualTop);
    if (selected < -1 || selected >= rec.ChannelCount()) {
        io.err << QStringLiteral("no channel %1 (the recording has %2)\n").arg(selected).arg(rec.ChannelCount());
        return false;
    }
    rec.SelectedChannel = selected;
    rec.ManualTop = top;
    opt.showEdges = p.isSet(QStringLiteral("edges"));
    opt.whiteBackground = p.isSet(QStringLiteral("white"));
    return true;
}

void PrintError(Io& io, QString message) {
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    io.err << message << "\n";
}

bool UpdateViewStats(TRecording& rec, bool allChannels, int width, Io& io) {
    try {
        makestats(rec, allChannels, width);
        return true;
    } catch (const KavError& e) {
        PrintError(io, e.message());
        return false;
    }
}

bool WritePng(const QImage& img, const QString& path, Io& io) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "PNG")) {
        io.err << path << ": the picture could not be encoded\n";
        return false;
    }
    try {
        WriteFileAtomically(path, bytes);
    } catch (const KavError& e) {
        PrintError(io, e.message());
        return false;
    }
    return true;
}

QJsonValue JsonNumber(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

QJsonValue JsonFloat(float v) {
    if (!std::isfinite(v)) return QJsonValue(QJsonValue::Null);
    // The shortest text of the float, read as a double: printed as that text again.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, r.ptr, d);
    return QJsonValue(d);
}

QJsonValue JsonTime(TDateTime t) { return QJsonValue(IsoDateTimeText(t)); }

void PrintJson(Io& io, const QJsonObject& doc) {
    io.out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
}

}  // namespace kav::cli

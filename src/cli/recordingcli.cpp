#include "recordingcli.h"

#include "io/logreader.h"
#include "model/datetime.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace kav::cli {

bool LoadForCommand(TRecording& rec, const QString& path, int width, Io& io) {
    try {
        const LoadResult r = LoadFile(rec, path, width);
        switch (r.outcome) {
        case LoadOutcome::Loaded: return true;
        case LoadOutcome::InvalidFile: io.err << r.message << "\n"; return false;
        case LoadOutcome::MultiPoint:
            io.err << path << ": a multi-point file (use mp-info or mp-chart)\n";
            return false;
        case LoadOutcome::Document:
            io.err << path << ": a .KRD document holds no recording\n";
            return false;
        }
    } catch (const KavError& e) {
        QString m = e.message();
        m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        io.err << m << "\n";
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
        } else {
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

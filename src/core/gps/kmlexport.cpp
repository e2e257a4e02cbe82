#include "core/gps/kmlexport.h"

#include "core/base/atomicfile.h"
#include "core/base/delimited.h"
#include "core/base/filename.h"
#include "core/base/parallelblocks.h"
#include "core/model/audiocomment.h"
#include "core/model/datetime.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kav {
namespace {

constexpr int kLinesPerPlacemark = 31999;

// XML 1.0 has no place for most control characters; they are dropped from names and texts.
QString XmlSafe(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') continue;
        if (u == 0xFFFE || u == 0xFFFF) continue;
        out += c;
    }
    return out;
}

// A value as the log wrote it (FloatAsPrintedDouble; an average is rounded to a float's precision
// first: no more digits than the samples it comes from), for the values met last on this thread,
// by their bits: a log holds few distinct values, and finding a float's shortest decimal costs
// more than the rest of a point.
struct LoggedTable {
    static constexpr int kSlotBits = 14;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;  // a NaN's bits: never taken from the table
    LoggedTable() { std::fill(std::begin(keys), std::end(keys), kNone); }
    std::uint32_t keys[1 << kSlotBits];
    double values[1 << kSlotBits];
};

double CachedAsLogged(float v) {
    thread_local LoggedTable table;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint32_t slot = (bits * 2654435761u) >> (32 - LoggedTable::kSlotBits);
    if (table.keys[slot] == bits && bits != LoggedTable::kNone) return table.values[slot];
    table.keys[slot] = bits;
    return table.values[slot] = FloatAsPrintedDouble(v);
}

}  // namespace

const char* const kKmlScalingTexts[9] = {"0.0001m", "0.001m", "0.01m", "0.1m", "1m", "10m", "100m", "1000m", "10000m"};

QString KmlColorHex(TColorRGB color) {
    const unsigned bgr = (unsigned(BlueOf(color)) << 16) | (unsigned(GreenOf(color)) << 8) | unsigned(RedOf(color));
    return QStringLiteral("%1").arg(bgr, 6, 16, QLatin1Char('0')).toUpper();
}

double KmlScalingOf(int item) {
    static const double factors[9] = {0.0001, 0.001, 0.01, 0.1, 1, 10, 100, 1000, 10000};
    return item >= 0 && item < 9 ? factors[item] : 1;
}

double KmlTimeStepOf(int item) {
    if (item == 0) return 10 / 86400.0;
    if (item == 1) return 1 / 86400.0;
    return 0.1 / 86400.0;
}

double SuggestTimeDifference(const TPosDaten& pos, TDateTime startTime, const std::vector<TDateTime>& audioTimes) {
    // Waypoints without a time cannot be matched with a comment.
    const auto waypoint = std::find_if(pos.Waypoints.begin(), pos.Waypoints.end(),
                                       [](const TPosPoint& w) { return w.HasTime; });
    if (!audioTimes.empty() && waypoint != pos.Waypoints.end()) return (audioTimes.front() - waypoint->Time) * 86400.0;
    if (pos.TrackPoints.empty()) return 0;
    // In whole milliseconds, so that a difference of exactly one hour is not lost to the rounding
    // of date-times near 40000 days.
    double seconds = std::nearbyint((startTime - pos.TrackPoints.front().Time) * 86400000.0) / 1000.0;
    if (std::fabs(seconds) > 3600) {
        seconds = 0;
    } else {
        const double whole = std::nearbyint(seconds / 3600);
        if (std::fabs(seconds - whole * 3600) < 1800) seconds = whole * 3600;
    }
    return seconds;
}

TrackCoverage CoverageOfTrack(const TPosDaten& pos, TDateTime start, TDateTime end, double d) {
    TrackCoverage c;
    c.From = start - d;
    c.To = end - d;
    if (pos.TrackPoints.empty()) return c;
    c.TrackFrom = c.TrackTo = pos.TrackPoints.front().Time;
    // Looks at every point, so the track need not be in time order.
    for (const TPosPoint& p : pos.TrackPoints) {
        c.TrackFrom = std::min(c.TrackFrom, p.Time);
        c.TrackTo = std::max(c.TrackTo, p.Time);
    }
    if (c.To > c.From) {
        // Overlap divided by span: 10:00 to 12:00 against a track from 11:00 to 15:00 gives 1 h /
        // 2 h = 0.5. Spans that do not meet give a negative overlap, which the outer max turns
        // into 0.
        c.Share = std::max(0.0, std::min(c.To, c.TrackTo) - std::max(c.From, c.TrackFrom)) / (c.To - c.From);
    } else {
        c.Share = c.From >= c.TrackFrom && c.From <= c.TrackTo ? 1 : 0;
    }
    return c;
}

QString TrackOverlapWarning(const TPosDaten& pos, TDateTime start, TDateTime end, double d) {
    const TrackCoverage c = CoverageOfTrack(pos, start, end, d);
    if (pos.TrackPoints.empty() || c.Share >= 0.5) return {};
    return Tr(TextId::KmlMostlyOutsideTrack)
        .arg(int(std::floor(c.Share * 100)))
        .arg(IsoDateTimeText(c.From), IsoDateTimeText(c.To))
        .arg(std::round(d * 864000) / 10)
        .arg(IsoDateTimeText(c.TrackFrom), IsoDateTimeText(c.TrackTo));
}

QString PlacemarkText(const QString& commentText) {
    // A leading C marks a text comment and is cut off: "Cpump, on" gives "pump on".
    if (!commentText.startsWith(u'C')) return commentText;
    QStringList words;
    for (const QString& item : SplitDelimited(commentText.mid(1), u','))
        if (!item.trimmed().isEmpty()) words << item.trimmed();
    return words.join(u' ');
}

std::vector<TDateTime> AudioStartTimes(const TRecording& rec) {
    // Null entries are skipped, so an index in the result need not match one in AudioComments.
    std::vector<TDateTime> times;
    for (const auto& w : rec.AudioComments)
        if (w) times.push_back(w->StartTime);
    return times;
}

namespace {

// Keeps what the export produces as nodes (for KmlNodes and KmlDocument).
class NodeCollector final : public TKmlOutput {
public:
    explicit NodeCollector(std::vector<TPosDaten::KmlNode>& nodes) : m_nodes(nodes) {}
    void Style(const QString& hex) override {
        m_nodes.push_back({TPosDaten::KmlNode::Style, QStringLiteral("Stil") + hex, {}, {}});
    }
    void BeginLine(const QString& styleUrl, const QString& name) override {
        m_nodes.push_back({TPosDaten::KmlNode::Line, styleUrl, name, {}});
    }
    void Point(double lon, double lat, double height) override {
        m_nodes.back().Coordinates << KmlNumber(lon) + u',' + KmlNumber(lat) + u',' + KmlNumber(height);
    }
    void EndLine() override {}
    void Pin(const QString& name, double lon, double lat) override {
        m_nodes.push_back({TPosDaten::KmlNode::Pin, {}, name, {KmlNumber(lon) + u',' + KmlNumber(lat)}});
    }

private:
    std::vector<TPosDaten::KmlNode>& m_nodes;
};

}  // namespace

std::unique_ptr<TKmlOutput> TPosDaten::NodeOutput() { return std::make_unique<NodeCollector>(m_nodes); }

void TPosDaten::AddChannel(const TKanal& ch, TColorRGB color, const DoubleVec& T, double d, double s, int valueChoice,
                           double k) {
    NodeCollector out(m_nodes);
    WriteChannel(out, ch, color, T, d, s, valueChoice, k);
}

void TPosDaten::AddPlacemark(const QString& text, TDateTime t, double d) {
    NodeCollector out(m_nodes);
    WritePlacemark(out, text, t, d);
}

namespace {

// The extremes of the unmarked samples since the last point, with their times. A point resets
// the values; the times stay until a sample beats the reset values.
struct StepExtremes {
    double maximum = 0, minimum = 2147483647.0;
    TDateTime maxTime = 0, minTime = 0;

    void Add(double v, TDateTime t) {
        if (v > maximum) {
            maximum = v;
            maxTime = t;
        }
        if (v < minimum) {
            minimum = v;
            minTime = t;
        }
    }
    void Reset() {
        maximum = 0;
        minimum = 2147483647.0;
    }
};

}  // namespace

// A point ends each step of s: its value is the minimum, maximum or mean of the unmarked samples
// since the point before. The steps' ends depend on every step before (the next end is the last
// plus s), so one quick pass finds where each run of points starts and what it carries over; the
// points are then made in runs on several cores.
struct TPosDaten::KmlLinePlan {
    struct RunStart {
        int sample;
        double next;
        TDateTime maxTime, minTime;  // the extremes' times carried over; their values start anew
    };
    std::vector<RunStart> runs;
    std::size_t points = 0;
};

std::unique_ptr<TPosDaten::KmlLinePlan> TPosDaten::PlanChannel(const TKanal& ch, const DoubleVec& T, double s) const {
    auto plan = std::make_unique<KmlLinePlan>();
    const int n = std::min(ch.SampleCount(), int(T.size()));
    if (n == 0) return plan;
    const float* values = ch.Values().data();
    const std::uint8_t* marks = ch.EventMarks().data();
    const int marked = int(std::min<std::size_t>(ch.EventMarks().size(), std::size_t(n)));
    double next = T[0];
    StepExtremes e;
    e.maxTime = e.minTime = T[0];
    plan->runs.push_back({0, next, e.maxTime, e.minTime});
    std::size_t points = 0;
    for (int i = 0; i < n; ++i) {
        if (i < marked && marks[i]) continue;
        const TDateTime ti = T[std::size_t(i)];
        e.Add(values[i], ti);
        if (ti < next) continue;
        next += s;
        e.Reset();
        if (++points % kKmlPointRun == 0) plan->runs.push_back({i + 1, next, e.maxTime, e.minTime});
    }
    plan->points = points;
    return plan;
}

void TPosDaten::WriteChannel(TKmlOutput& out, const TKanal& ch, TColorRGB color, const DoubleVec& T, double d, double s,
                             int valueChoice, double k, const KmlLinePlan* plan) const {
    const QString hex = KmlColorHex(color);
    const QString styleUrl = QStringLiteral("#Stil") + hex;
    const QString name = XmlSafe(ch.DisplayName());
    out.Style(hex);
    out.BeginLine(styleUrl, name);
    const int n = std::min(ch.SampleCount(), int(T.size()));
    if (n == 0) return out.EndLine();
    const float* values = ch.Values().data();
    const std::uint8_t* marks = ch.EventMarks().data();
    const int marked = int(std::min<std::size_t>(ch.EventMarks().size(), std::size_t(n)));
    std::unique_ptr<KmlLinePlan> own;
    if (!plan) plan = (own = PlanChannel(ch, T, s)).get();
    const auto& runs = plan->runs;
    const std::size_t points = plan->points;
    // Positions are looked up near the last one when the track's times are in order.
    const bool ordered = std::is_sorted(TrackPoints.begin(), TrackPoints.end(),
                                        [](const TPosPoint& a, const TPosPoint& b) { return a.Time < b.Time; });
    out.LinePoints(points, kLinesPerPlacemark, styleUrl, name,
                   [&](std::size_t first, std::size_t last, const TKmlOutput::PointEmit& emit) {
                       const KmlLinePlan::RunStart& r = runs[first / kKmlPointRun];
                       double next = r.next;
                       StepExtremes e;
                       e.maxTime = r.maxTime;
                       e.minTime = r.minTime;
                       double sum = 0;
                       int count = 0;
                       TrackStep near;
                       std::size_t made = first;
                       for (int i = r.sample; i < n && made < last; ++i) {
                           if (i < marked && marks[i]) continue;
                           const double v = values[i];
                           const TDateTime ti = T[std::size_t(i)];
                           e.Add(v, ti);
                           sum += v;
                           ++count;
                           if (ti < next) continue;
                           double value = 0;
                           TDateTime at = 0;
                           switch (valueChoice) {
                           case 0: value = e.minimum, at = e.minTime; break;
                           case 2: value = sum / count, at = ti - s / 2; break;
                           default: value = e.maximum, at = e.maxTime; break;
                           }
                           double lat = 0, lon = 0;
                           PositionNear(at - d, lat, lon, ordered ? &near : nullptr);
                           emit(lon, lat, k * CachedAsLogged(float(value)));
                           next += s;
                           e.Reset();
                           sum = 0;
                           count = 0;
                           ++made;
                       }
                   });
    out.EndLine();
}

void TPosDaten::WritePlacemark(TKmlOutput& out, const QString& text, TDateTime t, double d) const {
    double lat = 0, lon = 0;
    PositionAtTime(t - d, lat, lon);
    out.Pin(XmlSafe(text), lon, lat);
}

void TPosDaten::WriteNodes(TKmlWriter& w) const {
    for (const KmlNode& node : m_nodes) {
        switch (node.kind) {
        case KmlNode::Style: w.Style(node.Id.mid(4)); break;
        case KmlNode::Line:
            w.BeginLine(node.Id, node.Name);
            for (const QString& line : node.Coordinates) w.PointText(line);
            w.EndLine();
            break;
        case KmlNode::Pin: w.PinText(node.Name, node.Coordinates.value(0)); break;
        }
    }
}

QByteArray TPosDaten::KmlDocument() const {
    QByteArray doc;
    TKmlWriter w([&doc](const char* data, qint64 size) { doc.append(data, qsizetype(size)); },
                 XmlSafe(DisplayFileName(m_documentName)));
    WriteNodes(w);
    w.Finish();
    return doc;
}

void TPosDaten::SaveKML(const QString& fileName) const {
    SaveWith(fileName, [this](TKmlWriter& w) { WriteNodes(w); });
}

void TPosDaten::SaveKML(const QString& fileName, const std::function<void(TKmlOutput&)>& fill) const {
    SaveWith(fileName, [&fill](TKmlWriter& w) { fill(w); });
}

void TPosDaten::SaveWith(const QString& fileName, const std::function<void(TKmlWriter&)>& fill) const {
    TAtomicFile file(fileName);
    // The document is named after the recording's file, its stray bytes shown as \xNN.
    TKmlWriter w([&file](const char* data, qint64 size) { file.Write(data, size); },
                 XmlSafe(DisplayFileName(m_documentName)));
    try {
        fill(w);
        w.Finish();
    } catch (const KavError& e) {
        if (!w.Failed()) throw;
        throw KavError(Tr(TextId::FileCannotWrite).arg(fileName, e.message()));
    }
    file.Commit();
}

void WriteKml(TKmlOutput& out, const TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& s) {
    std::vector<const TKanal*> channels;
    for (int i = 0; i < rec.ChannelCount(); ++i)
        if (s.AllChannels || view.ChannelShown[std::size_t(i)]) channels.push_back(rec.Channels[std::size_t(i)].get());
    // Each line's pass over its samples is serial: the passes of all lines run at once, before
    // the first line's points are written.
    std::vector<std::unique_ptr<TPosDaten::KmlLinePlan>> plans(channels.size());
    RunTasks(channels.size(), [&](std::size_t c) { plans[c] = pos.PlanChannel(*channels[c], rec.TimeAxis, s.TimeStep); });
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const TKanal& ch = *channels[c];
        pos.WriteChannel(out, ch, ch.Color, rec.TimeAxis, s.TimeDifference, s.TimeStep, s.ValueChoice, s.Scaling,
                         plans[c].get());
    }
    for (const TCommentList::Item c : rec.Comments) {
        // Deleted entries keep their place with an empty text; they get no pin.
        if (c.IsEmpty() || c.SampleIndex < 0 || c.SampleIndex > rec.LastIndex()) continue;
        pos.WritePlacemark(out, PlacemarkText(c.Text()), rec.TimeAxis[std::size_t(c.SampleIndex)], s.TimeDifference);
    }
}

void FillKml(TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& s) {
    const std::unique_ptr<TKmlOutput> nodes = pos.NodeOutput();
    WriteKml(*nodes, pos, rec, view, s);
}

void SaveKml(const TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& s,
             const QString& fileName) {
    pos.SaveKML(fileName, [&](TKmlOutput& out) { WriteKml(out, pos, rec, view, s); });
}

}  // namespace kav

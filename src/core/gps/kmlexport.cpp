#include "core/gps/kmlexport.h"

#include "core/base/delimited.h"
#include "core/model/audiocomment.h"

#include "core/model/datetime.h"

#include <algorithm>
#include <cmath>

namespace kav {

const char* const kKmlScalingTexts[9] = {"0.0001m", "0.001m", "0.01m", "0.1m", "1m",
                                         "10m",     "100m",   "1000m", "10000m"};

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
    const auto waypoint = std::find_if(pos.Waypoints.begin(), pos.Waypoints.end(), [](const TPosPoint& w) { return w.HasTime; });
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
    for (const TPosPoint& p : pos.TrackPoints) {
        c.TrackFrom = std::min(c.TrackFrom, p.Time);
        c.TrackTo = std::max(c.TrackTo, p.Time);
    }
    if (c.To > c.From) {
        c.Share = std::max(0.0, std::min(c.To, c.TrackTo) - std::max(c.From, c.TrackFrom)) / (c.To - c.From);
    } else {
        c.Share = c.From >= c.TrackFrom && c.From <= c.TrackTo ? 1 : 0;
    }
    return c;
}

QString TrackOverlapWarning(const TPosDaten& pos, TDateTime start, TDateTime end, double d) {
    const TrackCoverage c = CoverageOfTrack(pos, start, end, d);
    if (pos.TrackPoints.empty() || c.Share >= 0.5) return {};
    return QStringLiteral("Only %1 % of the exported time span %2 ... %3 (in GPS time, after the time difference of %4 s) "
                          "lies inside the track's time span %5 ... %6; values outside it are placed at the track's ends.")
        .arg(int(std::floor(c.Share * 100)))
        .arg(IsoDateTimeText(c.From), IsoDateTimeText(c.To))
        .arg(std::round(d * 864000) / 10)
        .arg(IsoDateTimeText(c.TrackFrom), IsoDateTimeText(c.TrackTo));
}

QString PlacemarkText(const QString& commentText) {
    if (!commentText.startsWith(u'C')) return commentText;
    QStringList words;
    for (const QString& item : SplitDelimited(commentText.mid(1), u','))
        if (!item.trimmed().isEmpty()) words << item.trimmed();
    return words.join(u' ');
}

std::vector<TDateTime> AudioStartTimes(const TRecording& rec) {
    std::vector<TDateTime> times;
    for (const auto& w : rec.AudioComments)
        if (w) times.push_back(w->StartTime);
    return times;
}

void WriteKml(TKmlOutput& out, const TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& s) {
    for (int i = 0; i < rec.ChannelCount(); ++i) {
        if (!s.AllChannels && !view.ChannelShown[std::size_t(i)]) continue;
        const TKanal& ch = *rec.Channels[std::size_t(i)];
        pos.WriteChannel(out, ch, ch.Color, rec.TimeAxis, s.TimeDifference, s.TimeStep, s.ValueChoice, s.Scaling);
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

void SaveKml(const TPosDaten& pos, const TRecording& rec, const TViewState& view, const TKmlSettings& s, const QString& fileName) {
    pos.SaveKML(fileName, [&](TKmlOutput& out) { WriteKml(out, pos, rec, view, s); });
}

}  // namespace kav

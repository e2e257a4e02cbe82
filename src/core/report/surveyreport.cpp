#include "core/report/surveyreport.h"

#include "core/gps/kmlexport.h"
#include "core/gps/posdaten.h"
#include "core/model/units.h"
#include "core/view/viewstats.h"
#include "core/multipoint/mpfile.h"
#include "core/ops/summary.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// A comment's text without its kind letter, one entry per line.
QStringList CommentLines(const QString& text) {
    QString body = text.mid(1);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    return body.split(u'\n');
}

TReportChannel ChannelOf(const TRecording& rec, int c) {
    const TKanal& k = *rec.Channel(c);
    return {c, k.DisplayName(), k.UnitText, k.UnitCode, k.Color};
}

QString ReadMultiPoint(const QString& file, TReportModel& m) {
    MPReadResult read = ReadMPFile(file);
    if (!read.handled) return QStringLiteral("%1: not a multi-point file (.4PM, .6PM, .9PM ...)").arg(file);
    // The reader's words, with the file they are about: the report may name several.
    if (!read.error.isEmpty()) return QFileInfo(file).fileName() + QStringLiteral(": ") + read.error;
    if (read.dataSets.empty()) return QStringLiteral("%1: no charts to draw").arg(file);
    TReportMultiPoint mp;
    mp.FileName = QFileInfo(file).fileName();
    mp.Caption = read.caption;
    for (const auto& set : read.dataSets) {
        TReportMultiPointMaximum max;
        max.Quantity = set->Name;
        max.UnitText = UnitTextOf(set->UnitCode);
        for (int i = 0; i < set->PointCount; ++i)
            if (i == 0 || std::fabs(set->Point(i)) > std::fabs(max.Value)) {
                max.Value = set->Point(i);
                max.Point = i + 1;
            }
        max.Band = EvaluationBand(set->UnitCode, max.Value);
        mp.Maxima.push_back(max);
    }
    mp.DataSets = std::make_shared<TMPDataSetList>(std::move(read.dataSets));
    m.MultiPoints.push_back(std::move(mp));
    return {};
}

QString ReadTrack(const TRecording& rec, const QString& file, TReportModel& m) {
    auto track = std::make_shared<TPosDaten>(QFileInfo(rec.DocumentFileName).fileName());
    try {
        track->LoadGPX(file);
    } catch (const KavError& e) {
        return e.message();
    }
    if (track->TrackPoints.size() < 2) return QStringLiteral("%1: the track has fewer than two points").arg(file);
    TReportTrack& t = m.Track;
    t.FileName = QFileInfo(file).fileName();
    t.Start = rec.TimeAxis.front();
    t.End = rec.TimeAxis.back();
    // The time difference the KML export suggests, rounded as its dialog shows it.
    t.Shift = std::round(SuggestTimeDifference(*track, t.Start, AudioStartTimes(rec)) * 10) / 10 / kSecondsPerDay;
    for (const TReportSummaryRow& row : m.Summary) {
        double lat = 0, lon = 0;
        if (track->PositionAtTime(row.Time - t.Shift, lat, lon)) t.Pins.push_back({row.Number, lat, lon});
    }
    t.Track = std::move(track);
    m.HasTrack = true;
    return {};
}

}  // namespace

std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, const TViewState& view, double delay, double duration) {
    std::vector<TReportCommentWindow> windows;
    const int last = rec.LastIndex();
    for (int i : CommentsByTime(rec, view)) {
        const TDateTime t = rec.TimeAxis[std::size_t(rec.Comments.Sample(i))] + delay / kSecondsPerDay;
        const int a = NearestSampleInView(rec, view, t);
        const int b = NearestSampleInView(rec, view, t + std::max(0.0, duration) / kSecondsPerDay);
        windows.push_back({i, std::clamp(a, 0, last), std::clamp(std::max(a, b), 0, last)});
    }
    return windows;
}

std::vector<TReportCommentWindow> ReportPlaceWindows(const TRecording& rec, const TViewState& view, double maxSeconds) {
    std::vector<TReportCommentWindow> windows;
    const std::vector<int> order = CommentsByTime(rec, view);
    const int viewEnd = std::min(view.ViewTo, rec.LastIndex());
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int first = rec.Comments.Sample(order[j]);
        // Up to and with the next comment's sample: the place's whole time.
        int last = j + 1 < order.size() ? rec.Comments.Sample(order[j + 1]) : viewEnd;
        const TDateTime cap = rec.TimeAxis[std::size_t(first)] + std::max(0.0, maxSeconds) / kSecondsPerDay;
        const auto end = std::upper_bound(rec.TimeAxis.begin() + first, rec.TimeAxis.begin() + last + 1, cap);
        last = std::max(first, int(end - rec.TimeAxis.begin()) - 1);
        windows.push_back({order[j], first, last});
    }
    return windows;
}

QString ReportLevelName(int band) {
    switch (band) {
    case 0: return QStringLiteral("low");
    case 1: return QStringLiteral("elevated");
    case 2: return QStringLiteral("high");
    case 3: return QStringLiteral("very high");
    default: return {};
    }
}

TReportFigures WindowFigures(const TKanal& ch, int first, int last) {
    TReportFigures f;
    const int n = ch.SampleCount();
    if (n == 0) return f;
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, first, n - 1);
    std::vector<float> v(ch.Values().begin() + first, ch.Values().begin() + last + 1);
    double sum = 0;
    for (float x : v) sum += x;
    f.Mean = sum / double(v.size());
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    f.Minimum = *lo;
    f.Maximum = *hi;
    // Nearest rank: the smallest value that 95 % of the window does not exceed.
    const std::size_t rank = std::size_t(std::ceil(0.95 * double(v.size())));
    const auto at = v.begin() + std::ptrdiff_t(std::clamp<std::size_t>(rank, 1, v.size()) - 1);
    std::nth_element(v.begin(), at, v.end());
    f.Percentile95 = *at;
    return f;
}

QString BuildReportModel(const TRecording& rec, const TViewState& view, const TReportInput& in, TReportModel& m) {
    m = TReportModel{};
    if (rec.SampleCount() < 2 || !(view.ViewFrom >= 0 && view.ViewFrom < view.ViewTo && view.ViewTo <= rec.LastIndex()))
        return QStringLiteral("the view holds fewer than two samples; there is nothing to report");
    m.FileName = QFileInfo(rec.DocumentFileName).fileName();
    m.Title = rec.Title.isEmpty() ? m.FileName : rec.Title;
    m.Client = in.Client.trimmed();
    m.Address = in.Address.trimmed();
    m.Consultant = in.Consultant.trimmed();
    m.Remarks = in.Remarks.trimmed();
    m.LogoFile = in.LogoFile.trimmed();
    m.RecordingStart = rec.TimeAxis.front();
    m.RecordingEnd = rec.TimeAxis.back();
    m.SurveyDate = m.RecordingStart;
    m.ViewFrom = view.ViewFrom;
    m.ViewTo = view.ViewTo;
    m.ViewStart = rec.TimeAxis[std::size_t(view.ViewFrom)];
    m.ViewEnd = rec.TimeAxis[std::size_t(view.ViewTo)];
    m.SampleCount = rec.SampleCount();
    m.SampleInterval = (m.RecordingEnd - m.RecordingStart) / (m.SampleCount - 1) * kSecondsPerDay;
    m.Sections = in.Sections;
    m.Kind = in.Kind;
    m.FixedWindow = in.FixedWindow;
    m.Delay = in.Delay;
    m.Duration = in.Duration;

    for (int c = 0; c < rec.ChannelCount(); ++c) {
        m.AllChannels.push_back(ChannelOf(rec, c));
        const bool shown = c < kMaxChannels && view.ChannelShown[std::size_t(c)];
        m.Shown.push_back(shown);
        if (shown) m.Channels.push_back(ChannelOf(rec, c));
        const char code = rec.Channel(c)->UnitCode;
        if (EvaluationLimit(code, 0) > 0 && std::find(m.LevelCodes.begin(), m.LevelCodes.end(), code) == m.LevelCodes.end())
            m.LevelCodes.push_back(code);
    }

    // The summary is the value table of the comments: the same rows, values and order.
    TValueTableSettings table;
    table.Kind = in.Kind;
    table.Source = TEventSource::Comment;
    table.Delay = in.Delay;
    table.Duration = in.Duration;
    const TValueTable values = BuildTable(rec, view, table);
    const std::vector<int> order = CommentsByTime(rec, view);
    for (std::size_t j = 0; j < order.size() && j < values.Events.size(); ++j) {
        const TCommentList::Item c = rec.Comments[order[j]];
        TReportSummaryRow row;
        row.Number = int(j) + 1;
        row.CommentIndex = order[j];
        row.Time = rec.TimeAxis[std::size_t(c.SampleIndex)];
        row.Text = CommentLines(c.Text()).join(u' ').simplified();
        for (std::size_t k = 0; k < m.Channels.size(); ++k) {
            const double v = values.RowValues[k][j];
            row.Values.push_back(v);
            row.Bands.push_back(EvaluationBand(m.Channels[k].UnitCode, v));
            row.Band = std::max(row.Band, row.Bands.back());
        }
        m.Summary.push_back(std::move(row));
    }

    if (in.Sections.Comments) {
        const auto windows = in.FixedWindow ? ReportCommentWindows(rec, view, in.Delay, in.Duration)
                                            : ReportPlaceWindows(rec, view, kReportMaxWindowSeconds);
        for (std::size_t j = 0; j < windows.size(); ++j) {
            const TCommentList::Item c = rec.Comments[windows[j].CommentIndex];
            TReportSection s;
            s.Number = int(j) + 1;
            s.CommentIndex = windows[j].CommentIndex;
            s.Time = rec.TimeAxis[std::size_t(c.SampleIndex)];
            s.TextLines = CommentLines(c.Text());
            s.FirstSample = windows[j].FirstSample;
            s.LastSample = windows[j].LastSample;
            for (const TReportChannel& ch : m.Channels)
                s.Figures.push_back(WindowFigures(*rec.Channel(ch.Index), s.FirstSample, s.LastSample));
            m.CommentSections.push_back(std::move(s));
        }
    }

    if (in.Sections.Statistics && !m.Channels.empty()) {
        TViewStats stats;
        try {
            stats = RangeStatistics(rec, view, false, kReportGraphWidth);
        } catch (const KavError& e) {
            return e.message();  // names the channel
        }
        for (const TReportChannel& ch : m.Channels) {
            const TKanalstats* s = stats.StatsOf(ch.Index);
            m.Statistics.push_back(s ? *s : TKanalstats());
        }
    }

    // Multi-point files are read for the summary's maxima even when their charts are left out.
    if (in.Sections.MultiPoint || in.Sections.Summary)
        for (const QString& file : in.MultiPointFiles)
            if (QString error = ReadMultiPoint(file, m); !error.isEmpty()) return error;
    if (!in.GpxFile.isEmpty() && in.Sections.Track)
        if (QString error = ReadTrack(rec, in.GpxFile, m); !error.isEmpty()) return error;
    return {};
}

}  // namespace kav

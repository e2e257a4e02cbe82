#include "core/report/surveyrun.h"

#include "core/base/filename.h"
#include "core/base/outsidetext.h"
#include "core/io/logreader.h"
#include "core/ops/preparerecording.h"
#include "core/ops/valuetable.h"
#include "core/view/statscache.h"
#include "core/text/texts.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace kav {
namespace {

constexpr double kSecondsPerDay = 86400.0;
// Two times are one comment's when they agree to the millisecond the file writes.
constexpr double kSameTime = 0.0005 / kSecondsPerDay;

QString CommentText(const TCommentList::Item& c) {
    QString text = DocumentText(c.Text().mid(1));
    return text.simplified();
}

void ForEachPhoto(TSurvey& s, const std::function<void(std::vector<TSurveyPhoto>&)>& f) {
    for (TSurveyRecording& r : s.Recordings)
        for (TSurveyPlace& p : r.Places) f(p.Photos);
    f(s.Unplaced);
}

void RemovePhoto(TSurvey& s, const QString& file) {
    ForEachPhoto(s, [&file](std::vector<TSurveyPhoto>& photos) {
        photos.erase(std::remove_if(photos.begin(), photos.end(), [&file](const TSurveyPhoto& p) { return p.File == file; }),
                     photos.end());
    });
}

}  // namespace

std::vector<int> PlacesInView(const TRecordingView& r) {
    const std::vector<int> all = CommentsInTimeOrder(*r.Recording);
    std::map<int, int> rank;
    for (std::size_t i = 0; i < all.size(); ++i) rank[all[i]] = int(i);
    std::vector<int> places;
    for (int c : CommentsByTime(*r.Recording, *r.View)) places.push_back(rank.count(c) ? rank[c] : -1);
    return places;
}

std::vector<TRecordingView> RecordingViews(const std::vector<TSurveyLog>& logs) {
    std::vector<TRecordingView> views;
    for (const TSurveyLog& log : logs) views.push_back({log.Recording.get(), &log.View});
    return views;
}

TSurveyLog LoadSurveyRecording(const TSurveyRecording& r, QStringList& warnings) {
    TSurveyLog log;
    log.Recording = std::make_unique<TRecording>();
    TRecording& rec = *log.Recording;
    const LoadResult result = LoadFile(rec, r.LogFile);
    switch (result.outcome) {
    case LoadOutcome::Loaded: break;
    case LoadOutcome::InvalidFile: throw KavError(result.message);
    case LoadOutcome::MultiPoint:
    case LoadOutcome::Document: throw KavError(Tr(TextId::SurveyRecordingIsNoLog).arg(DisplayFileName(r.LogFile)));
    }
    // The report computes the statistics of each range it draws; these are the viewer's first.
    const TStatsCache cache;
    PrepareRecording(rec, log.View, cache, ShownChannels{}, kReportGraphWidth);
    warnings << result.warnings;
    ApplySurveyView(r, rec, log.View);
    return log;
}

void ApplySurveyView(const TSurveyRecording& r, const TRecording& rec, TViewState& view) {
    const QString name = DisplayFileName(QFileInfo(r.LogFile).fileName());
    const int from = r.ViewFrom.value_or(view.ViewFrom), to = r.ViewTo.value_or(view.ViewTo);
    if (r.ViewFrom || r.ViewTo) {
        if (from < 0 || to > rec.LastIndex() || from >= to)
            throw KavError(Tr(TextId::SurveyViewDoesNotFit).arg(name).arg(from).arg(to).arg(rec.LastIndex()));
        view.ViewFrom = from;
        view.ViewTo = to;
    }
    if (r.Shown) {
        std::array<bool, kMaxChannels> shown{};
        for (int c : *r.Shown) {
            if (c < 0 || c >= rec.ChannelCount())
                throw KavError(Tr(TextId::SurveyNoSuchChannel).arg(name).arg(c).arg(rec.ChannelCount()));
            shown[std::size_t(c)] = true;
        }
        view.ChannelShown = shown;
    }
    if (r.Selected >= -1 && r.Selected < rec.ChannelCount()) view.SelectedChannel = r.Selected;
    view.ManualTop = r.ManualTop;
}

void TakeSurveyView(const TRecording& rec, const TViewState& view, TSurveyRecording& r) {
    r.ViewFrom = view.ViewFrom;
    r.ViewTo = view.ViewTo;
    r.Shown = view.ShownChannels(rec.ChannelCount());
    r.Selected = view.SelectedChannel;
    r.ManualTop = view.ManualTop;
}

std::vector<int> CommentsInTimeOrder(const TRecording& rec) {
    std::vector<int> order;
    for (int i = 0; i < rec.Comments.size(); ++i) {
        const TCommentList::Item c = rec.Comments[i];
        if (!c.IsEmpty() && c.SampleIndex >= 0 && c.SampleIndex <= rec.LastIndex()) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&rec](int a, int b) { return rec.Comments.Sample(a) < rec.Comments.Sample(b); });
    return order;
}

void SyncPlaces(TSurveyRecording& r, const TRecording& rec) {
    std::vector<TSurveyPlace> old = std::move(r.Places);
    std::vector<bool> used(old.size(), false);
    const std::vector<int> order = CommentsInTimeOrder(rec);
    r.Places.clear();
    for (std::size_t n = 0; n < order.size(); ++n) {
        const TCommentList::Item c = rec.Comments[order[n]];
        const TDateTime time = rec.TimeAxis[std::size_t(c.SampleIndex)];
        const QString text = CommentText(c);
        // By its time, the same text first (comments at one sample); else by its number.
        int match = -1;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (used[i] || old[i].Time == 0 || std::fabs(old[i].Time - time) > kSameTime) continue;
            if (match < 0 || (old[i].Comment == text && old[std::size_t(match)].Comment != text)) match = int(i);
        }
        if (match < 0)
            for (std::size_t i = 0; i < old.size() && match < 0; ++i)
                if (!used[i] && old[i].Time == 0 && old[i].Number == int(n) + 1) match = int(i);
        TSurveyPlace place;
        if (match >= 0) {
            used[std::size_t(match)] = true;
            place = std::move(old[std::size_t(match)]);
        }
        place.Time = time;
        place.Number = int(n) + 1;
        place.Comment = text;
        r.Places.push_back(std::move(place));
    }
    for (std::size_t i = 0; i < old.size(); ++i)
        if (!used[i]) r.Places.push_back(std::move(old[i]));
}

std::vector<TPlaceSpan> SurveyPlaceSpans(const TSurvey& s, const std::vector<TRecordingView>& recs) {
    std::vector<TPlaceSpan> spans;
    for (std::size_t i = 0; i < recs.size() && i < s.Recordings.size(); ++i) {
        const TRecording& rec = *recs[i].Recording;
        const TViewState& view = *recs[i].View;
        if (rec.SampleCount() < 2) continue;
        const auto windows = s.FixedWindow ? ReportCommentWindows(rec, view, s.Delay, s.Duration)
                                           : ReportPlaceWindows(rec, view, kReportMaxWindowSeconds);
        const std::vector<int> all = CommentsInTimeOrder(rec);
        for (const TReportCommentWindow& w : windows) {
            const auto at = std::find(all.begin(), all.end(), w.CommentIndex);
            if (at == all.end()) continue;
            spans.push_back({int(i), int(at - all.begin()), rec.TimeAxis[std::size_t(w.FirstSample)],
                             rec.TimeAxis[std::size_t(w.LastSample)]});
        }
    }
    return spans;
}

void PlacePhotosByTime(TSurvey& s, const std::vector<TPlaceSpan>& spans, std::vector<TPhotoInfo> photos, bool again) {
    QSet<QString> keep;  // photos that stay where they are
    ForEachPhoto(s, [&](std::vector<TSurveyPhoto>& list) {
        if (again)
            list.erase(std::remove_if(list.begin(), list.end(), [](const TSurveyPhoto& p) { return !p.ByHand; }), list.end());
        for (const TSurveyPhoto& p : list) keep.insert(p.File);
    });
    // In the order they were taken, so that a place shows its photos as the walk went.
    std::stable_sort(photos.begin(), photos.end(),
                     [](const TPhotoInfo& a, const TPhotoInfo& b) { return a.CaptureTime < b.CaptureTime; });
    for (const TPhotoInfo& photo : photos) {
        if (keep.contains(photo.File)) continue;
        keep.insert(photo.File);
        const int span = SpanOfPhoto(spans, photo, s.PhotoShift);
        TSurveyPhoto placed;
        placed.File = photo.File;
        const bool known = span >= 0 && std::size_t(spans[std::size_t(span)].Recording) < s.Recordings.size() &&
                           std::size_t(spans[std::size_t(span)].Place) <
                               s.Recordings[std::size_t(spans[std::size_t(span)].Recording)].Places.size();
        if (known)
            s.Recordings[std::size_t(spans[std::size_t(span)].Recording)]
                .Places[std::size_t(spans[std::size_t(span)].Place)]
                .Photos.push_back(placed);
        else s.Unplaced.push_back(placed);
    }
}

void PutPhoto(TSurvey& s, const QString& file, int recording, int place) {
    RemovePhoto(s, file);
    TSurveyPhoto p;
    p.File = file;
    p.ByHand = true;
    if (recording >= 0 && std::size_t(recording) < s.Recordings.size() && place >= 0 &&
        std::size_t(place) < s.Recordings[std::size_t(recording)].Places.size())
        s.Recordings[std::size_t(recording)].Places[std::size_t(place)].Photos.push_back(p);
    else s.Unplaced.push_back(p);
}

bool PlaceOfNumber(const TSurvey& s, const std::vector<TRecordingView>& recs, int number, int& recording, int& place) {
    int n = 0;
    for (std::size_t i = 0; i < recs.size() && i < s.Recordings.size(); ++i)
        for (int p : PlacesInView(recs[i]))
            if (++n == number && p >= 0) {
                recording = int(i);
                place = p;
                return true;
            }
    return false;
}

QStringList PhotosOutsideReport(const TSurvey& s, const std::vector<TRecordingView>& recs) {
    QStringList outside;
    for (std::size_t i = 0; i < s.Recordings.size(); ++i) {
        std::vector<int> inView;
        if (i < recs.size()) inView = PlacesInView(recs[i]);
        const auto& places = s.Recordings[i].Places;
        for (std::size_t p = 0; p < places.size(); ++p)
            if (std::find(inView.begin(), inView.end(), int(p)) == inView.end())
                for (const TSurveyPhoto& photo : places[p].Photos) outside << photo.File;
    }
    for (const TSurveyPhoto& photo : s.Unplaced) outside << photo.File;
    return outside;
}

void SurveyReportInput(const TSurvey& s, TReportInput& in) {
    in.Sections = s.Sections;
    in.Client = s.Client;
    in.Address = s.Address;
    in.Consultant = s.Consultant;
    in.Remarks = s.Remarks;
    in.LogoFile = s.LogoFile;
    in.Instrument = s.Instrument;
    in.Reference = s.Reference;
    in.Kind = s.Kind;
    in.Delay = s.Delay;
    in.Duration = s.Duration;
    in.FixedWindow = s.FixedWindow;
    in.GpxFile = s.Recordings.empty() ? QString() : s.Recordings.front().GpxFile;
    in.MultiPointFiles = s.MultiPointFiles;
    in.Letterhead = s.Letterhead.Lines();
    in.SummaryText = s.SummaryText;
    in.Recommendations = s.Recommendations;
    in.LongTermWindow = s.LongTermWindow;
    in.Compare.Align = s.CompareAlignment;
    in.Compare.Window = s.LongTermWindow;
    in.CompareIsBefore = !s.CompareAfter;
}

std::vector<TReportRecordingInput> SurveyReportRecordings(const TSurvey& s, const std::vector<TRecordingView>& recs) {
    std::vector<TReportRecordingInput> out;
    for (std::size_t i = 0; i < recs.size() && i < s.Recordings.size(); ++i) {
        const TSurveyRecording& r = s.Recordings[i];
        TReportRecordingInput in;
        in.Recording = recs[i].Recording;
        in.View = recs[i].View;
        in.GpxFile = r.GpxFile;
        in.GpxShift = r.GpxShift;
        for (int p : PlacesInView(recs[i])) {
            TReportPlaceInput place;
            if (p >= 0 && std::size_t(p) < r.Places.size()) {
                place.Description = r.Places[std::size_t(p)].Description;
                for (const TSurveyPhoto& photo : r.Places[std::size_t(p)].Photos) place.Photos << photo.File;
            }
            in.Places.push_back(place);
        }
        out.push_back(std::move(in));
    }
    return out;
}

}  // namespace kav

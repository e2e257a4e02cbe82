/*
 * Fills the long-term parts of a survey report: AddLongTermToChapter serves one recording's
 * chapter, AddMultiPointComparison the report model as a whole. Both store their results straight
 * into the object they are given and return a QString that is empty on success or when there was
 * nothing to do, else the error message. The chapter's Channels must be filled in before the call,
 * since they decide which channels get window figures and heat maps.
 */
#include "core/report/longtermreport.h"

#include "core/multipoint/mpfile.h"
#include "core/report/surveyreport.h"
#include "core/text/texts.h"

#include <QFileInfo>

namespace kav {

QString AddLongTermToChapter(const TRecording& rec, const TReportInput& in, TReportChapter& c) {
    std::vector<int> shown;
    for (const TReportChannel& ch : c.Channels) shown.push_back(ch.Index);
    const bool days = SpansSeveralDays(rec);
    // A KavError skips the remaining steps but leaves in the chapter what was stored before it:
    // when the comparison fails, the heat maps stay.
    try {
        if (in.Sections.LongTerm && days && !shown.empty()) {
            DailyWindowOptions opt;
            opt.Window = in.LongTermWindow;
            opt.PerNight = true;
            std::optional<DailyWindowFigures> f = ComputeDailyWindowFigures(rec, shown, opt);
            // A recording whose days never reach the window (a walk at noon) has nothing to say here.
            if (f && !f->Nights.empty())
                c.LongTerm = TReportLongTerm{f->Window, f->MedianIntervalMs, std::move(f->Channels)};
        }
        if (in.Sections.HeatMap && days)
            for (int i : shown)
                if (std::optional<HeatMapGrid> g = ComputeHeatMap(rec, i)) c.HeatMaps.push_back({i, std::move(*g)});
        if (in.Sections.Comparison && in.CompareRecording) {
            const TRecording& other = *in.CompareRecording;
            // The earlier recording goes first, so the two swap roles with CompareIsBefore, while
            // OtherStart and OtherEnd below describe the other recording in either case.
            const TRecording& before = in.CompareIsBefore ? other : rec;
            const TRecording& after = in.CompareIsBefore ? rec : other;
            if (std::optional<RecordingComparison> r = CompareRecordings(before, after, {}, in.Compare)) {
                TReportComparison cmp;
                cmp.FileName = QFileInfo(in.CompareFileName).fileName();
                cmp.OtherIsBefore = in.CompareIsBefore;
                if (other.SampleCount() > 0) {
                    cmp.OtherStart = other.TimeAxis.front();
                    cmp.OtherEnd = other.TimeAxis.back();
                }
                cmp.Result = std::move(*r);
                c.Comparison = std::move(cmp);
            }
        }
    } catch (const KavError& e) {
        return e.message();
    }
    return {};
}

QString AddMultiPointComparison(const TReportInput& in, TReportModel& m) {
    if (!in.Sections.Comparison || in.CompareMultiPointFile.isEmpty() || in.MultiPointFiles.isEmpty()) return {};
    MPReadResult mine = ReadMPFile(in.MultiPointFiles.front());
    MPReadResult other = ReadMPFile(in.CompareMultiPointFile);
    // Both results are checked before either is used; when both files fail, the report's own file
    // is the one named.
    for (const auto& [r, file] :
         {std::pair{&mine, in.MultiPointFiles.front()}, std::pair{&other, in.CompareMultiPointFile}}) {
        if (!r->handled) return Tr(TextId::NotAMultiPointFile).arg(file);
        if (!r->error.isEmpty()) return r->error;
    }
    TReportMultiPointComparison c;
    c.FileName = QFileInfo(in.MultiPointFiles.front()).fileName();
    c.OtherFileName = QFileInfo(in.CompareMultiPointFile).fileName();
    c.OtherIsBefore = in.CompareIsBefore;
    c.Result = in.CompareIsBefore ? CompareMultiPoint(other.dataSets, mine.dataSets)
                                  : CompareMultiPoint(mine.dataSets, other.dataSets);
    m.MultiPointComparison = std::move(c);
    return {};
}

}  // namespace kav

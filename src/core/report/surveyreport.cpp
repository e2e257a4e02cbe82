/*
 * Turns recordings, their views and the consultant's texts into a TReportModel, the data a report
 * is written from. BuildReportModel cleans the texts, has BuildReportChapter make one chapter per
 * recording, and then reads the multi-point files. Within a chapter the shown channels come first,
 * because the summary rows, section figures and statistics run parallel to them, and the track
 * comes after the summary, whose rows give its pins. Comment numbers run on from chapter to
 * chapter. The building functions return an error text, empty on success; the first error ends the
 * work and leaves the model partly filled.
 */
#include "core/report/surveyreport.h"

#include "core/base/filename.h"
#include "core/base/outsidetext.h"
#include "core/gps/kmlexport.h"
#include "core/gps/posdaten.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/multipoint/mpfile.h"
#include "core/text/messages.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"
#include "core/view/viewstats.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

// The time axis counts in days, so a delay, duration or shift in seconds is divided by this first:
// -3 s becomes about -0.0000347.
constexpr double kSecondsPerDay = 86400.0;

// A file's name as the report shows it: without its folder, stray bytes as \xNN.
QString ShownFileName(const QString& path) { return DisplayFileName(QFileInfo(path).fileName()); }

// A comment's text without its kind letter, one entry per line.
QStringList CommentLines(const QString& text) {
    QString body = DocumentText(text.mid(1));
    // The pair goes first: if the lone \r were replaced before it, a \r\n would turn into two line
    // ends and give an extra empty line.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\r', u'\n');
    // split keeps empty parts, so an empty text still gives a list with one empty line.
    return body.split(u'\n');
}

// Keeps the index within the recording, since a channel's position in the chapter's list differs
// once a channel before it is hidden: with 0 and 2 shown, the second entry has index 2.
TReportChannel ChannelOf(const TRecording& rec, int c) {
    const TKanal& k = *rec.Channel(c);
    return {c, DocumentText(k.DisplayName()), DocumentText(k.UnitText), k.UnitCode, k.Color};
}

// A data set named as the channel it was measured with is named as the report names that
// channel ("3D [nT]" reads "Total [nT]" beside the total's column).
QString QuantityAsChannel(const QString& name) {
    // The space belongs to the test so that only the whole word counts: "3D" and "3D [nT]" are
    // renamed, "3Dx" stays as it is.
    static const QString k3D = QStringLiteral("3D");
    if (name == k3D || name.startsWith(k3D + u' ')) return Msg(MsgId::Total78) + name.mid(k3D.size());
    return name;
}

// Appends one file's data sets and their maxima to the model. The entry is added at the very end,
// so a file that fails leaves m.MultiPoints as it was.
QString ReadMultiPoint(const QString& file, TReportModel& m) {
    MPReadResult read = ReadMPFile(file);
    if (!read.handled) return Tr(TextId::ReportNotMultiPointFile).arg(file);
    // The reader's words, with the file they are about: the report may name several.
    if (!read.error.isEmpty()) return ShownFileName(file) + QStringLiteral(": ") + read.error;
    if (read.dataSets.empty()) return Tr(TextId::ReportNoChartsToDraw).arg(file);
    TReportMultiPoint mp;
    mp.FileName = ShownFileName(file);
    mp.Caption = DocumentText(DisplayFileName(read.caption));
    for (const auto& set : read.dataSets) {
        // Renamed in the data set itself, which moves on into the model, so that the data set and
        // its row of maxima carry the same name.
        set->Name = QuantityAsChannel(DocumentText(set->Name));
        TReportMultiPointMaximum max;
        max.Quantity = set->Name;
        max.UnitText = UnitTextOf(set->UnitCode);
        // Finds the value of largest magnitude and keeps its sign: -5, 3, 5 gives -5 at point 1,
        // since an equal magnitude does not replace an earlier one. Point 0 is taken
        // unconditionally as the start; points are reported counting from 1. A set without points
        // keeps the defaults.
        for (int i = 0; i < set->PointCount; ++i)
            if (i == 0 || std::fabs(set->Point(i)) > std::fabs(max.Value)) {
                max.Value = set->Point(i);
                max.Point = i + 1;
            }
        max.Class = ReportLevelClass(set->UnitCode, max.Value);
        mp.Maxima.push_back(max);
    }
    // The sets are moved out only here, after the loop that still reads them.
    mp.DataSets = std::make_shared<TMPDataSetList>(std::move(read.dataSets));
    m.MultiPoints.push_back(std::move(mp));
    return {};
}

QString ReadTrack(const TRecording& rec, const QString& file, const std::optional<double>& shift, TReportChapter& m) {
    auto track = std::make_shared<TPosDaten>(ShownFileName(rec.DocumentFileName));
    try {
        track->LoadGPX(file);
    } catch (const KavError& e) {
        return e.message();
    }
    if (track->TrackPoints.size() < 2) return Tr(TextId::ReportTrackTooShort).arg(file);
    TReportTrack& t = m.Track;
    t.FileName = ShownFileName(file);
    t.Start = rec.TimeAxis.front();
    t.End = rec.TimeAxis.back();
    // The time difference given, else the one the KML export suggests, rounded as its dialog shows it.
    t.Shift = (shift ? *shift : std::round(SuggestTimeDifference(*track, t.Start, AudioStartTimes(rec)) * 10) / 10) /
              kSecondsPerDay;
    // The shift is what must be added to the track's times, so it is taken off the comment's time
    // to look up the track: with 10 s, a comment at 12:00:10 is sought at 12:00:00. A comment
    // without a position gets no pin, so Pins can be shorter than Summary, and the number ties a
    // pin to its row.
    for (const TReportSummaryRow& row : m.Summary) {
        double lat = 0, lon = 0;
        if (track->PositionAtTime(row.CommentTime - t.Shift, lat, lon)) t.Pins.push_back({row.Number, lat, lon});
    }
    // Handed over last, because track is empty after the move and the loop above still asks it for
    // positions.
    t.Track = std::move(track);
    m.HasTrack = true;
    return {};
}

}  // namespace

// One window per comment, in time order, starting at the comment plus the delay and lasting the
// duration, both ends set to the nearest sample in view. With a delay of -3 and a duration of 2.9,
// a comment at 60 s gets 57 s to 59.9 s. Windows of close comments may overlap.
std::vector<TReportCommentWindow> ReportCommentWindows(const TRecording& rec, const TViewState& view, double delay,
                                                       double duration) {
    std::vector<TReportCommentWindow> windows;
    const int last = rec.LastIndex();
    for (int i : CommentsByTime(rec, view)) {
        const TDateTime t = rec.TimeAxis[std::size_t(rec.Comments.Sample(i))] + delay / kSecondsPerDay;
        const int a = NearestSampleInView(rec, view, t);
        const int b = NearestSampleInView(rec, view, t + std::max(0.0, duration) / kSecondsPerDay);
        // An end before its start is raised to the start, so a window holds at least one sample,
        // and both indices are kept within the recording.
        windows.push_back({i, std::clamp(a, 0, last), std::clamp(std::max(a, b), 0, last)});
    }
    return windows;
}

// One window per comment, in time order, from the comment's sample to the next comment's, or to
// the end of the view for the last one, and no longer than maxSeconds.
std::vector<TReportCommentWindow> ReportPlaceWindows(const TRecording& rec, const TViewState& view, double maxSeconds) {
    std::vector<TReportCommentWindow> windows;
    const std::vector<int> order = CommentsByTime(rec, view);
    const int viewEnd = std::min(view.ViewTo, rec.LastIndex());
    for (std::size_t j = 0; j < order.size(); ++j) {
        const int first = rec.Comments.Sample(order[j]);
        // Up to and with the next comment's sample: the place's whole time.
        int last = j + 1 < order.size() ? rec.Comments.Sample(order[j + 1]) : viewEnd;
        const TDateTime cap = rec.TimeAxis[std::size_t(first)] + std::max(0.0, maxSeconds) / kSecondsPerDay;
        // Finds the first sample later than the cap; the one before it ends the window. With
        // comments at 0 s and 600 s and a cap of 60 s, the first window ends at the last sample
        // not after 60 s. The binary search needs a time axis in ascending order.
        const auto end = std::upper_bound(rec.TimeAxis.begin() + first, rec.TimeAxis.begin() + last + 1, cap);
        last = std::max(first, int(end - rec.TimeAxis.begin()) - 1);
        windows.push_back({order[j], first, last});
    }
    return windows;
}

int ReportLevelClass(char unitCode, double value) { return EvaluationLevel(unitCode, value); }

// Any number outside 0 to 3, such as the negative class PlaceSummaryText takes for a unit without
// levels, gives an empty text.
QString ReportLevelName(int levelClass) {
    switch (levelClass) {
    case 0: return Tr(TextId::LevelNoAnomaly);
    case 1: return Tr(TextId::LevelSlightAnomaly);
    case 2: return Tr(TextId::LevelStrongAnomaly);
    case 3: return Tr(TextId::LevelExtremeAnomaly);
    default: return {};
    }
}

// Decides which sentence PlaceSummaryText uses for a classed value. Upper and lower case are
// different units: 'U' is in the list, 'u' is not.
bool LevelsFromSbm2015(char unitCode) {
    switch (unitCode) {
    case 'B':
    case 'b':
    case 'E':
    case 'e':
    case 'U':
    case 'P': return true;
    default: return false;
    }
}

// Empty for a code not listed here; PlaceSummaryText then uses the channel's own name.
QString ReportQuantityName(char unitCode) {
    switch (unitCode) {
    case 'B':
    case 'b':
    case 'm': return Tr(TextId::QuantityMagneticFluxDensity);
    case 'E': return Tr(TextId::QuantityElectricFieldPotentialFree);
    case 'e': return Tr(TextId::QuantityElectricFieldGroundReferenced);
    case 'D': return Tr(TextId::QuantityElectricField);
    case 'U': return Tr(TextId::QuantityBodyVoltage);
    case 'u': return Tr(TextId::QuantityVoltage);
    case 'P': return Tr(TextId::QuantityPowerDensity);
    case 'f': return Tr(TextId::QuantityFrequency);
    default: return {};
    }
}

// With no default label, compilers can warn about an enumerator that has no case; at run time it
// would give an empty name, as None does.
QString ReferenceName(TReportReference reference) {
    switch (reference) {
    case TReportReference::Eu1999: return Tr(TextId::ReferenceEu1999);
    case TReportReference::Icnirp2010: return Tr(TextId::ReferenceIcnirp2010);
    case TReportReference::None: break;
    }
    return {};
}

// The value as a fraction of the reference level, not in percent, and NaN where there is none to
// compare with. For Eu1999 and code 'B', 250 is 0.25 µT, a share of 0.0025, which
// ReferenceShareText writes as 0.25 %.
double ReferenceShare(TReportReference reference, char unitCode, double value) {
    // None must leave here, because the choice below takes anything but Eu1999 as the 200 µT
    // reference.
    if (reference == TReportReference::None) return std::nan("");
    // The reference levels at 50 Hz: 100 or 200 µT, 5 kV/m; the value in µT or V/m first.
    const double microtesla = reference == TReportReference::Eu1999 ? 100 : 200;
    constexpr double voltsPerMetre = 5000;
    switch (unitCode) {
    // The first divisor brings the value to µT: 1000 of unit 'B' or 10 of unit 'b' make one, while
    // 'm' is in µT already.
    case 'B': return value / 1000 / microtesla;
    case 'b': return value / 10 / microtesla;
    case 'm': return value / microtesla;
    case 'E':
    case 'e': return value / voltsPerMetre;
    case 'D': return value / 1000 / voltsPerMetre;
    default: return std::nan("");
    }
}

// Empty when no due date is set or the recording ended in time. Only the calendar day of the
// recording's end counts, so one that ends late on the due day itself gives no warning.
QString CalibrationWarning(const TReportInstrument& instrument, TDateTime recordingEnd, const QString& fileName) {
    if (!instrument.CalibrationDue.isValid()) return {};
    const DateTimeParts p = DecodeDateTime(recordingEnd);
    const QDate recorded(p.year, p.month, p.day);
    if (recorded <= instrument.CalibrationDue) return {};
    const TLanguageLocaleScope locale(CurrentLanguage());
    return Tr(TextId::CalibrationWasDue).arg(fileName, FullDateText(recorded), FullDateText(instrument.CalibrationDue));
}

// A value in running text: three significant digits, no trailing zeros ("110", "2.5", "0.05").
QString ProseValueText(double v) {
    // NaN and infinity leave early, since their logarithm has no value that could be converted to
    // an int.
    if (!std::isfinite(v)) return QString::number(v);
    // The power of ten of the first digit sets the decimals: 110 gives 2 and no decimals, 2.5
    // gives 0 and two, 0.05 gives -2 and four. Zero is set apart because its logarithm is
    // infinite. The limits mean that 12345 keeps all its digits and that nothing gets more than
    // five decimals.
    const int magnitude = v == 0 ? 0 : int(std::floor(std::log10(std::fabs(v))));
    QString s = FormatFixed(v, std::clamp(2 - magnitude, 0, 5));
    const QString separator = DecimalSeparator();
    // Zeros are cut only behind a decimal separator, otherwise "110" would become "11". If no
    // decimals remain, as with "3.00", the separator goes too.
    if (!separator.isEmpty() && s.contains(separator)) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(separator)) s.chop(separator.size());
    }
    return s;
}

// One sentence for a place, about its most telling channel, with the share of the reference level
// added where there is one. The row's values and classes must be in the order of c.Channels, as
// BuildReportChapter fills them. Empty when the chapter has no channel.
QString PlaceSummaryText(const TReportChapter& c, const TReportSummaryRow& row, TReportReference reference) {
    // The channel of the highest class; of several, the one furthest into it (the value by the
    // class's lower bound), so that the total speaks for its axes.
    int best = -1;
    double bestRatio = 0;
    for (std::size_t k = 0; k < c.Channels.size() && k < row.Values.size(); ++k) {
        const char code = c.Channels[k].UnitCode;
        const int cls = row.Classes[k];
        // Class n begins at limit n - 1. Class 0 has no lower bound and is measured by the limit
        // above it, so the ratio stays below 1 there. If class 2 began at 100, a value of 150
        // would have ratio 1.5 and lose to one of 400 with ratio 4.
        const double bound = cls > 0 ? EvaluationLimit(code, cls - 1) : EvaluationLimit(code, 0);
        const double ratio = bound > 0 ? std::fabs(row.Values[k]) / bound : 0;
        // The class decides before the ratio, and on a full tie the earlier channel stays.
        if (best < 0 || cls > row.Classes[std::size_t(best)] ||
            (cls == row.Classes[std::size_t(best)] && ratio > bestRatio)) {
            best = int(k);
            bestRatio = ratio;
        }
    }
    if (best < 0) return {};
    const TReportChannel& ch = c.Channels[std::size_t(best)];
    const double value = row.Values[std::size_t(best)];
    const int cls = row.Classes[std::size_t(best)];
    QString quantity = ReportQuantityName(ch.UnitCode);
    if (quantity.isEmpty()) quantity = ch.Name;
    QString valueText = ProseValueText(value);
    if (!ch.UnitText.isEmpty()) valueText += u' ' + ch.UnitText;
    // A summary line names its place; a comment of pages stands in full in its section.
    constexpr qsizetype kPlaceNameChars = 200;
    QString place = row.Place;
    if (place.size() > kPlaceNameChars) {
        // If the last unit kept were the first half of a surrogate pair, the cut would leave a
        // broken character, so it then falls one unit earlier.
        place.truncate(place.at(kPlaceNameChars - 1).isHighSurrogate() ? kPlaceNameChars - 1 : kPlaceNameChars);
        place += u'\u2026';
    }
    QString text = cls < 0 ? Tr(TextId::PlaceSummaryNoLevels).arg(place, quantity, valueText)
                           : (LevelsFromSbm2015(ch.UnitCode) ? Tr(TextId::PlaceSummarySbm2015)
                                                             : Tr(TextId::PlaceSummaryOwnLevels))
                                 .arg(place, quantity, valueText, ReportLevelName(cls));
    const double share = ReferenceShare(reference, ch.UnitCode, value);
    if (!std::isnan(share))
        text += Tr(TextId::PlaceSummaryShare)
                    .arg(ReferenceShareText(share), reference == TReportReference::Eu1999
                                                        ? Tr(TextId::ReferenceShortEu1999)
                                                        : Tr(TextId::ReferenceShortIcnirp2010));
    return text;
}

// A share that two decimals would round to 0.00 is written as below 0.01 %, zero included.
// Otherwise 0.05 gives 5.00 % and 0.123 gives 12.3 %, with one decimal from 10 % on.
QString ReferenceShareText(double share) {
    const double percent = share * 100;
    if (std::fabs(percent) < 0.005) return QStringLiteral("< ") + FormatFixed(0.01, 2) + QStringLiteral(" %");
    return FormatFixed(percent, std::fabs(percent) < 10 ? 2 : 1) + QStringLiteral(" %");
}

// Mean, extremes and 95th percentile of the samples first to last, both included. Indices outside
// the channel are pulled in, a last before first gives a window of one sample, and a channel
// without samples returns the defaults.
TReportFigures WindowFigures(const TKanal& ch, int first, int last) {
    TReportFigures f;
    const int n = ch.SampleCount();
    if (n == 0) return f;
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, first, n - 1);
    // A copy, because nth_element below reorders the values.
    std::vector<float> v(ch.Values().begin() + first, ch.Values().begin() + last + 1);
    double sum = 0;
    for (float x : v) sum += x;
    f.Mean = sum / double(v.size());
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    f.Minimum = *lo;
    f.Maximum = *hi;
    // Nearest rank: the smallest value that 95 % of the window does not exceed.
    const std::size_t rank = std::size_t(std::ceil(0.95 * double(v.size())));
    // The rank counts from 1 and the iterator from 0: for 50 values 0.95 * 50 = 47.5 rounds up to
    // rank 48, at offset 47.
    const auto at = v.begin() + std::ptrdiff_t(std::clamp<std::size_t>(rank, 1, v.size()) - 1);
    // Puts the right value at this position without a full sort. It must follow the reading of lo
    // and hi, which point into the same vector.
    std::nth_element(v.begin(), at, v.end());
    f.Percentile95 = *at;
    return f;
}

// For a single recording: numbers start at 1, and as no places are given, each row is named by its
// comment's text.
QString BuildReportChapter(const TRecording& rec, const TViewState& view, const TReportInput& in, TReportChapter& m) {
    TReportRecordingInput one;
    one.Recording = &rec;
    one.View = &view;
    one.GpxFile = in.GpxFile;
    return BuildReportChapter(one, in, 1, m);
}

// Fills m afresh for one recording, its comments numbered from firstNumber. Recording and View
// must be set, as both are dereferenced at once. After an error m holds only what was built up to
// then.
QString BuildReportChapter(const TReportRecordingInput& r, const TReportInput& in, int firstNumber, TReportChapter& m) {
    m = TReportChapter{};
    const TRecording& rec = *r.Recording;
    const TViewState& view = *r.View;
    // Places are matched by position in the comments' time order; a list shorter than the comments
    // gives empty entries for the rest.
    const auto place = [&r](std::size_t j) { return j < r.Places.size() ? r.Places[j] : TReportPlaceInput{}; };
    // Stands before any use of the axis: the first and last times and the view's ends are read
    // below, and the sample interval divides by the sample count less one.
    if (rec.SampleCount() < 2 || !(view.ViewFrom >= 0 && view.ViewFrom < view.ViewTo && view.ViewTo <= rec.LastIndex()))
        return Tr(TextId::ReportViewTooShort);
    m.FileName = ShownFileName(rec.DocumentFileName);
    m.Title = rec.Title.isEmpty() ? m.FileName : DocumentText(rec.Title);
    m.RecordingStart = rec.TimeAxis.front();
    m.RecordingEnd = rec.TimeAxis.back();
    // The whole part of a time is its day, so a recording from 23:50 to 00:10 counts as several
    // days although it lasts 20 minutes.
    m.MultiDay = std::floor(m.RecordingStart) != std::floor(m.RecordingEnd);
    m.ViewFrom = view.ViewFrom;
    m.ViewTo = view.ViewTo;
    m.ViewStart = rec.TimeAxis[std::size_t(view.ViewFrom)];
    m.ViewEnd = rec.TimeAxis[std::size_t(view.ViewTo)];
    m.SampleCount = rec.SampleCount();
    // The mean spacing in seconds: 601 samples over ten minutes give 600 s / 600 = 1 s.
    m.SampleInterval = (m.RecordingEnd - m.RecordingStart) / (m.SampleCount - 1) * kSecondsPerDay;
    m.CalibrationWarning = CalibrationWarning(in.Instrument, m.RecordingEnd, m.FileName);

    // AllChannels and Shown get an entry for every channel, Channels only for the shown ones. The
    // test against kMaxChannels comes first because it guards the index into ChannelShown.
    for (int c = 0; c < rec.ChannelCount(); ++c) {
        m.AllChannels.push_back(ChannelOf(rec, c));
        const bool shown = c < kMaxChannels && view.ChannelShown[std::size_t(c)];
        m.Shown.push_back(shown);
        if (!shown) continue;
        m.Channels.push_back(ChannelOf(rec, c));
        const char code = rec.Channel(c)->UnitCode;
        // Collects each unit code that has levels once, however many shown channels share it.
        if (EvaluationLimit(code, 0) > 0 && std::find(m.LevelCodes.begin(), m.LevelCodes.end(), code) == m.LevelCodes.end())
            m.LevelCodes.push_back(code);
    }

    // The summary is the value table of the comments: the same rows, values, times and order.
    TValueTableSettings table;
    table.Kind = in.Kind;
    table.Source = TEventSource::Comment;
    table.Delay = in.Delay;
    table.Duration = in.Duration;
    const TValueTable values = BuildTable(rec, view, table);
    const std::vector<int> order = CommentsByTime(rec, view);
    // Event j of the table belongs to comment j in time order; the loop stops at the shorter of
    // the two lists.
    for (std::size_t j = 0; j < order.size() && j < values.Events.size(); ++j) {
        const TCommentList::Item c = rec.Comments[order[j]];
        TReportSummaryRow row;
        row.Number = firstNumber + int(j);
        row.CommentIndex = order[j];
        // The start of the span the value was taken from; the comment's own time is kept
        // separately below, and the track's pins go by that one.
        row.Time = rec.TimeAxis[std::size_t(values.Events[j].FirstSample)];
        row.CommentTime = rec.TimeAxis[std::size_t(c.SampleIndex)];
        row.Text = CommentLines(c.Text()).join(u' ').simplified();
        row.Place = DocumentText(place(j).Description).simplified();
        if (row.Place.isEmpty()) row.Place = row.Text;
        for (std::size_t k = 0; k < m.Channels.size(); ++k) {
            // The first index counts the shown channels, so this relies on the table holding its
            // values in the order of m.Channels.
            const double v = values.RowValues[k][j];
            row.Values.push_back(v);
            row.Classes.push_back(ReportLevelClass(m.Channels[k].UnitCode, v));
            row.Class = std::max(row.Class, row.Classes.back());
        }
        m.Summary.push_back(std::move(row));
    }

    if (in.Sections.Comments) {
        // Both kinds of window come in the comments' time order, so section j gets the same number
        // as summary row j.
        const auto windows = in.FixedWindow ? ReportCommentWindows(rec, view, in.Delay, in.Duration)
                                            : ReportPlaceWindows(rec, view, kReportMaxWindowSeconds);
        for (std::size_t j = 0; j < windows.size(); ++j) {
            const TCommentList::Item c = rec.Comments[windows[j].CommentIndex];
            TReportSection s;
            s.Number = firstNumber + int(j);
            s.CommentIndex = windows[j].CommentIndex;
            s.Time = rec.TimeAxis[std::size_t(c.SampleIndex)];
            s.TextLines = CommentLines(c.Text());
            s.FirstSample = windows[j].FirstSample;
            s.LastSample = windows[j].LastSample;
            s.LastPlace = j + 1 == windows.size();
            // The windows follow the comments' time order, as the places do.
            s.Description = DocumentText(place(j).Description).simplified();
            s.Photos = place(j).Photos;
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
        // A channel without statistics gets a default entry, which keeps this list parallel to
        // m.Channels.
        for (const TReportChannel& ch : m.Channels) {
            const TKanalstats* s = stats.StatsOf(ch.Index);
            m.Statistics.push_back(s ? *s : TKanalstats());
        }
    }

    // Must come after the summary, from whose rows ReadTrack sets the pins.
    if (!r.GpxFile.isEmpty() && in.Sections.Track)
        if (QString error = ReadTrack(rec, r.GpxFile, r.GpxShift, m); !error.isEmpty()) return error;
    return AddLongTermToChapter(rec, in, m);
}

QString BuildReportModel(const TRecording& rec, const TViewState& view, const TReportInput& in, TReportModel& m) {
    TReportRecordingInput one;
    one.Recording = &rec;
    one.View = &view;
    one.GpxFile = in.GpxFile;
    return BuildReportModel(std::vector<TReportRecordingInput>{one}, in, m);
}

// Builds the whole model, replacing whatever m held. At least one recording is needed, even when
// there are multi-point files.
QString BuildReportModel(const std::vector<TReportRecordingInput>& recordings, const TReportInput& in, TReportModel& m) {
    m = TReportModel{};
    // Every text that reaches the document is made fit for it here, once: control characters
    // have no place in a document.
    m.Client = DocumentText(in.Client).trimmed();
    m.Address = DocumentText(in.Address).trimmed();
    m.Consultant = DocumentText(in.Consultant).trimmed();
    m.Remarks = DocumentText(in.Remarks).trimmed();
    // A path, so it is trimmed but not passed through DocumentText, which could alter it.
    m.LogoFile = in.LogoFile.trimmed();
    m.Instrument = in.Instrument;
    m.Instrument.Device = DocumentText(in.Instrument.Device).trimmed();
    m.Instrument.Serial = DocumentText(in.Instrument.Serial).trimmed();
    m.Instrument.Uncertainty = DocumentText(in.Instrument.Uncertainty).trimmed();
    m.Reference = in.Reference;
    m.Sections = in.Sections;
    m.Kind = in.Kind;
    m.FixedWindow = in.FixedWindow;
    m.Delay = in.Delay;
    m.Duration = in.Duration;

    for (const QString& line : in.Letterhead)
        if (const QString text = DocumentText(line).simplified(); !text.isEmpty()) m.Letterhead << text;
    m.SummaryText = DocumentText(in.SummaryText).trimmed();
    m.Recommendations = DocumentText(in.Recommendations).trimmed();

    // Leaves before the title and date are taken from the first chapter, which would not exist.
    if (recordings.empty()) return Tr(TextId::ReportViewTooShort);
    int number = 1;
    for (const TReportRecordingInput& r : recordings) {
        TReportChapter chapter;
        // A recording to compare with is the first chapter's.
        TReportInput chapterInput = in;
        // Compares addresses, which works only because the loop variable is a reference; a copy
        // would never match the first element and the comparison would be lost for all chapters.
        if (&r != &recordings.front()) chapterInput.CompareRecording = nullptr;
        if (QString error = BuildReportChapter(r, chapterInput, number, chapter); !error.isEmpty())
            return recordings.size() > 1 ? ShownFileName(r.Recording->DocumentFileName) + QStringLiteral(": ") + error
                                         : error;
        // The next chapter goes on counting: after a first one with three comments the second
        // starts at 4.
        number += int(chapter.Summary.size());
        for (const TReportSummaryRow& row : chapter.Summary)
            if (QString line = PlaceSummaryText(chapter, row, in.Reference); !line.isEmpty()) m.PlaceSummaries << line;
        m.Chapters.push_back(std::move(chapter));
    }
    // The report is named after its first recording and dated by the earliest.
    m.Title = m.Chapters.front().Title;
    m.SurveyDate = m.Chapters.front().RecordingStart;
    for (const TReportChapter& c : m.Chapters) m.SurveyDate = std::min(m.SurveyDate, c.RecordingStart);

    // Multi-point files are read for the summary's maxima even when their charts are left out.
    if (in.Sections.MultiPoint || in.Sections.Summary)
        for (const QString& file : in.MultiPointFiles)
            if (QString error = ReadMultiPoint(file, m); !error.isEmpty()) return error;
    // Runs last, when the chapters and multi-point files are in the model; its message becomes the
    // result.
    return AddMultiPointComparison(in, m);
}

}  // namespace kav

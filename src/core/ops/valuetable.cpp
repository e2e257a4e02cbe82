/*
 * Builds a table with one row per event, a comment or an audio comment, and one value per shown
 * channel taken from a window of samples around the event's time. EventRefs collects and sorts the
 * events, EventWindow turns each time into a sample range, and EvaluateInterval reduces that range
 * to a number. BuildTable keeps all rows in memory, while WriteTable sends the same lines to a
 * callback in blocks and keeps values only when a multi-point chart can use them. TablePointSets
 * and MultiPointDataSets then carry those values on to the chart.
 */
#include "core/ops/valuetable.h"

#include "core/io/blockwriter.h"

#include "core/base/delimited.h"

#include "core/model/audiocomment.h"
#include "core/model/datetime.h"
#include "core/model/units.h"
#include "core/multipoint/mpdataset.h"
#include "core/text/messages.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kav {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// The view limited to the time axis; false when there is nothing to search.
bool ViewBounds(const TRecording& rec, const TViewState& view, int& from, int& to) {
    // With 1000 samples, a view of -5 to 2000 becomes 0 to 999.
    from = std::max(view.ViewFrom, 0);
    to = std::min(view.ViewTo, rec.LastIndex());
    return from <= to;
}

bool CommentInView(const TRecording& rec, const TViewState& view, const TCommentList::Item& c) {
    // Deleted entries keep their place with an empty text; they are no events.
    return !c.IsEmpty() && c.SampleIndex >= view.ViewFrom && c.SampleIndex <= view.ViewTo && c.SampleIndex >= 0 &&
           c.SampleIndex <= rec.LastIndex();
}

bool AudioInView(const TRecording& rec, const TViewState& view, const TWaveFile& w) {
    int from = 0, to = 0;
    if (!ViewBounds(rec, view, from, to)) return false;
    // Any overlap counts: an audio comment that starts before the view but ends inside it is in
    // view, and so is one that spans the whole view.
    return w.EndTime >= rec.TimeAxis[std::size_t(from)] && w.StartTime <= rec.TimeAxis[std::size_t(to)];
}

}  // namespace

// Every line gets a line feed, the last one too.
QString TValueTable::Text() const {
    QString s;
    for (const QString& line : Lines) s += line + u'\n';
    return s;
}

TEventSource ChooseEventSource(const TRecording& rec, const TViewState& view) {
    int comments = 0, audio = 0;
    for (const TCommentList::Item c : rec.Comments)
        if (CommentInView(rec, view, c)) ++comments;
    for (const auto& w : rec.AudioComments)
        if (w && AudioInView(rec, view, *w)) ++audio;
    // Audio comments must outnumber the others to be chosen; a tie, or no events at all, gives
    // Comment.
    return audio > comments ? TEventSource::AudioBegin : TEventSource::Comment;
}

// The result holds indices into rec.Comments, not samples. CommentInView has already checked the
// sample index of each one, so callers may use it on the time axis directly.
std::vector<int> CommentsByTime(const TRecording& rec, const TViewState& view) {
    std::vector<int> order;
    for (int i = 0; i < rec.Comments.size(); ++i)
        if (CommentInView(rec, view, rec.Comments[i])) order.push_back(i);
    // Sample indices follow the time axis; comments at the same sample keep their creation order.
    // (A log's comments are in that order already: the sort and its buffer only after edits.)
    const auto bySample = [&rec](int a, int b) { return rec.Comments.Sample(a) < rec.Comments.Sample(b); };
    if (!std::is_sorted(order.begin(), order.end(), bySample)) std::stable_sort(order.begin(), order.end(), bySample);
    return order;
}

// Binary search over the visible part of the time axis, which must be ascending. The result is an
// index into the whole axis, or -1 when the view covers no sample.
int NearestSampleInView(const TRecording& rec, const TViewState& view, TDateTime t) {
    int from = 0, to = 0;
    if (!ViewBounds(rec, view, from, to)) return -1;
    const auto first = rec.TimeAxis.begin() + from;
    const auto last = rec.TimeAxis.begin() + to + 1;
    const auto hi = std::lower_bound(first, last, t);
    // Times outside the view are pinned to its first or last sample. These two returns also ensure
    // that both neighbours exist for the comparison below.
    if (hi == first) return from;
    if (hi == last) return to;
    // hi is at or after t, hi - 1 before it; ties go to the earlier sample.
    const auto lo = hi - 1;
    // With samples at 10 and 20, a time of 16 gives the one at 20 and a time of 15 the one at 10.
    return int((std::fabs(*hi - t) < std::fabs(t - *lo) ? hi : lo) - rec.TimeAxis.begin());
}

double EvaluateInterval(const TKanal& ch, int first, int last, TValueKind kind) {
    const int n = ch.SampleCount();
    if (n == 0) return 0;
    // Indices outside the channel are pulled in and `last` is never left before `first`: with 100
    // samples, 120 to 90 becomes 99 to 99.
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, first, n - 1);
    const auto at = [&](int i) { return double(ch.Values()[std::size_t(i)]); };
    // A single sample needs no reduction, whatever the kind.
    if (kind == TValueKind::Current || first == last) return at(first);
    switch (kind) {
    case TValueKind::Maximum: {
        // Largest magnitude with its sign; the later sample wins a tie.
        double kept = 0;
        for (int i = first; i <= last; ++i)
            if (std::fabs(at(i)) >= std::fabs(kept)) kept = at(i);
        return kept;
    }
    case TValueKind::Minimum: {
        // The start has to be a real sample here, since no magnitude is below that of 0. The
        // samples 2, -1, 1 give 1, again the later of two equals.
        double kept = at(first);
        for (int i = first; i <= last; ++i)
            if (std::fabs(at(i)) <= std::fabs(kept)) kept = at(i);
        return kept;
    }
    case TValueKind::Average: {
        // Each sample weighs the same, however far apart they lie in time.
        double sum = 0;
        for (int i = first; i <= last; ++i) sum += at(i);
        return sum / double(last - first + 1);
    }
    case TValueKind::Current: break;
    }
    return at(first);
}

QString FormatTableValue(double v, QChar decimalSeparator) {
    // Larger values get fewer decimals: 0.05 is written as 0.05000, 12.34 as 12.34 and 250 as
    // 250.0. The unrounded value decides, so 9.9996 keeps three decimals and appears as 10.000.
    const int decimals = v < 0.1 ? 5 : v < 1 ? 4 : v < 10 ? 3 : v < 100 ? 2 : 1;
    QString s = QString::number(v, 'f', decimals);
    for (QChar& c : s)
        if (c == u'.' || c == u',') c = decimalSeparator;
    return s;
}

QString JoinTableLine(const QStringList& items, QChar separator) {
    // A lone empty item would vanish in the joined line: it is written as two quotes.
    if (items.size() == 1 && items.first().isEmpty()) return QStringLiteral("\"\"");
    return JoinDelimited(items, separator);
}

namespace {

// An event of the table: its time and what it comes from (a comment's or an audio comment's index).
struct EventRef {
    TDateTime time;
    int index;
};

// The events in time order, whatever order they were created in; equal times keep theirs.
std::vector<EventRef> EventRefs(const TRecording& rec, const TViewState& view, const TValueTableSettings& s) {
    // Collects the events that lie in the view. The meaning of `index` depends on s.Source, so
    // EventText must be given the same settings as this function.
    std::vector<EventRef> events;
    if (s.Source == TEventSource::None) return events;
    if (s.Source == TEventSource::Comment) {
        const std::vector<int> byTime = CommentsByTime(rec, view);
        events.reserve(byTime.size());  // a log may hold a comment on every line: no regrowing
        for (int i : byTime) events.push_back({rec.TimeAxis[std::size_t(rec.Comments[i].SampleIndex)], i});
        return events;
    }
    for (std::size_t i = 0; i < rec.AudioComments.size(); ++i) {
        const auto& w = rec.AudioComments[i];
        // An audio comment needs only to overlap the view, so the begin, middle or end picked
        // below may itself lie outside; NearestSampleInView later pins it to the edge.
        if (!w || !AudioInView(rec, view, *w)) continue;
        const TDateTime t = s.Source == TEventSource::AudioBegin    ? w->StartTime
                            : s.Source == TEventSource::AudioMiddle ? (w->StartTime + w->EndTime) / 2
                                                                    : w->EndTime;
        events.push_back({t, int(i)});
    }
    std::stable_sort(events.begin(), events.end(), [](const EventRef& a, const EventRef& b) { return a.time < b.time; });
    return events;
}

QString EventText(const TRecording& rec, const TValueTableSettings& s, int index) {
    if (s.Source == TEventSource::Comment) return rec.Comments[index].Text();
    return QFileInfo(rec.AudioComments[std::size_t(index)]->FileName).fileName();
}

// The samples of an event's window.
TTableEvent EventWindow(const TRecording& rec, const TViewState& view, const TValueTableSettings& s, TDateTime t) {
    // The settings are in seconds and the time axis in days: a delay of 43.2 s is 0.0005 days.
    const double delay = s.Delay / kSecondsPerDay;
    // Current reads one sample and so ignores the duration; a negative duration counts as 0.
    const double duration = s.Kind == TValueKind::Current ? 0 : std::max(0.0, s.Duration) / kSecondsPerDay;
    const int last = rec.LastIndex();
    const int a = NearestSampleInView(rec, view, t + delay);
    const int b = NearestSampleInView(rec, view, t + delay + duration);
    // The clamps keep a -1 from the search from being used as an index, and max() keeps the end
    // from falling before the start.
    return {std::clamp(a, 0, last), std::clamp(std::max(a, b), 0, last), {}};
}

QString HeaderLine(const TRecording& rec, const TValueTable& table, const TValueTableSettings& s) {
    QStringList header{QStringLiteral("Datum Uhrzeit")};
    // Names and comment texts come from the log: pasted into a spreadsheet they must stay text.
    for (int k : table.ShownChannels) header << SpreadsheetText(rec.Channels[std::size_t(k)]->DisplayName());
    return JoinTableLine(header, s.FieldSeparator);
}

QString RowLine(const TRecording& rec, const TTableEvent& e, const std::vector<double>& values, const QString& text,
                const TValueTableSettings& s, const TDefaultDateTimeTexts& times) {
    // The row shows the time of the first sample of the window, so a delay shifts it away from the
    // event's own time. `values` must be in the order of ShownChannels, as the header is.
    QStringList items{times(rec.TimeAxis[std::size_t(e.FirstSample)])};
    for (double v : values) items << FormatTableValue(v, s.DecimalSeparator);
    items << SpreadsheetText(text);
    return JoinTableLine(items, s.FieldSeparator);
}

TValueTable TableFrame(const TRecording& rec, const TViewState& view) {
    TValueTable table;
    table.ShownChannels = view.ShownChannels(rec.ChannelCount());
    table.Caption = Msg(MsgId::Values);
    return table;
}

// Must be given the final number of rows, because it decides whether the table can go to a
// multi-point chart. The caption names the number only from two rows on.
void SetRows(TValueTable& table, int rows) {
    table.Rows = rows;
    if (rows >= 2) table.Caption = QString::number(rows) + u' ' + Msg(MsgId::Values);
    table.MultiPointOffered = IsMPChartLayout(rows);
}

}  // namespace

TValueTable BuildTable(const TRecording& rec, const TViewState& view, const TValueTableSettings& s) {
    TValueTable table = TableFrame(rec, view);
    // Without a source the table has its caption and channels but no header line.
    if (s.Source == TEventSource::None) return table;
    for (const EventRef& e : EventRefs(rec, view, s)) {
        TTableEvent event = EventWindow(rec, view, s, e.time);
        event.RowText = EventText(rec, s, e.index);
        table.Events.push_back(std::move(event));
    }
    table.Lines << HeaderLine(rec, table, s);
    // Values are stored by channel first, then by event: RowValues[k][j] belongs to
    // ShownChannels[k] and Events[j]. TablePointSets relies on this to take a whole channel at
    // once.
    table.RowValues.assign(table.ShownChannels.size(), std::vector<double>(table.Events.size(), 0.0));
    for (std::size_t k = 0; k < table.ShownChannels.size(); ++k) {
        const TKanal& ch = *rec.Channels[std::size_t(table.ShownChannels[k])];
        for (std::size_t j = 0; j < table.Events.size(); ++j)
            table.RowValues[k][j] = EvaluateInterval(ch, table.Events[j].FirstSample, table.Events[j].LastSample, s.Kind);
    }
    std::vector<double> values(table.ShownChannels.size());
    const TDefaultDateTimeTexts times;
    for (std::size_t j = 0; j < table.Events.size(); ++j) {
        // Gathers one row across the per-channel lists.
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = table.RowValues[k][j];
        table.Lines << RowLine(rec, table.Events[j], values, table.Events[j].RowText, s, times);
    }
    SetRows(table, int(table.Events.size()));
    return table;
}

// Lines stays empty here, as the text goes out through `write`. RowValues and Events are filled
// only when MultiPointOffered is set; a caller that needs them regardless has to use BuildTable.
TValueTable WriteTable(const TRecording& rec, const TViewState& view, const TValueTableSettings& s,
                       const std::function<void(const char* data, std::size_t size)>& write) {
    TValueTable table = TableFrame(rec, view);
    if (s.Source == TEventSource::None) return table;
    const std::vector<EventRef> events = EventRefs(rec, view, s);
    const QByteArray header = (HeaderLine(rec, table, s) + u'\n').toUtf8();
    // The header goes out on its own before the blocks, so it comes first in the output.
    write(header.constData(), std::size_t(header.size()));
    SetRows(table, int(events.size()));
    // SetRows has to run first, since it sets the flag tested here. The lists get their full size
    // now, so that each block can store its values by event index without growing them.
    if (table.MultiPointOffered) table.RowValues.assign(table.ShownChannels.size(), std::vector<double>(events.size(), 0.0));
    constexpr std::size_t kRowsPerBlock = 4096;
    // The division rounds up: 10000 events make 3 blocks, the last with 1808 rows, and no events
    // make none.
    WriteBlocks((events.size() + kRowsPerBlock - 1) / kRowsPerBlock,
                [&](std::size_t b, TextBlock& text) {
                    char* p = text.Start();
                    // The row buffer and the time formatter belong to one block and are not shared
                    // with others.
                    std::vector<double> values(table.ShownChannels.size());
                    const TDefaultDateTimeTexts times;
                    for (std::size_t j = b * kRowsPerBlock; j < std::min(events.size(), (b + 1) * kRowsPerBlock); ++j) {
                        const TTableEvent e = EventWindow(rec, view, s, events[j].time);
                        for (std::size_t k = 0; k < values.size(); ++k) {
                            values[k] = EvaluateInterval(*rec.Channels[std::size_t(table.ShownChannels[k])], e.FirstSample,
                                                         e.LastSample, s.Kind);
                            if (table.MultiPointOffered) table.RowValues[k][j] = values[k];
                        }
                        const QByteArray line =
                            (RowLine(rec, e, values, EventText(rec, s, events[j].index), s, times) + u'\n').toUtf8();
                        // Room is asked for the whole line before the copy, and writing goes on at
                        // the position it returns.
                        p = text.Room(p, std::size_t(line.size()));
                        p = std::copy(line.constData(), line.constData() + line.size(), p);
                    }
                    text.Finish(p);
                },
                write);
    // The windows are worked out again here rather than kept from the blocks; RowText stays empty
    // in these entries.
    if (table.MultiPointOffered)
        for (const EventRef& e : events) table.Events.push_back(EventWindow(rec, view, s, e.time));
    return table;
}

std::vector<TTablePointSet> TablePointSets(const TRecording& rec, const TValueTable& table) {
    std::vector<TTablePointSet> sets;
    // Without the offer RowValues may be empty, as after WriteTable, and must not be indexed.
    if (!table.MultiPointOffered) return sets;
    for (std::size_t k = 0; k < table.ShownChannels.size(); ++k) {
        const TKanal* ch = rec.Channel(table.ShownChannels[k]);
        // A shown channel that does not exist is left out, so the sets can be fewer than
        // ShownChannels and must not be matched to it by position.
        if (!ch) continue;
        TTablePointSet set;
        set.Name = ch->DisplayName();
        set.UnitCode = ch->UnitCode;
        for (int level = 0; level < 3; ++level) set.Limits[std::size_t(level)] = EvaluationLimit(ch->UnitCode, level);
        set.Values = table.RowValues[k];
        sets.push_back(std::move(set));
    }
    return sets;
}

// One data set per point set, in the same order; the limits are not passed on.
TMPDataSetList MultiPointDataSets(const std::vector<TTablePointSet>& sets) {
    TMPDataSetList out;
    out.reserve(sets.size());
    for (const TTablePointSet& set : sets) out.push_back(MakeMPDataSet(set.Name, set.UnitCode, set.Values));
    return out;
}

}  // namespace kav

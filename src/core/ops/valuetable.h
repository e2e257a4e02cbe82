#pragma once
// The value table: for every comment (or audio comment) in the visible range the shown channels'
// values in a short window near it, as delimited text for a report or a spreadsheet, and the same
// rows as per-channel point lists for the multi-point evaluation.

#include "core/model/recording.h"
#include "core/model/viewstate.h"
#include "core/multipoint/mpdataset.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace kav {

// The items of the value-kind radio group, in their order.
enum class TValueKind : int { Current = 0, Maximum = 1, Average = 2, Minimum = 3 };

// The items of the event radio group, in their order; None when nothing is selected.
enum class TEventSource : int { None = -1, Comment = 0, AudioBegin = 1, AudioMiddle = 2, AudioEnd = 3 };

struct TValueTableSettings {
    TValueKind Kind = TValueKind::Maximum;
    TEventSource Source = TEventSource::Comment;
    double Delay = -3;      // seconds from the event to the start of the window
    double Duration = 2.9;  // seconds; not used for the current value
    QChar FieldSeparator = u'\t';
    QChar DecimalSeparator = u',';
};

struct TTableEvent {
    int FirstSample = 0;
    int LastSample = 0;
    QString RowText;
};

struct TValueTable {
    std::vector<TTableEvent> Events;
    std::vector<int> ShownChannels;              // channel indices, list order
    std::vector<std::vector<double>> RowValues;  // [shown channel][row]
    QStringList Lines;                           // header, then one line per event
    QString Caption;                             // of the values group
    bool MultiPointOffered = false;              // 4, 6 or 9 rows
    int Rows = 0;                                // events, one row each

    // The lines each ended by a line feed: the text box and the clipboard.
    QString Text() const;
};

// The source a freshly shown table starts with: audio comments when more of them than comments
// overlap the view, else comments.
TEventSource ChooseEventSource(const TRecording& rec, const TViewState& view);

// The indices (in rec.Comments) of the comments in the view that are events, in time order;
// comments at the same sample keep the order they were created in.
std::vector<int> CommentsByTime(const TRecording& rec, const TViewState& view);

// The sample nearest to t searched in ViewFrom..ViewTo only: a time outside the view gives the
// nearer end, of two equally near samples the earlier. -1 without samples.
int NearestSampleInView(const TRecording& rec, const TViewState& view, TDateTime t);

// The value of one channel over first..last (inclusive) for the value kind.
double EvaluateInterval(const TKanal& ch, int first, int last, TValueKind kind);

// Fixed point with 5, 4, 3, 2 or 1 decimals by magnitude, the decimal separator as given.
QString FormatTableValue(double v, QChar decimalSeparator);

// Items joined by the separator, quoted where they hold a blank, a control character, a double
// quote or the separator; a lone empty item gives "".
QString JoinTableLine(const QStringList& items, QChar separator);

TValueTable BuildTable(const TRecording& rec, const TViewState& view, const TValueTableSettings& settings);

// The lines of the same table, each ended by a line feed, written as UTF-8 to `write` while
// they are made, in blocks of rows formatted on the budget's cores: a table of millions of rows
// holds no line and no event text. Returns the table without Lines and row texts; Events and
// RowValues only when the multi-point evaluation is offered.
TValueTable WriteTable(const TRecording& rec, const TViewState& view, const TValueTableSettings& settings,
                       const std::function<void(const char* data, std::size_t size)>& write);

// One shown channel's values at the table's rows, ready to become a multi-point data set.
struct TTablePointSet {
    QString Name;  // the channel's DisplayName
    char UnitCode = '_';
    std::array<double, 3> Limits{};  // EvaluationLimit at levels 0, 1, 2
    std::vector<double> Values;      // one per row
};
// One set per shown channel in list order; empty when the table does not have 4, 6 or 9 rows.
std::vector<TTablePointSet> TablePointSets(const TRecording& rec, const TValueTable& table);
// The multi-point data sets of the point lists: name, unit code, one point per row and the
// unit's evaluation limits, in the sets' order.
TMPDataSetList MultiPointDataSets(const std::vector<TTablePointSet>& sets);

}  // namespace kav

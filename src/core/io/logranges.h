#pragma once
// The log reader's range scheduler: the lines after the header cut at line ends into ranges,
// counted and then parsed on the threads of the process's budget straight into the arrays of
// the recording. What depends on file order is kept per range as events for the join.

#include "io/logchannels.h"
#include "io/logparse.h"
#include "model/commentlist.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace kav::logparse {

struct Event {
    enum Kind : std::uint8_t { Trailing, Directive };
    qint64 sample;  // samples of the range stored before this line
    Kind kind;
    int comments;   // entries of the range's comments collected before this line
    std::string line;
};

struct RangeResult {
    enum End { RangeEnd, Stop, Error, Abandoned };
    qint64 samples = 0;
    End end = RangeEnd;
    QString error;
    std::string errorLine;
    std::vector<Event> events;
    // The comments of the range's data lines, samples counted from the range's first; the
    // events (which can add comments too) say where they come between them.
    TCommentList comments;
    bool unended = false;  // the range read the file's last line, and no line end closed it
};

// The data part of a log cut into ranges, with the number of lines of each.
struct RangePlan {
    std::vector<qint64> bounds;    // range k is the bytes bounds[k] .. bounds[k+1]-1
    std::vector<qint64> lines;     // lines of each range
    std::vector<qint64> base;      // first sample of range k: the lines before it; last: all lines
    std::vector<CharVec> buffers;  // a read buffer for each range

    int Count() const { return int(lines.size()); }
    qint64 TotalLines() const { return base.back(); }
};

// Cuts the bytes dataStart..size-1 of the file after line ends into ranges (one per thread of
// the budget for a big file, see SetRangeSplitting) and counts their lines, on several threads.
// Throws KavError when the file cannot be read or has more lines than an int counts.
RangePlan PlanRanges(const QString& fileName, qint64 dataStart, qint64 size, char eol);

// Parses every range into `arrays` (room for plan.TotalLines() samples) and returns what each
// found, in file order. `update` (may be empty) gets the fraction read so far, always on the
// calling thread: every 5000 lines with one range, about every 20 ms with several.
std::vector<RangeResult> ReadRanges(const QString& fileName, char eol, RangePlan& plan, const ArrayTargets& arrays,
                                    const std::function<void(double)>& update);

}  // namespace kav::logparse

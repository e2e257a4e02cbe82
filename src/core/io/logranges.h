#pragma once
// The log reader's range scheduler: the lines after the header cut at line ends into ranges,
// parsed on the threads of the process's budget and placed into the arrays of the recording in
// file order. What depends on file order is kept per range as events for the join.

#include "core/io/logchannels.h"
#include "core/io/logparse.h"
#include "core/model/commentlist.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace kav::logparse {

struct Event {
    enum Kind : std::uint8_t { Trailing, Directive };
    qint64 sample;  // samples of the range stored before this line
    Kind kind;
    int comments;  // entries of the range's comments collected before this line
    std::string line;
};

struct RangeResult {
    enum End { RangeEnd, Stop, Error, Abandoned };
    qint64 samples = 0;
    qint64 base = 0;  // where its samples were placed: the samples of the ranges before it
    End end = RangeEnd;
    QString error;
    std::string errorLine;
    std::vector<Event> events;
    // The comments of the range's data lines, samples counted from the range's first; the
    // events (which can add comments too) say where they come between them.
    TCommentList comments;
    bool unended = false;  // the range read the file's last line, and no line end closed it
};

// The data part of a log cut into ranges, with a bound on the samples of each from its bytes.
struct RangePlan {
    std::vector<qint64> bounds;    // range k is the bytes bounds[k] .. bounds[k+1]-1
    std::vector<qint64> capacity;  // at most this many samples in range k

    int Count() const { return int(capacity.size()); }
    qint64 DataBytes() const { return bounds.back() - bounds.front(); }
    // At most this many samples in the file, but no more than an int counts.
    qint64 SampleBound() const;
};

// Cuts the bytes dataStart..size-1 of the file after line ends into ranges of about 4 MB (see
// SetRangeSplitting) for a log with `channels` channels. Nothing is counted: a sample line has
// at least a separator per channel and more, so the bytes bound the samples.
RangePlan PlanRanges(const QString& fileName, qint64 dataStart, qint64 size, char eol, int channels);

// The exact number of lines of the data part: for arrays sized when the bound cannot be had.
qint64 CountDataLines(const QString& fileName, const RangePlan& plan, char eol);

// Minimum, maximum and sum (in sample order, as the statistics add) of one channel's samples.
struct ChannelSums {
    float minimum = 0;
    float maximum = 0;
    double sum = 0;
};

struct RangesRead {
    std::vector<RangeResult> ranges;  // in file order
    qint64 placed = 0;                // samples placed in the arrays, up to the range that ended the reading
    std::vector<ChannelSums> sums;    // of the placed samples, per channel
    bool ascending = true;            // the placed times never fall
};

// Parses every range and places its samples into `arrays` behind those of the ranges before it.
// `update` (may be empty) gets the fraction read so far, always on the calling thread: every
// 5000 lines with one range, about every 20 ms with several.
RangesRead ReadRanges(const QString& fileName, char eol, const RangePlan& plan, const ArrayTargets& arrays,
                      const std::function<void(double)>& update);

}  // namespace kav::logparse

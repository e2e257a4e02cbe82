#pragma once
// The remediation check: two recordings of the same place (before and after), their channels
// paired by name and unit, figures over the samples the alignment compares, the reduction in
// percent and the class of the 95th percentile before and after. Two multi-point files compare
// per quantity and point.

#include "core/multipoint/mpdataset.h"
#include "core/view/dailywindow.h"

#include <QLocale>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace kav {

enum class CompareAlign {
    Start,      // whole recordings, drawn from their starts on
    TimeOfDay,  // the hours of the day that both hold samples in
    Window,     // the samples in the nights' daily window
};

struct CompareOptions {
    CompareAlign Align = CompareAlign::Start;
    DailyWindow Window;  // for CompareAlign::Window
};

// Figures of one channel over the compared samples; NaN without samples.
struct CompareFigures {
    qint64 Samples = 0;
    double Minimum, Maximum, Mean, Median, Percentile95;
    CompareFigures();
};

// The figures the reduction is given for, in this order.
enum CompareFigure { CmpMaximum = 0, CmpMean = 1, CmpMedian = 2, CmpPercentile95 = 3 };
constexpr int kCompareFigureCount = 4;
double CompareFigureValue(const CompareFigures& f, int figure);

struct ChannelComparison {
    int Before = -1, After = -1;          // channel indices in the two recordings
    QString Name, DisplayName, UnitText;  // DisplayName as the viewer names it ("Total" for "3D")
    char UnitCode = '_';
    CompareFigures BeforeFigures, AfterFigures;
    std::array<double, kCompareFigureCount> Reduction{};  // percent; NaN where before is 0
    int ClassBefore = -1, ClassAfter = -1;                // EvaluationBand of the percentile; -1 without levels
};

struct RecordingComparison {
    CompareOptions Options;
    std::vector<ChannelComparison> Channels;
    QStringList Unpaired;  // names of the channels that found no partner
    // Days to add to the before recording's time stamps to draw it on the after one's time axis
    // as aligned: from start to start, by whole days for the time of day and the nights.
    double OffsetDays = 0;
    std::array<bool, 24> Hours{};  // CompareAlign::TimeOfDay: the hours both hold
};

// 100 × (before − after) / before; NaN where before is 0 or either is not a number.
double ReductionPercent(double before, double after);

// Pairs the channels `beforeChannels` of `before` (indices; every channel when empty) with those
// of `after` of the same name and unit and computes their figures. Nothing when the progress
// callback (fraction 0..1, from this thread) cancelled. Throws KavError for an index that is not
// a channel.
std::optional<RecordingComparison> CompareRecordings(const TRecording& before, const TRecording& after,
                                                     const std::vector<int>& beforeChannels, const CompareOptions& opt,
                                                     const WindowProgress& progress = {});

// The same place measured twice at its points.
struct PointComparison {
    int Point = 0;  // 1-based
    double Before = 0, After = 0, Reduction = 0;
    int ClassBefore = -1, ClassAfter = -1;
};
struct QuantityComparison {
    QString Name;
    char UnitCode = '_';
    std::vector<PointComparison> Points;  // the points both files have
};
struct MultiPointComparison {
    std::vector<QuantityComparison> Quantities;
    QStringList Unpaired;
};
// Data sets paired by name and unit code, in the before file's order.
MultiPointComparison CompareMultiPoint(const TMPDataSetList& before, const TMPDataSetList& after);

// A comparison as a table of texts (the window shows it, copies it, the report prints it): per
// pair or quantity and point the figures before and after, the reduction in percent and the
// class before → after, named by `className` (the class number when empty).
struct ComparisonTable {
    QStringList Header;
    std::vector<QStringList> Rows;
    QString Text(QChar separator = u'\t') const;  // CR LF after each row
};
using ClassNamer = std::function<QString(int levelClass)>;
ComparisonTable BuildComparisonTable(const RecordingComparison& c, const QLocale& locale, const ClassNamer& className = {});
ComparisonTable BuildComparisonTable(const MultiPointComparison& c, const QLocale& locale, const ClassNamer& className = {});
// "40.0 %": how much lower after is than before (negative when it rose); empty for NaN.
QString ReductionText(double percent, const QLocale& locale);

}  // namespace kav

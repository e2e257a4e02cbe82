#pragma once
// One channel of a recording: samples on the shared time axis, event marks, unit, colour, name,
// statistics of a sample range and the edge criterion.

#include "base/kavtypes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kav {

// The edge criterion. The ordinals are stored in saved recordings; a value outside 0..3 is
// kept as it was read and makes every edge test false.
enum TFlankenSchwellenArt : int {
    fs_absAnst = 0,   // absolute increment
    fs_relAnst = 1,   // relative increment
    fs_steigung = 2,  // slope per second
    fs_schwelle = 3,  // upward crossing of an absolute threshold
};

struct TKanalStatParams {
    std::int32_t FromIndex = 0;
    std::int32_t ToIndex = 0;
    std::int32_t MarkSlots = 0;
    double Threshold = 0;
    TFlankenSchwellenArt Kind = fs_absAnst;

    friend bool operator==(const TKanalStatParams&, const TKanalStatParams&) = default;
};

struct TKanalstats {
    std::vector<std::int32_t> Histogram;
    std::vector<std::uint8_t> EdgeMarks;  // one cell per graph column, 1 where an edge was found
    double Minimum = 0;
    double Maximum = 0;
    double Mean = 0;
    double StdDev = 0;
    double Percentile95 = 0;
    double BinWidth = 0;
    double EdgesPerHour = 0;
    double MeanPeak = 0;
    TKanalStatParams Params;
};

class TKanal {
public:
    // Create: empty arrays, the unit text of the code, no statistics, no criterion chosen yet.
    TKanal(const QString& name, char unitCode);

    QString UnitText;
    char UnitCode = '_';
    bool StatsValid = false;
    TColorRGB Color = 0;
    FloatVec Values;
    std::vector<TKanal*> Children;  // not owned: members of the same channel list
    ByteVec EventMarks;             // same length as Values; 1 = sample flagged by the device
    QString Name;
    TKanalstats Stats;
    TKanalStatParams StatParams;
    double SampleInterval = 0;  // days

    // Changes whenever Values change (unique across all channels of the program run), so that
    // caches built from the samples (the graph's min-max pyramid) know when to rebuild. Code that
    // writes Values directly calls ValuesChanged() afterwards.
    std::uint64_t ValuesVersion = 0;
    void ValuesChanged();

    void SetSampleCount(qsizetype n);  // new cells 0, existing kept
    int SampleCount() const { return int(Values.size()); }

    void SetUnitCode(char c);
    void SetUnitText(const QString& s);
    void SetName(const QString& s) { Name = s; }
    // "Total" (message 78) for a channel named "3D", otherwise the name.
    QString DisplayName() const;

    void SetValue(qsizetype i, double v);  // also clears the sample's event mark
    float GetValue(qsizetype i) const;

    void AddChild(TKanal* ch);
    // Derived channel: root of the sum of the children's squares, sample by sample. New values
    // make the old statistics stale, so they are marked for recomputation.
    void Recompute3D();

    // Marks the statistics as not computed, so that the next UpdateStats runs whatever the request.
    void InvalidateStats();

    // Recomputes only when StatParams differs from the parameters of the last computation.
    void UpdateStats();
    // Throws KavError (message, CR LF, DisplayName) on failure; StatsValid then stays false. With
    // a criterion set and the graph's pyramid cached, the whole blocks' moments come from it.
    void ComputeStats();

    static bool EdgeTest(const TKanalStatParams& params, double prev, double cur, double dt);

    // The edge criterion as one text line (name, display name, kind, threshold) and back.
    QString StatParamsText() const;
    void ApplyStatParamsText(const QString& s);

private:
    void ComputeStatsImpl();
};

// The threshold's text in saved files: " 1.50000000000000E+000" (22 characters).
QString DefaultFloatText(double v);

}  // namespace kav

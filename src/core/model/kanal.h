#pragma once
// One channel of a recording: samples on the shared time axis, event marks, unit, colour, name
// and the edge criterion, and the statistics of a sample range computed from them (StatsOf).

#include "core/base/kavtypes.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kav {

class TMinMaxPyramid;  // model/minmaxpyramid.h

// The edge criterion. The ordinals are stored in saved recordings; a value outside 0..3 is
// kept as it was read and makes every edge test false.
enum TFlankenSchwellenArt : int {
    fs_absAnst = 0,   // absolute increment
    fs_relAnst = 1,   // relative increment
    fs_steigung = 2,  // slope per second
    fs_schwelle = 3,  // upward crossing of an absolute threshold
};

// The channel's edge criterion, saved with the recording. A negative threshold: none chosen yet;
// the first statistics choose one (an upward crossing of mean plus one deviation).
struct TEdgeCriterion {
    double Threshold = -1.0;
    TFlankenSchwellenArt Kind = fs_absAnst;

    friend bool operator==(const TEdgeCriterion&, const TEdgeCriterion&) = default;
};

// What one statistics computation is asked for: the sample range, the graph's columns for the
// edge marks and the criterion.
struct TKanalStatParams {
    std::int32_t FromIndex = 0;
    std::int32_t ToIndex = 0;
    std::int32_t MarkSlots = 0;
    double Threshold = 0;
    TFlankenSchwellenArt Kind = fs_absAnst;

    friend bool operator==(const TKanalStatParams&, const TKanalStatParams&) = default;
    TEdgeCriterion Criterion() const { return {Threshold, Kind}; }
    void SetCriterion(const TEdgeCriterion& c) {
        Threshold = c.Threshold;
        Kind = c.Kind;
    }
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

// The statistics' histogram over minimum..minimum + spread: its number of bins, and the bin of a
// value (the nearest, halves to even, the ends clamped). The long-term figures bin the same way.
inline int StatsBinCount(double spread) { return spread >= 400 ? 399 : std::clamp(int(std::nearbyint(spread)), 10, 399); }
inline int StatsBinOf(double x, double minimum, double spread, int bins) {
    // Rounded by the default rounding mode, as std::nearbyint but without a call (|r| < 2^51 here).
    constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
    const double r = ((x - minimum) / spread * double(bins) + kMagic) - kMagic;
    return r < 0 ? 0 : (r > bins - 1 ? bins - 1 : int(r));
}

// The 95th percentile's estimate from such a histogram: the upper edge of the last bin whose
// running total stays below `target` (the centre of that bin when it is empty). When the first bin
// already reaches the target the percentile lies in it, and its lower edge, the minimum, is the
// estimate (not a figure of an earlier range, nor 0 for values far above 0).
template <typename Count>
double HistogramPercentile95(const std::vector<Count>& histogram, double target, double minimum, double spread) {
    const double bins = double(histogram.size());
    double p = minimum;
    long long c = 0;
    for (std::size_t k = 0; k < histogram.size(); ++k) {
        c += histogram[k];
        if (!(double(c) < target)) break;  // the running total never falls again
        const double f = histogram[k] > 0 ? 1.0 : 0.5;
        p = (double(k) + f) / bins * spread + minimum;
    }
    return p;
}

class TKanal {
public:
    // Create: empty arrays, the unit text of the code, no criterion chosen yet.
    TKanal(const QString& name, char unitCode);

    QString UnitText;
    char UnitCode = '_';
    TColorRGB Color = 0;
    std::vector<TKanal*> Children;  // not owned: members of the same channel list
    QString Name;
    TEdgeCriterion Criterion;

    // The samples and their event marks (same length; 1 = sample flagged by the device). They
    // change only through the methods below and TSampleWriter, which keep the invariant: after
    // any change ValuesVersion() has a new value (unique across all channels of the program run),
    // so nothing built from the samples (the graph's min-max pyramid, the reader's sums, the
    // statistics cache) is taken for the new samples.
    const FloatVec& Values() const { return m_values; }
    const ByteVec& EventMarks() const { return m_eventMarks; }
    std::uint64_t ValuesVersion() const { return m_valuesVersion; }

    // Write access to the samples and marks while it lives; when it ends, the version moves on.
    // Pointers taken from it are for its lifetime.
    class TSampleWriter {
    public:
        explicit TSampleWriter(TKanal& k) : m_k(k) {}
        ~TSampleWriter() { m_k.ValuesChanged(); }
        TSampleWriter(const TSampleWriter&) = delete;
        TSampleWriter& operator=(const TSampleWriter&) = delete;
        FloatVec& Values() { return m_k.m_values; }
        ByteVec& EventMarks() { return m_k.m_eventMarks; }

    private:
        TKanal& m_k;
    };
    TSampleWriter WriteSamples() { return TSampleWriter(*this); }

    // For samples that changed as a whole (a channel swapped with its saved copy): a new version.
    void ValuesChanged();

    // Minimum, maximum and the sum in sample order of all samples, as a reader found them while
    // it placed them: a statistics over all samples then skips its first pass. Valid until the
    // values change.
    void SetReadSums(float minimum, float maximum, double sum);
    bool HasReadSums() const { return m_readSums.Version == m_valuesVersion; }
    struct ReadSums {
        float Minimum = 0;
        float Maximum = 0;
        double Sum = 0;
        std::uint64_t Version = 0;  // the ValuesVersion they belong to; 0: none
    };
    // The reader's figures when they stand for the current samples, else null.
    const ReadSums* CurrentReadSums() const { return HasReadSums() ? &m_readSums : nullptr; }

    void SetSampleCount(qsizetype n);  // new cells 0, existing kept
    int SampleCount() const { return int(m_values.size()); }

    void SetUnitCode(char c);
    void SetUnitText(const QString& s);
    void SetName(const QString& s) { Name = s; }
    // "Total" (message 78) for a channel named "3D", otherwise the name.
    QString DisplayName() const;

    void SetValue(qsizetype i, double v);  // also clears the sample's event mark
    float GetValue(qsizetype i) const;

    void AddChild(TKanal* ch);
    // Derived channel: root of the sum of the children's squares, sample by sample (a new
    // version).
    void Recompute3D();

    // The statistics of the samples params.FromIndex..ToIndex with params' criterion; edges per
    // hour and the slope criterion use `sampleInterval` (days). A criterion not chosen yet is
    // chosen (mean plus one deviation, fs_schwelle) and is in Stats.Params; the channel is not
    // touched. Valid is false for an empty range or a flat channel (whose extremes and mean are
    // there all the same). With a criterion set and the graph's pyramid of this channel given,
    // the whole blocks' extremes and sums come from it (the same bits as without it). Throws
    // KavError (message, CR LF, DisplayName).
    struct RangeStats {
        TKanalstats Stats;
        bool Valid = false;
    };
    RangeStats StatsOf(TKanalStatParams params, double sampleInterval, const TMinMaxPyramid* pyramid = nullptr) const;

    static bool EdgeTest(const TKanalStatParams& params, double prev, double cur, double dt);

    // The edge criterion as one text line (name, display name, kind, threshold) and back.
    QString StatParamsText() const;
    void ApplyStatParamsText(const QString& s);

private:
    FloatVec m_values;
    ByteVec m_eventMarks;
    std::uint64_t m_valuesVersion = 0;
    ReadSums m_readSums;
};

// The threshold's text in saved files: " 1.50000000000000E+000" (22 characters).
QString DefaultFloatText(double v);

}  // namespace kav

#pragma once
// One quantity of a multi-point measurement: its values at up to ten measuring points, the
// three evaluation limits that drive the chart's colours, and the chart picture last drawn.

#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace kav {

constexpr int kMPMaxPoints = 10;

// The picture of a chart as the renderer keeps it. The core only owns and drops it; the
// renderer (which knows the bitmap type) derives from this.
class TMPChartCache {
public:
    virtual ~TMPChartCache() = default;
};

class TMPDataSet {
public:
    TMPDataSet() = default;
    TMPDataSet(const TMPDataSet&) = delete;
    TMPDataSet& operator=(const TMPDataSet&) = delete;

    // Stores the value of point `index` (0..9) and drops the chart; another index throws KavError.
    void SetPoint(int index, double value);
    double Point(int index) const;
    // k = 1, 2 or 3 sets that limit; any other k does nothing. The chart stays.
    void SetLimit(int k, double value);
    double Limit(int k) const;
    // 0 absolute, 1 relative to the average, 2 to the maximum, 3 to the minimum.
    void SetRelativeMode(int mode);
    int GetRelativeMode() const { return m_relativeMode; }
    // Multiplies the points that count (0..PointCount-1) by factor and drops the chart.
    void ScalePoints(double factor);
    // Points[index] minus the reference of the relative mode, taken over the points that count.
    double RelativeValue(int index) const;

    // The picture of the last DrawChart; null when the data changed since.
    TMPChartCache* ChartCache() const { return m_chartCache.get(); }
    void SetChartCache(std::unique_ptr<TMPChartCache> cache) { m_chartCache = std::move(cache); }
    void DropChartCache() { m_chartCache.reset(); }

    QString Name;
    char UnitCode = '\0';
    // 4, 6 or 9 select a chart layout; any other count draws the legend only.
    int PointCount = 0;

private:
    std::array<double, kMPMaxPoints> m_points{};
    std::array<double, 3> m_limits{0, 1.0, 2.0};
    int m_relativeMode = 0;
    std::unique_ptr<TMPChartCache> m_chartCache;
};

using TMPDataSetList = std::vector<std::unique_ptr<TMPDataSet>>;

// A data set made from values gathered elsewhere (the value table's rows): name, unit code,
// PointCount = values.size(), the unit's evaluation limits, the values as points 0.. (at most
// ten are kept).
std::unique_ptr<TMPDataSet> MakeMPDataSet(const QString& name, char unitCode, const std::vector<double>& values);

// The average of `count` values; finite whenever the values are (no overflow of the sum).
double MPMean(const double* values, int count);

// The number form of the charts: above 1000 a whole number (halves to even), otherwise one
// decimal with the number format's decimal separator.
QString FormatPointValue(double v);

// True when `count` points select one of the chart layouts (4, 6 or 9).
constexpr bool IsMPChartLayout(int count) { return count == 4 || count == 6 || count == 9; }

}  // namespace kav

/*
 * Holds the points and limits of one quantity, derives relative values from the points and formats
 * numbers for the charts. Changing points or the relative mode drops the cached picture, so
 * ChartCache returns null until a new one is set. Points sit in a fixed array of ten while
 * PointCount is a free public field, so loops over the counted points clamp it first.
 */
#include "core/multipoint/mpdataset.h"

#include "core/base/kavtypes.h"
#include "core/model/units.h"
#include "core/text/numtext.h"
#include "core/text/texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kav {

void TMPDataSet::SetPoint(int index, double value) {
    if (index < 0 || index >= kMPMaxPoints)
        throw KavError(Tr(TextId::PointIndexOutOfRange).arg(index).arg(kMPMaxPoints - 1));
    m_points[std::size_t(index)] = value;
    DropChartCache();
}

double TMPDataSet::Point(int index) const { return index >= 0 && index < kMPMaxPoints ? m_points[std::size_t(index)] : 0.0; }

void TMPDataSet::SetLimit(int k, double value) {
    if (k >= 1 && k <= 3) m_limits[std::size_t(k - 1)] = value;
}

double TMPDataSet::Limit(int k) const { return k >= 1 && k <= 3 ? m_limits[std::size_t(k - 1)] : 0.0; }

void TMPDataSet::SetRelativeMode(int mode) {
    m_relativeMode = mode;
    DropChartCache();
}

void TMPDataSet::ScalePoints(double factor) {
    const int n = std::clamp(PointCount, 0, kMPMaxPoints);
    for (int i = 0; i < n; ++i) m_points[std::size_t(i)] *= factor;
    DropChartCache();
}

double TMPDataSet::RelativeValue(int index) const {
    const int n = std::clamp(PointCount, 0, kMPMaxPoints);
    // Stays 0 for mode 0, an unknown mode or no counted points, so the result is then the plain
    // value.
    double ref = 0;
    if (n > 0 && m_relativeMode >= 1 && m_relativeMode <= 3) {
        const auto first = m_points.begin(), last = m_points.begin() + n;
        switch (m_relativeMode) {
        case 1: ref = MPMean(&*first, n); break;
        case 2: ref = *std::max_element(first, last); break;
        case 3: ref = *std::min_element(first, last); break;
        }
    }
    return Point(index) - ref;
}

double MPMean(const double* values, int count) {
    if (count <= 0) return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    const double mean = sum / count;
    // A non-finite mean from finite inputs comes from an overflowing sum, e.g. 1.5e308 twice;
    // dividing first gives 0.75e308 + 0.75e308 = 1.5e308. NaN or infinity among the inputs is
    // passed through.
    if (std::isfinite(mean) || !std::all_of(values, values + count, [](double v) { return std::isfinite(v); })) return mean;
    // Large values of the same sign overflow the sum; the shares of the mean never do.
    double scaled = 0;
    for (int i = 0; i < count; ++i) scaled += values[i] / count;
    return scaled;
}

std::unique_ptr<TMPDataSet> MakeMPDataSet(const QString& name, char unitCode, const std::vector<double>& values) {
    auto ds = std::make_unique<TMPDataSet>();
    ds->Name = name;
    ds->UnitCode = unitCode;
    // Keeps the full count even when only ten values are stored: twelve values give PointCount 12,
    // which the clamps cut to 10.
    ds->PointCount = int(values.size());
    for (int k = 1; k <= 3; ++k) ds->SetLimit(k, EvaluationLimit(unitCode, k - 1));
    for (std::size_t j = 0; j < values.size() && j < std::size_t(kMPMaxPoints); ++j) ds->SetPoint(int(j), values[j]);
    return ds;
}

QString FormatPointValue(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Rounding to whole numbers applies above 1000 only: 1000.5 gives 1000 and 1001.5 gives 1002,
    // while 1000 and -1500 go on to FormatFixed.
    if (v > 1000) {
        const double r = std::nearbyint(v);  // the default rounding mode: halves to even
        // Beyond 15 digits a whole-number text only lists noise digits.
        if (r >= 1e15) return QString::number(r, 'g', 6);
        return QString::number(r, 'f', 0);
    }
    if (v < -1e15) return QString::number(v, 'g', 6).replace(u'.', DecimalSeparator());
    QString s = FormatFixed(v, 1);
    // A value that rounds to zero shows no sign ("-0.0" reads like a measured negative).
    if (s.startsWith(u'-') && std::none_of(s.begin(), s.end(), [](QChar c) { return c >= u'1' && c <= u'9'; }))
        s.remove(0, 1);
    return s;
}

}  // namespace kav

#include "core/model/kanal.h"

#include "core/base/blocksums.h"
#include "core/base/delimited.h"
#include "core/model/minmaxpyramid.h"
#include "core/base/parallelblocks.h"
#include "core/model/units.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kav {
namespace {

// Round to nearest, halves to even, for |x| < 2^51 (the default rounding mode does the work).
inline double RoundEven(double x) {
    constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
    return (x + kMagic) - kMagic;
}

// Minimum, maximum and the sum of v[from..to]: the sum in the blocks counted from sample 0 (the
// order the reader gathers it in and the blocks the graph's pyramid keeps, so all give the same
// bits), minimum and maximum in four lanes.
void MinMaxSum(const float* v, int from, int to, float& mn, float& mx, double& sum) {
    float lo = v[from], hi = v[from];
    int i = from + 1;
#if defined(__SSE2__)
    __m128 m = _mm_set1_ps(lo), M = m;
    for (; i + 4 <= to + 1; i += 4) {
        const __m128 a = _mm_loadu_ps(v + i);
        m = _mm_min_ps(m, a);
        M = _mm_max_ps(M, a);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, m);
    for (float x : lanes) lo = x < lo ? x : lo;
    _mm_store_ps(lanes, M);
    for (float x : lanes) hi = x > hi ? x : hi;
#endif
    for (; i <= to; ++i) {
        const float x = v[i];
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    mn = lo;
    mx = hi;
    sum = AlignedBlockedSum(v, std::size_t(from), std::size_t(to) + 1);
}

// The bin of a value: round((x - min) / spread * bins) limited to 0..bins-1. The fast form
// multiplies by the reciprocal; where that lands within a hair of a half, the exact quotient
// decides, so the result is always the one of the division.


constexpr double kOneHundredthSecond = 1.1574074074074074e-07;  // days

template <int K>
inline bool Edge(double prev, double cur, double t, double dt) {
    if constexpr (K == fs_absAnst) return cur - prev > t;
    else if constexpr (K == fs_relAnst) return cur > prev * t;
    else if constexpr (K == fs_steigung) return (cur - prev) / (dt * 86400.0) > t;
    else return (prev < t) & (cur > t);
}

struct EdgeScanResult {
    int edges = 0;
    int peaks = 0;
    double peakSum = 0;
};

// The edge scan, one sample at a time (From+1..To in order). Only a found edge needs its slot,
// so the division that maps a sample to a graph column runs once per edge, not once per sample.
template <int K>
class EdgeScanner {
public:
    EdgeScanner(const float* v, int from, int to, double threshold, double dt, std::vector<std::uint8_t>& marks)
        : m_marks(marks),
          m_slots(int(marks.size())),
          m_from(from),
          m_span(double(to) - double(from)),
          m_threshold(threshold),
          m_dt(dt),
          m_prev(v[from]),
          m_before(m_prev) {}

    void Step(int i, double cur) {
        m_armed |= m_prev > cur;
        // Branch on the rare conditions first (an edge, a pending peak): the common path then
        // runs without mispredicted jumps on noisy data.
        if (Edge<K>(m_prev, cur, m_threshold, m_dt) && m_armed) {
            const double slot = RoundEven(double(m_slots) * double(i - m_from) / m_span);
            if (slot >= 0 && slot <= double(m_slots - 1)) {
                m_marks[std::size_t(slot)] = 1;
                ++result.edges;
            }
            m_armed = false;
            m_inEdge = true;
        }
        if (m_inEdge && m_prev >= m_before && m_prev > cur) {
            ++result.peaks;
            result.peakSum += m_prev;
            m_inEdge = false;
        }
        m_before = m_prev;
        m_prev = cur;
    }

    EdgeScanResult result;

private:
    std::vector<std::uint8_t>& m_marks;
    const int m_slots;
    const int m_from;
    const double m_span;
    const double m_threshold;
    const double m_dt;
    double m_prev;
    double m_before;
    bool m_armed = true;
    bool m_inEdge = false;
};

// A scanner that finds nothing, for the pass without edges.
struct NoEdges {
    void Step(int, double) {}
};

// The histogram of v[from..to] into hist (four partial histograms keep runs of equal bins, a
// slowly changing signal, from waiting on each other) and the sum of squared deviations from the
// mean of each block of kSumBlock samples counted from blockFrom into blockSquares; the edge scan
// rides along. from and to+1 lie
// on block bounds unless they are the ends of the statistics' range.
template <typename Scanner>
void SquaresAndHistogram(const float* v, int from, int to, int blockFrom, double mean, double minimum, double spread,
                         int bins, std::vector<std::int32_t>& hist, double* blockSquares, Scanner& scan) {
    std::vector<std::array<std::int32_t, 4>> part(std::size_t(bins), {0, 0, 0, 0});
    const double dbins = bins;
    const double scale = dbins / spread;
    for (int b = from; b <= to;) {
        const int e = std::min<long long>(to + 1, b + (long long)kSumBlock);
        blockSquares[std::size_t(b - blockFrom) / kSumBlock] = BlockSquares(v + b, std::size_t(e - b), mean);
        b = e;
    }
    int i = from;
#if defined(__SSE2__)
    const __m128d vmin = _mm_set1_pd(minimum), vscale = _mm_set1_pd(scale);
    const __m128d magic = _mm_set1_pd(6755399441055744.0), zero = _mm_setzero_pd();
    const __m128d lastBin = _mm_set1_pd(dbins - 1), nearHalf = _mm_set1_pd(0.5 - 1e-9);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    for (; i + 2 <= to + 1; i += 2) {
        const double a0 = v[i], a1 = v[i + 1];
        const __m128d q = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(a1, a0), vmin), vscale);
        __m128d r = _mm_sub_pd(_mm_add_pd(q, magic), magic);
        const int nearTie = _mm_movemask_pd(_mm_cmpgt_pd(_mm_and_pd(_mm_sub_pd(q, r), absMask), nearHalf));
        r = _mm_min_pd(_mm_max_pd(r, zero), lastBin);
        const __m128i k = _mm_cvttpd_epi32(r);
        int k0 = _mm_cvtsi128_si32(k), k1 = _mm_cvtsi128_si32(_mm_srli_si128(k, 4));
        if (nearTie) {
            k0 = StatsBinOf(a0, minimum, spread, bins);
            k1 = StatsBinOf(a1, minimum, spread, bins);
        }
        ++part[std::size_t(k0)][std::size_t(i & 3)];
        ++part[std::size_t(k1)][std::size_t((i + 1) & 3)];
        if (i > from) scan.Step(i, a0);
        scan.Step(i + 1, a1);
    }
#endif
    for (; i <= to; ++i) {
        const double x = v[i];
        ++part[std::size_t(StatsBinOf(x, minimum, spread, bins))][std::size_t(i & 3)];
        if (i > from) scan.Step(i, x);
    }
    for (int k = 0; k < bins; ++k) {
        const auto& p = part[std::size_t(k)];
        hist[std::size_t(k)] += p[0] + p[1] + p[2] + p[3];
    }
}

// The histogram and the blocks' squared deviations of v[from..to] (see SquaresAndHistogram),
// on the budget's cores for a long range, and the edge scan; returns the sum of the squares.
// Histogram counts are exact and the squares are added in block order, so the result has the
// same bits whatever the thread count.
template <typename Scanner>
double HistogramPass(const float* v, int from, int to, double mean, double minimum, double spread, int bins,
                     std::vector<std::int32_t>& hist, Scanner& scan) {
    const std::size_t n = std::size_t(to - from) + 1;
    const std::size_t blocks = (n + kSumBlock - 1) / kSumBlock;
    std::vector<double> squares(blocks);
    const std::size_t parts = ParallelBlockCount(n);
    if (parts <= 1 || blocks < 2 * parts) {
        SquaresAndHistogram(v, from, to, from, mean, minimum, spread, bins, hist, squares.data(), scan);
    } else {
        // Parts of whole blocks; the edge scan, which carries its state from sample to sample,
        // follows in one pass of its own.
        std::vector<std::vector<std::int32_t>> partHist(parts, std::vector<std::int32_t>(std::size_t(bins), 0));
        const std::size_t per = (blocks + parts - 1) / parts;
        RunTasks(parts, [&](std::size_t p) {
            const std::size_t b0 = std::min(blocks, p * per), b1 = std::min(blocks, b0 + per);
            if (b0 == b1) return;
            NoEdges none;
            const int a = int(from + (long long)(b0 * kSumBlock));
            const int b = int(std::min<long long>(to, from + (long long)(b1 * kSumBlock) - 1));
            SquaresAndHistogram(v, a, b, from, mean, minimum, spread, bins, partHist[p], squares.data(), none);
        });
        for (const auto& h : partHist)
            for (int k = 0; k < bins; ++k) hist[std::size_t(k)] += h[std::size_t(k)];
        if constexpr (!std::is_same_v<Scanner, NoEdges>)
            for (int i = from + 1; i <= to; ++i) scan.Step(i, v[i]);
    }
    OrderedSum sq;
    for (double b : squares) sq.Add(b);
    return sq.Value();
}

// Runs `pass` with the scanner of the criterion: one that finds nothing for an unknown kind, and
// for a slope over samples less than a hundredth of a second apart (too short to trust).
template <typename Pass>
EdgeScanResult WithScanner(const float* v, int from, int to, const TKanalStatParams& p, double dt,
                           std::vector<std::uint8_t>& marks, Pass&& pass) {
    const double t = p.Threshold;
    switch (p.Kind) {
    case fs_absAnst: {
        EdgeScanner<fs_absAnst> scan(v, from, to, t, dt, marks);
        pass(scan);
        return scan.result;
    }
    case fs_relAnst: {
        EdgeScanner<fs_relAnst> scan(v, from, to, t, dt, marks);
        pass(scan);
        return scan.result;
    }
    case fs_steigung:
        if (std::fabs(dt) > kOneHundredthSecond) {
            EdgeScanner<fs_steigung> scan(v, from, to, t, dt, marks);
            pass(scan);
            return scan.result;
        }
        break;
    case fs_schwelle: {
        EdgeScanner<fs_schwelle> scan(v, from, to, t, dt, marks);
        pass(scan);
        return scan.result;
    }
    }
    NoEdges none;
    pass(none);
    return {};
}


QString RangeError(qsizetype i, qsizetype size) { return Tr(TextId::RangeCheckError).arg(i).arg(size - 1); }

}  // namespace

TKanal::TKanal(const QString& name, char unitCode) : UnitCode(unitCode), Name(name) {
    UnitText = UnitTextOf(unitCode);
    ValuesChanged();
}

void TKanal::ValuesChanged() {
    static std::atomic<std::uint64_t> counter{0};
    m_valuesVersion = ++counter;
}

void TKanal::SetReadSums(float minimum, float maximum, double sum) { m_readSums = {minimum, maximum, sum, m_valuesVersion}; }

void TKanal::SetSampleCount(qsizetype n) {
    if (n < 0) throw KavError(RangeError(n, 0));
    m_values.resize(std::size_t(n), 0.0f);
    m_eventMarks.resize(std::size_t(n), 0);
    ValuesChanged();
}

void TKanal::SetUnitCode(char c) {
    UnitCode = c;
    UnitText = UnitTextOf(c);
}

void TKanal::SetUnitText(const QString& s) {
    UnitText = s;
    UnitCode = UnitCodeOf(s);
}

QString TKanal::DisplayName() const { return Name == u"3D" ? Msg(MsgId::Total78) : Name; }

void TKanal::SetValue(qsizetype i, double v) {
    if (i < 0 || i >= qsizetype(m_values.size())) throw KavError(RangeError(i, qsizetype(m_values.size())));
    m_values[std::size_t(i)] = float(v);
    m_eventMarks[std::size_t(i)] = 0;
    ValuesChanged();
}

float TKanal::GetValue(qsizetype i) const {
    if (i < 0 || i >= qsizetype(m_values.size())) throw KavError(RangeError(i, qsizetype(m_values.size())));
    return m_values[std::size_t(i)];
}

void TKanal::AddChild(TKanal* ch) {
    Children.push_back(ch);
    Criterion = ch->Criterion;
}

void TKanal::Recompute3D() {
    if (Children.empty()) return;
    qsizetype n = 0;
    for (TKanal* c : Children) {
        c->Recompute3D();
        n = std::max<qsizetype>(n, c->SampleCount());
    }
    // Every cell is written below: sized without zeroing, so the pages are first touched on
    // every core. Long recordings are combined on every core (a sum of ten million samples
    // stays short).
    m_values.resize(std::size_t(n));
    m_eventMarks.resize(std::size_t(n));
    ParallelBlocks(std::size_t(n), [this](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) {
            double sq = 0;
            for (const TKanal* c : Children) {
                // A shorter child contributes nothing where it has no sample.
                if (j < c->m_values.size()) {
                    const double x = c->m_values[j];
                    sq += x * x;
                }
            }
            m_values[j] = float(std::sqrt(sq));
            m_eventMarks[j] = 0;
        }
    });
    ValuesChanged();
}

bool TKanal::EdgeTest(const TKanalStatParams& params, double prev, double cur, double dt) {
    const double t = params.Threshold;
    switch (params.Kind) {
    case fs_absAnst: return Edge<fs_absAnst>(prev, cur, t, dt);
    case fs_relAnst: return Edge<fs_relAnst>(prev, cur, t, dt);
    case fs_steigung: return std::fabs(dt) > kOneHundredthSecond && Edge<fs_steigung>(prev, cur, t, dt);
    case fs_schwelle: return Edge<fs_schwelle>(prev, cur, t, dt);
    default: return false;
    }
}

namespace {

// The statistics of params' range of ch into s; false when the range is empty or the channel flat
// (s then holds what was found so far). A criterion not chosen yet is chosen into params.
bool ComputeStatsInto(const TKanal& ch, TKanalStatParams& params, double dt, const TMinMaxPyramid* pyramid, TKanalstats& s) {
    const int from = params.FromIndex;
    const int to = params.ToIndex;
    if (!(from < to && from >= 0 && to <= ch.SampleCount() - 1)) return false;
    if (params.MarkSlots < 0) throw KavError(RangeError(params.MarkSlots, 0));

    const float* v = ch.Values().data();
    const double count = double(to) - double(from) + 1.0;

    // A zoom step (the criterion known, the graph's pyramid at hand) takes minimum, maximum and the
    // sums of whole blocks from the pyramid and reads only the samples at the ends; the one pass
    // left is the histogram's. The sums are those of the pass over the samples to the bit, so the
    // window shows the figures the command line prints. A channel's first computation sets the
    // criterion from them, so the saved criterion never changes.
    const bool criterionKnown = params.Threshold >= 0;
    TMinMaxPyramid::Sums m;
    bool fromPyramid = false;
    if (criterionKnown && pyramid) fromPyramid = pyramid->ViewSums(ch, from, to, m);
    double sum = 0;
    float mn = 0, mx = 0;
    const TKanal::ReadSums* read = ch.CurrentReadSums();
    if (fromPyramid) {
        mn = m.Min;
        mx = m.Max;
        sum = m.Sum;
    } else if (from == 0 && to == ch.SampleCount() - 1 && read) {
        mn = read->Minimum;  // the same figures, gathered while the file was read
        mx = read->Maximum;
        sum = read->Sum;
    } else {
        MinMaxSum(v, from, to, mn, mx, sum);
    }
    s.Minimum = double(mn) + 0.0;  // no negative zero in the results
    s.Maximum = double(mx) + 0.0;
    s.Mean = sum / count;

    const double spread = s.Maximum - s.Minimum;
    if (!std::isfinite(spread) || !std::isfinite(s.Mean)) throw KavError(Tr(TextId::InvalidFloatOperation));
    const int bins = StatsBinCount(spread);
    s.Histogram.assign(std::size_t(bins), 0);

    if (s.Maximum <= s.Minimum + 0.01) return false;

    // A criterion chosen before (every computation but a channel's first) lets the edge scan ride
    // along with the histogram pass instead of reading the samples a third time.
    double sq = 0;
    EdgeScanResult r;
    if (criterionKnown) {
        s.EdgeMarks.assign(std::size_t(params.MarkSlots), 0);
        r = WithScanner(v, from, to, params, dt, s.EdgeMarks, [&](auto& scan) {
            sq = HistogramPass(v, from, to, s.Mean, s.Minimum, spread, bins, s.Histogram, scan);
        });
    } else {
        NoEdges none;
        sq = HistogramPass(v, from, to, s.Mean, s.Minimum, spread, bins, s.Histogram, none);
    }
    s.StdDev = std::sqrt(sq / count);
    s.BinWidth = (1.0 / double(bins)) * spread;
    s.Percentile95 = HistogramPercentile95(s.Histogram, std::nearbyint((double(to) - double(from)) * 0.95), s.Minimum,
                                           spread);

    if (params.Threshold < 0) {
        params.Threshold = s.Mean + s.StdDev;
        params.Kind = fs_schwelle;
    }

    if (!criterionKnown) {
        s.EdgeMarks.assign(std::size_t(params.MarkSlots), 0);
        r = WithScanner(v, from, to, params, dt, s.EdgeMarks, [&](auto& scan) {
            for (int i = from + 1; i <= to; ++i) scan.Step(i, v[i]);
        });
    }

    if (dt > 1e-10) s.EdgesPerHour = r.edges / ((double(to) - double(from)) * dt * 24.0);
    s.MeanPeak = r.peaks > 0 ? r.peakSum / r.peaks : -1.0;
    s.Params = params;
    return true;
}

}  // namespace

TKanal::RangeStats TKanal::StatsOf(TKanalStatParams params, double sampleInterval, const TMinMaxPyramid* pyramid) const {
    RangeStats r;
    try {
        r.Valid = ComputeStatsInto(*this, params, sampleInterval, pyramid, r.Stats);
    } catch (const KavError& e) {
        throw e.withContext(DisplayName());
    } catch (const std::bad_alloc&) {
        throw KavError(Tr(TextId::OutOfMemory)).withContext(DisplayName());
    }
    return r;
}


QString DefaultFloatText(double v) {
    if (std::isnan(v)) return QStringLiteral("                 Nan");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("                +Inf") : QStringLiteral("                -Inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14E", v);  // d.ddddddddddddddE+xx, rounded to 15 digits
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'E');
    const QString mant = s.left(e);
    const QChar sign = s.at(e + 1);
    const int exp = s.mid(e + 2).toInt();
    QString out = (mant.startsWith(u'-') ? QString() : QStringLiteral(" ")) + mant + u'E' + sign +
                  QStringLiteral("%1").arg(exp, 3, 10, QChar(u'0'));
    return out;
}

QString TKanal::StatParamsText() const {
    return JoinDelimited({Name, DisplayName(), QString::number(int(Criterion.Kind)), DefaultFloatText(Criterion.Threshold)},
                         u',');
}

void TKanal::ApplyStatParamsText(const QString& s) {
    const QStringList items = SplitDelimited(s, u',');
    if (items.size() < 4) return;
    bool ok = false;
    const int kind = items.at(2).toInt(&ok, 10);
    if (!ok) throw KavError(Tr(TextId::InvalidInteger).arg(items.at(2)));
    bool okT = false;
    double t = items.at(3).trimmed().toDouble(&okT);
    if (!okT) t = 0;
    Criterion.Kind = TFlankenSchwellenArt(kind);
    Criterion.Threshold = t;
}

}  // namespace kav

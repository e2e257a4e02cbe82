#include "core/io/logranges.h"

#include "core/base/inputfile.h"
#include "core/base/parallelblocks.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

// How the reader is fast: nothing is read twice. The arrays are sized from the file's bytes
// (a bound on its samples; pages that are never written cost nothing) and cut at the end. The
// file is cut at line boundaries into ranges of a few MB, parsed on the threads of the budget,
// each into a stage of its own that stays in the cache. A parsed range then waits for its turn
// and places its samples behind those of the range before it, carrying on the figures the first
// statistics need (minimum, maximum, the sum in sample order) while the samples are at hand.
// Everything whose effect depends on order — comments, audio comments, directives, the end of
// reading — is kept as an event list per range and carried out afterwards in file order, when
// the ranges are joined (logjoin.cpp).

namespace kav::logparse {
namespace {

constexpr std::size_t kMaxLineBytes = 64u << 20;  // longer: not a log line
constexpr qint64 kBlockBytes = 1 << 20;
constexpr qint64 kStageReadBytes = 512 << 10;  // a range's read buffer, next to its stage in the cache

// The lines of a byte range of a file, read in big blocks. The line end (LF, optionally after
// CR) is not part of a line; a last line without LF counts.
class LineSource {
public:
    LineSource(const QString& fileName, qint64 begin, qint64 end, CharVec& buf, char eol)
        : m_begin(begin), m_pos(begin), m_end(end), m_buf(buf), m_eol(eol) {
        OpenRegularFile(m_file, fileName);
        if (!m_file.seek(begin)) ThrowReadError(m_file);
    }

    bool Next(std::string_view& line) {
        for (;;) {
            const char* p = m_buf.data() + m_head;
            const char* e = m_buf.data() + m_tail;
            if (const void* nl = std::memchr(p, m_eol, std::size_t(e - p))) {
                const char* n = static_cast<const char*>(nl);
                m_head = std::size_t(n + 1 - m_buf.data());
                if (n > p && n[-1] == '\r') --n;
                line = std::string_view(p, std::size_t(n - p));
                return true;
            }
            if (m_pos >= m_end) {
                if (p == e) return false;
                m_head = m_tail;
                // A CR without its LF still ends the line: only a file cut inside a line matters.
                if (e[-1] == '\r') --e;
                else m_unended = true;
                line = std::string_view(p, std::size_t(e - p));
                return true;
            }
            Refill();
        }
    }

    // True once Next returned a last line that no line end closes: ranges end after a line
    // end, so that is the file's last line, and the file may have been cut off inside it.
    bool Unended() const { return m_unended; }

    // Bytes of the range taken as lines so far.
    qint64 Consumed() const { return m_pos - m_begin - qint64(m_tail - m_head); }

    // The beginning of the line being read (at most `max` bytes), copied: for the message when
    // reading it failed, before the buffer can move.
    std::string Pending(std::size_t max) const {
        return std::string(m_buf.data() + m_head, std::min(m_tail - m_head, max));
    }

private:
    void Refill() {
        // Keep the unfinished line, read behind it; grow only for a line longer than the block.
        const std::size_t rest = m_tail - m_head;
        if (m_head > 0) {
            std::memmove(m_buf.data(), m_buf.data() + m_head, rest);
            m_head = 0;
            m_tail = rest;
        }
        if (m_tail == m_buf.size()) {
            if (m_buf.size() >= kMaxLineBytes)
                throw KavError(QStringLiteral("Line too long (more than %1 bytes)").arg(qulonglong(kMaxLineBytes)));
            m_buf.resize(std::min(m_buf.size() * 2, kMaxLineBytes + 1));
        }
        const qint64 want = std::min<qint64>(qint64(m_buf.size() - m_tail), m_end - m_pos);
        const qint64 got = m_file.read(m_buf.data() + m_tail, want);
        if (got < 0) ThrowReadError(m_file);
        if (got == 0) {
            m_end = m_pos;  // the file became shorter while reading
            return;
        }
        m_pos += got;
        m_tail += std::size_t(got);
    }

    QFile m_file;
    qint64 m_begin;
    qint64 m_pos;
    qint64 m_end;
    CharVec& m_buf;
    char m_eol;  // line feed, or carriage return for a file with CR-only line ends
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    bool m_unended = false;
};

qint64 CountNewlines(const char* p, std::size_t n, char eol) {
    qint64 total = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16 bytes at a time; the byte counters are summed before they can overflow.
    const __m128i nl = _mm_set1_epi8(eol);
    const std::size_t whole = n & ~std::size_t(15);
    while (i < whole) {
        __m128i acc = _mm_setzero_si128();
        const std::size_t stop = std::min(whole, i + 255 * 16);
        for (; i < stop; i += 16)
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), nl));
        const __m128i sum = _mm_sad_epu8(acc, _mm_setzero_si128());
        total += _mm_cvtsi128_si64(sum) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum));
    }
#endif
    for (; i < n; ++i) total += p[i] == eol;
    return total;
}

// Number of lines in [begin, end): line feeds, plus one for a last line without one.
qint64 CountLines(const QString& fileName, qint64 begin, qint64 end, CharVec& buf, char eol) {
    QFile f;
    OpenRegularFile(f, fileName);
    if (!f.seek(begin)) ThrowReadError(f);
    qint64 lines = 0, pos = begin;
    char last = eol;
    while (pos < end) {
        const qint64 got = f.read(buf.data(), std::min<qint64>(qint64(buf.size()), end - pos));
        if (got < 0) ThrowReadError(f);
        if (got == 0) break;
        lines += CountNewlines(buf.data(), std::size_t(got), eol);
        last = buf[std::size_t(got - 1)];
        pos += got;
    }
    return lines + (last != eol ? 1 : 0);
}

// Start of the first line that begins at or after pos (end when there is none).
qint64 NextLineStart(const QString& fileName, qint64 pos, qint64 end, char eol) {
    QFile f;
    OpenRegularFile(f, fileName);
    if (!f.seek(pos - 1)) ThrowReadError(f);
    CharVec buf(4096);  // a line end is usually a few bytes on
    qint64 at = pos - 1;
    while (at < end) {
        const qint64 got = f.read(buf.data(), std::min<qint64>(qint64(buf.size()), end - at));
        if (got <= 0) break;
        if (const void* nl = std::memchr(buf.data(), eol, std::size_t(got)))
            return at + (static_cast<const char*>(nl) - buf.data()) + 1;
        at += got;
    }
    return end;
}

// The timestamp of sample 0, which every range needs for the time window: the first sample of
// the first range that has one. A range waits for the ranges before it to find out.
class TimeOrigin {
public:
    enum State { Pending, HasSample, NoSample, Ended };
    explicit TimeOrigin(int ranges) : m_state(std::size_t(ranges), Pending), m_time(std::size_t(ranges), 0.0) {}

    void Publish(int k, State s, double t = 0) {
        {
            std::lock_guard lock(m_mutex);
            if (m_state[std::size_t(k)] != Pending) return;
            m_state[std::size_t(k)] = s;
            m_time[std::size_t(k)] = t;
        }
        m_cv.notify_all();
    }

    // For range k whose first sample has time own: sample 0's time, or nothing when an earlier
    // range ended the reading before any sample (range k is then not read at all).
    std::optional<double> OriginFor(int k, double own) {
        std::unique_lock lock(m_mutex);
        for (int j = 0; j < k; ++j) {
            m_cv.wait(lock, [&] { return m_state[std::size_t(j)] != Pending; });
            if (m_state[std::size_t(j)] == HasSample) return m_time[std::size_t(j)];
            if (m_state[std::size_t(j)] == Ended) return std::nullopt;
        }
        return own;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<State> m_state;
    std::vector<double> m_time;
};

// Where a range is parsed to before its place in the arrays is known: one channel after the
// other, room for the most samples a range can hold. Reused from range to range, so it is
// written while still in the cache.
struct Stage {
    CharVec buf;  // the read buffer
    DoubleVec times;
    std::vector<FloatVec> values;
    std::vector<ByteVec> marks;
};

class StagePool {
public:
    StagePool(int channels, qint64 samples, qint64 bufferBytes)
        : m_channels(channels), m_samples(samples), m_bufferBytes(bufferBytes) {}

    std::unique_ptr<Stage> Take() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<Stage> s = std::move(m_free.back());
                m_free.pop_back();
                return s;
            }
        }
        auto s = std::make_unique<Stage>();
        s->buf.resize(std::size_t(m_bufferBytes));
        s->times.resize(std::size_t(m_samples));
        s->values.resize(std::size_t(m_channels));
        s->marks.resize(std::size_t(m_channels));
        for (int c = 0; c < m_channels; ++c) {
            s->values[std::size_t(c)].resize(std::size_t(m_samples));
            s->marks[std::size_t(c)].resize(std::size_t(m_samples));
        }
        return s;
    }
    void Give(std::unique_ptr<Stage> s) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(s));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Stage>> m_free;
    const int m_channels;
    const qint64 m_samples;
    const qint64 m_bufferBytes;
};

// Places the parsed ranges into the arrays in file order, one at a time: range k waits until
// range k-1 is placed, so it knows where its samples go and the sums so far. Ranges after the
// one that ended the reading place nothing.
class Placement {
public:
    Placement(const ArrayTargets& arrays, const RangePlan& plan)
        : m_arrays(arrays), m_plan(plan), m_sums(std::size_t(arrays.channels)) {}

    // Every range k calls this once, whatever happened to it, so that range k+1 gets its turn.
    void Place(int k, const Stage* stage, RangeResult& res) {
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return m_turn == k; });
        }
        // Only the range whose turn it is touches what follows; the mutex orders the turns.
        if (!stage) {
            m_ended = true;  // it failed: its samples are not there
        } else if (!m_ended) {
            res.base = m_placed;
            if (res.samples > m_arrays.capacity - m_placed) {
                res.samples = 0;
                res.end = RangeResult::Error;
                res.errorLine.clear();
                res.error = m_arrays.capacity >= std::numeric_limits<int>::max()
                                ? QStringLiteral("Too many lines (at most %1)").arg(std::numeric_limits<int>::max())
                                : QStringLiteral("The file changed while it was read");
            }
            AdviseAhead(k, res.samples);
            Copy(*stage, res.samples);
            m_placed += res.samples;
            if (res.end != RangeResult::RangeEnd) m_ended = true;
        }
        {
            std::lock_guard lock(m_mutex);
            ++m_turn;
        }
        m_cv.notify_all();
    }

    RangesRead Result(std::vector<RangeResult> ranges) const {
        return {std::move(ranges), m_placed, m_sums, m_ascending};
    }

private:
    // The arrays are written once from start to end: with huge pages the kernel needs one fault
    // per 2 MB instead of one per 4 KB. They are advised for the samples the file will surely
    // fill (its samples per byte so far tell how many it holds, less a margin): the last
    // partly filled 2 MB of each array would otherwise be memory the recording never uses.
    void AdviseAhead(int k, qint64 samples) {
        const qint64 through = m_plan.bounds[std::size_t(k) + 1] - m_plan.bounds.front();
        if (through <= 0) return;
        const double expected = double(m_placed + samples) * (double(m_plan.DataBytes()) / double(through));
        const qint64 to = std::min(m_arrays.capacity, qint64(expected * 0.97) - 65536);
        if (to <= m_advised + 65536) return;
        AdviseHugePages(m_arrays.times, m_advised, to);
        for (int c = 0; c < m_arrays.channels; ++c) {
            AdviseHugePages(m_arrays.values[std::size_t(c)], m_advised, to);
            AdviseHugePages(m_arrays.marks[std::size_t(c)], m_advised, to);
        }
        m_advised = to;
    }

    template <typename T>
    static void AdviseHugePages(T* base, qint64 from, qint64 to) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        constexpr std::uintptr_t kHuge = 2u << 20;
        const auto a = reinterpret_cast<std::uintptr_t>(base + from), b = reinterpret_cast<std::uintptr_t>(base + to);
        // Whole huge pages only; one that straddles `from` was left to small pages before.
        const std::uintptr_t first = (a + kHuge - 1) & ~(kHuge - 1), last = b & ~(kHuge - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
        (void)base, (void)from, (void)to;
#endif
    }

    void Copy(const Stage& st, qint64 count) {
        if (count == 0) return;
        const std::size_t n = std::size_t(count);
        const qint64 at = m_placed;
        const double* t = st.times.data();
        bool falls = at > 0 && t[0] < m_arrays.times[at - 1];
        for (std::size_t j = 1; j < n; ++j) falls |= t[j] < t[j - 1];
        if (falls) m_ascending = false;
        std::memcpy(m_arrays.times + at, t, n * sizeof(double));
        const int channels = m_arrays.channels;
        for (int c = 0; c < channels; ++c) {
            std::memcpy(m_arrays.marks[std::size_t(c)] + at, st.marks[std::size_t(c)].data(), n);
            const float* v = st.values[std::size_t(c)].data();
            std::memcpy(m_arrays.values[std::size_t(c)] + at, v, n * sizeof(float));
            MinMax(v, n, at == 0, m_sums[std::size_t(c)]);
        }
        // The sums run strictly in sample order, as the statistics add them (their rounding is
        // part of the result); four channels' chains at a time, so they do not wait on each other.
        const std::size_t from = at == 0 ? 1 : 0;
        for (int c0 = 0; c0 < channels; c0 += 4) {
            const float* col[4];
            double acc[4];
            for (int i = 0; i < 4; ++i) {
                const int c = std::min(c0 + i, channels - 1);  // a short group repeats its last channel
                col[i] = st.values[std::size_t(c)].data();
                acc[i] = at == 0 ? double(col[i][0]) : m_sums[std::size_t(c)].sum;
            }
            double a0 = acc[0], a1 = acc[1], a2 = acc[2], a3 = acc[3];
            for (std::size_t j = from; j < n; ++j) {
                a0 += col[0][j];
                a1 += col[1][j];
                a2 += col[2][j];
                a3 += col[3][j];
            }
            acc[0] = a0, acc[1] = a1, acc[2] = a2, acc[3] = a3;
            for (int i = 0; i < 4 && c0 + i < channels; ++i) m_sums[std::size_t(c0 + i)].sum = acc[i];
        }
    }

    static void MinMax(const float* v, std::size_t n, bool first, ChannelSums& s) {
        float lo = first ? v[0] : s.minimum, hi = first ? v[0] : s.maximum;
        std::size_t i = 0;
#if defined(__SSE2__)
        __m128 m = _mm_set1_ps(lo), M = _mm_set1_ps(hi);
        for (; i + 4 <= n; i += 4) {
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
        for (; i < n; ++i) {
            lo = v[i] < lo ? v[i] : lo;
            hi = v[i] > hi ? v[i] : hi;
        }
        s.minimum = lo;
        s.maximum = hi;
    }

    const ArrayTargets& m_arrays;
    const RangePlan& m_plan;
    qint64 m_advised = 0;  // samples advised for huge pages
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_turn = 0;
    bool m_ended = false;
    qint64 m_placed = 0;
    std::vector<ChannelSums> m_sums;
    bool m_ascending = true;
};

struct Shared {
    QString fileName;
    char eol = '\n';
    int channels = 0;
    TimeOrigin* origin = nullptr;
    StagePool* stages = nullptr;
    Placement* placement = nullptr;
    std::atomic<int> firstEnded{std::numeric_limits<int>::max()};
    std::atomic<qint64> bytesDone{0};
};

// Parses range k (at most `capacity` samples) into stage.
void ParseRange(Shared& sh, int k, qint64 begin, qint64 end, qint64 capacity, Stage& stage, RangeResult& res,
                const std::function<void(qint64)>& tick) {
    const int n = sh.channels;
    bool haveOrigin = false;
    double t0 = 0;
    qint64 local = 0, seen = 0, reported = 0;
    std::string_view line;
    std::optional<LineSource> src;  // outside the try: its catch still quotes what it was reading
    // The line an error is reported with: the current line, or the start of the one being read.
    auto errorLine = [&] {
        if (!line.empty() || !src) return std::string(line);
        return src->Pending(std::size_t(kContextChars) * 4);
    };
    auto progress = [&] {
        const qint64 consumed = src ? src->Consumed() : 0;
        sh.bytesDone.fetch_add(consumed - reported, std::memory_order_relaxed);
        reported = consumed;
    };
    try {
        LineParser parser(n);
        float vals[kMaxChannels];
        float* values[kMaxChannels];
        std::uint8_t* marks[kMaxChannels];
        for (int c = 0; c < n; ++c) {
            values[c] = stage.values[std::size_t(c)].data();
            marks[c] = stage.marks[std::size_t(c)].data();
        }
        double* times = stage.times.data();
        src.emplace(sh.fileName, begin, end, stage.buf, sh.eol);
        // `line` points into the read buffer, which a refill moves or frees: it is cleared
        // before each read, so that an error while reading never quotes a stale line.
        for (;;) {
            line = {};
            if (!src->Next(line)) break;
            if ((++seen & 1023) == 0) {
                progress();
                if (tick) tick(seen);
                if (sh.firstEnded.load(std::memory_order_relaxed) < k) {
                    res.end = RangeResult::Abandoned;
                    break;
                }
            }
            const LineResult r = parser.Parse(line, vals);
            if (src->Unended()) res.unended = true;
            if (r.kind == LineKind::Skip) continue;
            if (r.kind == LineKind::Directive) {
                const char letter = line[1];
                if (letter == 'C' || letter == 'R' || letter == 'T' || letter == 'K' || letter == 'E') {
                    res.events.push_back({local, Event::Directive, res.comments.size(), std::string(line)});
                    continue;
                }
                res.end = RangeResult::Stop;  // a directive with any other letter ends the reading
                break;
            }
            if (r.kind == LineKind::Stop) {
                res.end = RangeResult::Stop;
                break;
            }
            if (r.kind == LineKind::Error) {
                res.end = RangeResult::Error;
                res.error = parser.Error();
                res.errorLine = std::string(line);
                break;
            }
            if (!haveOrigin) {
                const std::optional<double> o = sh.origin->OriginFor(k, r.time);
                if (!o) {
                    res.end = RangeResult::Abandoned;
                    break;
                }
                t0 = *o;
                haveOrigin = true;
            }
            // Outside 0.01 day before to 1000 days after sample 0: the reading ends.
            if (r.time < t0 - 0.01 || r.time > t0 + 1000) {
                res.end = RangeResult::Stop;
                break;
            }
            if (local >= capacity) throw KavError(QStringLiteral("The file changed while it was read"));
            times[local] = r.time;
            const std::uint8_t mark = r.mark ? 1 : 0;
            for (int c = 0; c < n; ++c) {
                values[c][local] = vals[c];
                marks[c][local] = mark;
            }
            // A comment goes straight into the range's list; marks and audio references are
            // carried out at the join.
            if (r.trailing && !CollectComment(r.text, int(local), res.comments))
                res.events.push_back({local, Event::Trailing, res.comments.size(), std::string(line)});
            if (local == 0) sh.origin->Publish(k, TimeOrigin::HasSample, r.time);
            ++local;
        }
    } catch (const KavError& e) {
        res.end = RangeResult::Error;
        res.error = e.message();
        res.errorLine = errorLine();
    } catch (const std::bad_alloc&) {
        res.end = RangeResult::Error;
        res.error = QStringLiteral("Out of memory");
        res.errorLine = errorLine();
    }
    res.samples = local;
    progress();
    if (res.end != RangeResult::RangeEnd) {
        int expected = sh.firstEnded.load();
        while (k < expected && !sh.firstEnded.compare_exchange_weak(expected, k)) {
        }
    }
    sh.origin->Publish(k, res.end == RangeResult::RangeEnd ? TimeOrigin::NoSample : TimeOrigin::Ended);
}

// Range k from start to end: parsed into a stage of the pool, then placed. Its turn is passed on
// whatever happens, so the ranges after it never wait for nothing.
void ReadRange(Shared& sh, const RangePlan& plan, int k, RangeResult& res, const std::function<void(qint64)>& tick) {
    std::unique_ptr<Stage> stage;
    try {
        stage = sh.stages->Take();
        const std::size_t i = std::size_t(k);
        ParseRange(sh, k, plan.bounds[i], plan.bounds[i + 1], plan.capacity[i], *stage, res, tick);
    } catch (...) {
        sh.origin->Publish(k, TimeOrigin::Ended);
        sh.placement->Place(k, nullptr, res);
        throw;
    }
    sh.placement->Place(k, stage.get(), res);
    sh.stages->Give(std::move(stage));
}

}  // namespace

qint64 RangePlan::SampleBound() const {
    qint64 total = 0;
    for (const qint64 c : capacity) total += c;
    return std::min<qint64>(total, std::numeric_limits<int>::max());
}

RangePlan PlanRanges(const QString& fileName, qint64 dataStart, qint64 size, char eol, int channels) {
    RangePlan plan;
    const qint64 data = size - dataStart;
    const int ranges = int(std::clamp<qint64>(data / MinRangeBytes(), 1, MaxRanges()));
    plan.bounds.push_back(dataStart);
    for (int k = 1; k < ranges; ++k)
        plan.bounds.push_back(std::max(plan.bounds.back(), NextLineStart(fileName, dataStart + data * k / ranges, size, eol)));
    plan.bounds.push_back(size);
    // A sample line holds a date of at least 7 bytes, a time of at least 10, a separator after
    // each of them and after all but the last value, and its line end (only the file's last line
    // may lack it): the bytes bound the samples.
    const qint64 minLine = qint64(channels) + 19;
    for (int k = 0; k < ranges; ++k) {
        const qint64 bytes = plan.bounds[std::size_t(k) + 1] - plan.bounds[std::size_t(k)];
        plan.capacity.push_back(bytes / minLine + 1);
    }
    return plan;
}

qint64 CountDataLines(const QString& fileName, const RangePlan& plan, char eol) {
    CharVec buf(static_cast<std::size_t>(kBlockBytes));
    return CountLines(fileName, plan.bounds.front(), plan.bounds.back(), buf, eol);
}

RangesRead ReadRanges(const QString& fileName, char eol, const RangePlan& plan, const ArrayTargets& arrays,
                      const std::function<void(double)>& update) {
    const int ranges = plan.Count();
    const qint64 total = plan.DataBytes();
    qint64 stageSamples = 1, rangeBytes = 1;
    for (int k = 0; k < ranges; ++k) {
        stageSamples = std::max(stageSamples, plan.capacity[std::size_t(k)]);
        rangeBytes = std::max(rangeBytes, plan.bounds[std::size_t(k) + 1] - plan.bounds[std::size_t(k)]);
    }
    StagePool stages(arrays.channels, stageSamples, std::min(kStageReadBytes, rangeBytes));
    Placement placement(arrays, plan);
    Shared sh;
    sh.fileName = fileName;
    sh.eol = eol;
    sh.channels = arrays.channels;
    TimeOrigin origin(ranges);
    sh.origin = &origin;
    sh.stages = &stages;
    sh.placement = &placement;
    std::vector<RangeResult> results(static_cast<std::size_t>(ranges));
    auto fraction = [&] { return total > 0 ? double(sh.bytesDone.load()) / double(total) : 1.0; };

    if (ranges == 1) {
        // One range: read here, and report every 5000 lines.
        qint64 next = 5000;
        ReadRange(sh, plan, 0, results[0], [&](qint64 seen) {
            if (seen < next || !update) return;
            next += 5000;
            update(fraction());
        });
        return placement.Result(std::move(results));
    }
    // Progress is reported from the calling thread, as the window needs it: while it reads a
    // range of its own, and while it waits for the workers.
    using Clock = std::chrono::steady_clock;
    const std::thread::id caller = std::this_thread::get_id();
    Clock::time_point last = Clock::now();
    auto report = [&] {
        if (update && total > 0) update(std::min(1.0, fraction()));
    };
    const std::function<void(qint64)> tick = [&](qint64) {
        const Clock::time_point now = Clock::now();
        if (now - last < std::chrono::milliseconds(20)) return;
        last = now;
        report();
    };
    RunTasks(
        std::size_t(ranges),
        [&](std::size_t k) {
            ReadRange(sh, plan, int(k), results[k], std::this_thread::get_id() == caller ? tick : std::function<void(qint64)>());
        },
        kAnyWorkers, report);
    return placement.Result(std::move(results));
}

}  // namespace kav::logparse

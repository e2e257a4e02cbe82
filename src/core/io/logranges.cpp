#include "core/io/logranges.h"

#include "core/base/blocksums.h"
#include "core/base/inputfile.h"
#include "core/base/parallelblocks.h"
#include "core/text/texts.h"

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
    std::string Pending(std::size_t max) const { return std::string(m_buf.data() + m_head, std::min(m_tail - m_head, max)); }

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
            if (m_buf.size() >= kMaxLineBytes) throw KavError(Tr(TextId::LogLineTooLong).arg(qulonglong(kMaxLineBytes)));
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

// Start of the first line that begins at or after pos and before limit; nothing when no line
// ends in pos-1 .. limit-1. Bounded, so that cutting a file whose tail holds no line end (a
// zero-filled card after a power loss) reads each byte once, not once per range.
std::optional<qint64> NextLineStart(QFile& f, qint64 pos, qint64 limit, char eol, CharVec& buf) {
    if (!f.seek(pos - 1)) ThrowReadError(f);
    qint64 at = pos - 1;
    while (at < limit) {
        const qint64 got = f.read(buf.data(), std::min<qint64>(qint64(buf.size()), limit - at));
        if (got < 0) ThrowReadError(f);
        if (got == 0) break;
        if (const void* nl = std::memchr(buf.data(), eol, std::size_t(got)))
            return at + (static_cast<const char*>(nl) - buf.data()) + 1;
        at += got;
    }
    return std::nullopt;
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
// other, room for the samples a range of the file holds. Reused from range to range, so it is
// written while still in the cache; it grows only for a range of unusually short lines.
struct Stage {
    CharVec buf;  // the read buffer
    DoubleVec times;
    std::vector<FloatVec> values;
    std::vector<ByteVec> marks;

    qint64 Samples() const { return qint64(times.size()); }
    void Resize(int channels, qint64 samples) {
        times.resize(std::size_t(samples));
        values.resize(std::size_t(channels));
        marks.resize(std::size_t(channels));
        for (int c = 0; c < channels; ++c) {
            values[std::size_t(c)].resize(std::size_t(samples));
            marks[std::size_t(c)].resize(std::size_t(samples));
        }
    }
};

// The stages, all made before the parsing starts: a worker that makes memory maps while the
// others fault pages into theirs would make them all wait on the process's memory map. A few more
// than workers, so that a parsed range whose place is not known yet waits in its stage while its
// thread parses the next one.
class StagePool {
public:
    StagePool(int count, int channels, qint64 samples, qint64 bufferBytes)
        : m_channels(channels), m_samples(samples), m_bufferBytes(bufferBytes) {
        for (int i = 0; i < count; ++i) m_free.push_back(Make());
    }

    // A stage for range k. A range after the first whose place is unknown (`frontier`) waits for
    // one to come back; that first range itself never waits (a stage is made for it), so the
    // ranges parked behind it always get placed.
    std::unique_ptr<Stage> Take(int k, const std::atomic<int>& frontier) {
        {
            std::unique_lock lock(m_mutex);
            m_back.wait(lock, [&] { return !m_free.empty() || k <= frontier.load(); });
            if (!m_free.empty()) {
                std::unique_ptr<Stage> s = std::move(m_free.back());
                m_free.pop_back();
                return s;
            }
        }
        return Make();
    }
    void Give(std::unique_ptr<Stage> s) {
        {
            std::lock_guard lock(m_mutex);
            if (s) m_free.push_back(std::move(s));
        }
        m_back.notify_all();
    }

private:
    std::unique_ptr<Stage> Make() const {
        auto s = std::make_unique<Stage>();
        s->buf.resize(std::size_t(m_bufferBytes));
        s->Resize(m_channels, m_samples);
        return s;
    }

    std::mutex m_mutex;
    std::condition_variable m_back;
    std::vector<std::unique_ptr<Stage>> m_free;
    const int m_channels;
    const qint64 m_samples;
    const qint64 m_bufferBytes;
};

// Places the parsed ranges into the arrays. A range's place is known once the ranges before it
// are parsed (their sample counts), not placed: the thread that parsed a range copies it there
// at once when it can, so each thread first touches the part of the arrays its ranges fill. A
// range whose place is not known yet waits in its stage; the thread that parses the range it
// waits for places it. Minimum, maximum and the sums of whole blocks are gathered while the
// samples are at hand; the blocks that straddle two ranges are summed at the end. Ranges after
// the one that ended the reading place nothing.
class Placement {
public:
    Placement(const ArrayTargets& arrays, int ranges, StagePool& pool)
        : m_arrays(arrays),
          m_pool(pool),
          m_parsed(std::size_t(ranges)),
          m_extremes(std::size_t(ranges)),
          m_blockSums(std::size_t(arrays.channels)),
          m_blockDone(std::size_t((arrays.capacity + qint64(kSumBlock) - 1) / qint64(kSumBlock)), 0) {
        for (auto& b : m_blockSums) b.resize(m_blockDone.size());
    }

    // Range k was parsed into stage (null when it failed: its samples are not there, and the
    // reading ends before it). Every range calls this once, whatever happened to it.
    void Parsed(int k, std::unique_ptr<Stage> stage, RangeResult& res) {
        std::vector<int> ready;
        {
            std::lock_guard lock(m_mutex);
            m_parsed[std::size_t(k)] = {std::move(stage), &res, true};
            // The parsed ranges from the first whose place was unknown get their places.
            int f = m_frontier.load();
            for (; f < int(m_parsed.size()) && m_parsed[std::size_t(f)].known; ++f) {
                Parked& p = m_parsed[std::size_t(f)];
                RangeResult& r = *p.res;
                if (!p.stage) {
                    m_ended = true;
                } else if (m_ended) {
                    r.samples = 0;
                } else {
                    r.base = m_placed;
                    if (r.samples > m_arrays.capacity - m_placed) {
                        r.samples = 0;
                        r.end = RangeResult::Error;
                        r.errorLine.clear();
                        r.error = m_arrays.capacity >= std::numeric_limits<int>::max()
                                      ? Tr(TextId::LogTooManyLines).arg(std::numeric_limits<int>::max())
                                      : Tr(TextId::FileChangedWhileRead);
                    }
                    m_placed += r.samples;
                    if (r.end != RangeResult::RangeEnd) m_ended = true;
                }
                ready.push_back(f);
            }
            m_frontier.store(f);
        }
        if (!ready.empty()) m_pool.Give(nullptr);  // wakes a range that may now make a stage
        // Disjoint parts of the arrays: the copies run side by side.
        for (int j : ready) {
            Parked& p = m_parsed[std::size_t(j)];
            if (p.stage && p.res->samples > 0) Copy(j, *p.stage, *p.res);
            m_pool.Give(std::move(p.stage));
        }
    }

    const std::atomic<int>& Frontier() const { return m_frontier; }

    // Once every range called Parsed.
    RangesRead Result(std::vector<RangeResult> ranges) {
        RangesRead out;
        out.placed = m_placed;
        out.sums.resize(std::size_t(m_arrays.channels));
        const std::size_t blocks = std::size_t((m_placed + qint64(kSumBlock) - 1) / qint64(kSumBlock));
        for (int c = 0; c < m_arrays.channels; ++c) {
            ChannelSums& sums = out.sums[std::size_t(c)];
            bool first = true;
            for (std::size_t k = 0; k < ranges.size(); ++k) {
                if (ranges[k].samples <= 0) continue;
                const Extremes& e = m_extremes[k];
                const float lo = e.minimum[std::size_t(c)], hi = e.maximum[std::size_t(c)];
                sums.minimum = first || lo < sums.minimum ? lo : sums.minimum;
                sums.maximum = first || hi > sums.maximum ? hi : sums.maximum;
                first = false;
            }
            const float* v = m_arrays.values[std::size_t(c)];
            std::vector<double>& b = m_blockSums[std::size_t(c)];
            OrderedSum total;
            for (std::size_t j = 0; j < blocks; ++j) {
                if (!m_blockDone[j]) {
                    const std::size_t at = j * kSumBlock;
                    b[j] = BlockSum(v + at, std::min<std::size_t>(kSumBlock, std::size_t(m_placed) - at));
                }
                total.Add(b[j]);
            }
            sums.sum = total.Value();
        }
        out.ascending = true;
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const RangeResult& r = ranges[k];
            if (r.samples <= 0) continue;
            if (m_extremes[k].falls || (r.base > 0 && m_arrays.times[r.base] < m_arrays.times[r.base - 1]))
                out.ascending = false;
        }
        out.ranges = std::move(ranges);
        return out;
    }

private:
    struct Parked {
        std::unique_ptr<Stage> stage;
        RangeResult* res = nullptr;
        bool known = false;
    };
    struct Extremes {
        std::vector<float> minimum, maximum;
        bool falls = false;  // a time within the range falls
    };

    void Copy(int k, const Stage& st, const RangeResult& res) {
        const std::size_t n = std::size_t(res.samples);
        const qint64 at = res.base;
        Extremes& e = m_extremes[std::size_t(k)];
        const double* t = st.times.data();
        bool falls = false;
        for (std::size_t j = 1; j < n; ++j) falls |= t[j] < t[j - 1];
        e.falls = falls;
        std::memcpy(m_arrays.times + at, t, n * sizeof(double));
        const int channels = m_arrays.channels;
        e.minimum.resize(std::size_t(channels));
        e.maximum.resize(std::size_t(channels));
        // The blocks wholly inside the range.
        const qint64 first = (at + qint64(kSumBlock) - 1) / qint64(kSumBlock);
        const qint64 last = (at + qint64(n)) / qint64(kSumBlock);  // one past
        for (int c = 0; c < channels; ++c) {
            std::memcpy(m_arrays.marks[std::size_t(c)] + at, st.marks[std::size_t(c)].data(), n);
            const float* v = st.values[std::size_t(c)].data();
            std::memcpy(m_arrays.values[std::size_t(c)] + at, v, n * sizeof(float));
            MinMax(v, n, e.minimum[std::size_t(c)], e.maximum[std::size_t(c)]);
            double* sums = m_blockSums[std::size_t(c)].data();
            for (qint64 j = first; j < last; ++j) sums[j] = BlockSum(v + (j * qint64(kSumBlock) - at), kSumBlock);
        }
        for (qint64 j = first; j < last; ++j) m_blockDone[std::size_t(j)] = 1;
    }

    static void MinMax(const float* v, std::size_t n, float& minimum, float& maximum) {
        float lo = v[0], hi = v[0];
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
        minimum = lo;
        maximum = hi;
    }

    const ArrayTargets& m_arrays;
    StagePool& m_pool;
    std::mutex m_mutex;
    std::vector<Parked> m_parsed;    // by range; an entry is known once its range is parsed
    std::atomic<int> m_frontier{0};  // the first range whose place is not known
    bool m_ended = false;
    qint64 m_placed = 0;
    std::vector<Extremes> m_extremes;              // by range, written by the thread that copies it
    std::vector<std::vector<double>> m_blockSums;  // per channel, per block of kSumBlock samples
    std::vector<std::uint8_t> m_blockDone;         // the block's sums were taken while copying
};

// The arrays are written once from start to end: with huge pages the kernel needs one fault per
// 2 MB instead of one per 4 KB. They are advised before the reading, for the samples the file
// will surely fill (its first lines tell how many it holds, less a margin): the last partly
// filled 2 MB of each array would otherwise be memory the recording never uses.
template <typename T>
void AdviseHugePages(T* base, qint64 to) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto a = reinterpret_cast<std::uintptr_t>(base), b = reinterpret_cast<std::uintptr_t>(base + to);
    const std::uintptr_t first = (a + kHuge - 1) & ~(kHuge - 1), last = b & ~(kHuge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)base, (void)to;
#endif
}

void AdviseArrays(const ArrayTargets& arrays, qint64 samples) {
    const qint64 to = std::min(arrays.capacity, samples);
    if (to <= 0) return;
    AdviseHugePages(arrays.times, to);
    for (int c = 0; c < arrays.channels; ++c) {
        AdviseHugePages(arrays.values[std::size_t(c)], to);
        AdviseHugePages(arrays.marks[std::size_t(c)], to);
    }
}

// The mean bytes of a line over the first bytes of the data (at least 1).
double MeanLineBytes(const QString& fileName, const RangePlan& plan, char eol) {
    const qint64 want = std::min<qint64>(plan.DataBytes(), 256 << 10);
    if (want <= 0) return 1;
    CharVec buf(std::size_t(want) + 1);
    QFile f;
    OpenRegularFile(f, fileName);
    if (!f.seek(plan.bounds.front())) ThrowReadError(f);
    const qint64 got = f.read(buf.data(), want);
    if (got <= 0) return 1;
    const qint64 lines = CountNewlines(buf.data(), std::size_t(got), eol);
    return lines > 0 ? double(got) / double(lines) : double(got);
}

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
        double* times = nullptr;
        qint64 room = 0;
        auto point = [&] {
            for (int c = 0; c < n; ++c) {
                values[c] = stage.values[std::size_t(c)].data();
                marks[c] = stage.marks[std::size_t(c)].data();
            }
            times = stage.times.data();
            room = stage.Samples();
        };
        point();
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
            if (local >= room) {
                if (local >= capacity) throw KavError(Tr(TextId::FileChangedWhileRead));
                stage.Resize(n, std::min(capacity, std::max<qint64>(local * 2, 1024)));
                point();
            }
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
        res.error = Tr(TextId::OutOfMemory);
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

// Range k from start to end: parsed into a stage of the pool, then placed. Placement hears of
// it whatever happens, so the ranges after it never wait for nothing.
void ReadRange(Shared& sh, const RangePlan& plan, int k, RangeResult& res, const std::function<void(qint64)>& tick) {
    std::unique_ptr<Stage> stage;
    try {
        stage = sh.stages->Take(k, sh.placement->Frontier());
        const std::size_t i = std::size_t(k);
        ParseRange(sh, k, plan.bounds[i], plan.bounds[i + 1], plan.capacity[i], *stage, res, tick);
    } catch (...) {
        sh.origin->Publish(k, TimeOrigin::Ended);
        sh.stages->Give(std::move(stage));
        sh.placement->Parsed(k, nullptr, res);
        throw;
    }
    sh.placement->Parsed(k, std::move(stage), res);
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
    QFile f;
    if (ranges > 1) OpenRegularFile(f, fileName);
    CharVec buf(64 << 10);           // a line end is usually a few bytes on
    std::optional<qint64> runStart;  // where the scanned bytes without a line end began
    for (int k = 1; k < ranges; ++k) {
        const qint64 probe = std::max(plan.bounds.back(), dataStart + data * k / ranges);
        const qint64 limit = dataStart + data * (k + 1) / ranges;
        const std::optional<qint64> start = NextLineStart(f, probe, limit, eol, buf);
        if (start) {
            plan.bounds.push_back(*start);
            runStart.reset();
            continue;
        }
        // No line end up to the next probe. Past the longest line the reader takes, the rest is
        // one range: its reader refuses that line after reading no more than its bound.
        if (!runStart) runStart = probe;
        if (limit - *runStart > qint64(kMaxLineBytes)) break;
    }
    plan.bounds.push_back(size);
    const int made = int(plan.bounds.size()) - 1;
    // A sample line holds a date of at least 7 bytes, a time of at least 10, a separator after
    // each of them and after all but the last value, and its line end (only the file's last line
    // may lack it): the bytes bound the samples.
    const qint64 minLine = qint64(channels) + 19;
    for (int k = 0; k < made; ++k) {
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
    qint64 bound = 1, rangeBytes = 1;
    for (int k = 0; k < ranges; ++k) {
        bound = std::max(bound, plan.capacity[std::size_t(k)]);
        rangeBytes = std::max(rangeBytes, plan.bounds[std::size_t(k) + 1] - plan.bounds[std::size_t(k)]);
    }
    // Stages as large as the file's lines need (its first lines tell), not as the bound from the
    // shortest line would make them; a range of shorter lines grows its stage.
    const double lineBytes = MeanLineBytes(fileName, plan, eol);
    const qint64 stageSamples = std::min(bound, qint64(double(rangeBytes) / lineBytes * 1.25) + 1024);
    AdviseArrays(arrays, qint64(double(total) / lineBytes * 0.9) - 65536);
    const int threads = std::max(1, std::min(ranges, ThreadBudget()));
    StagePool stages(std::min(ranges, threads + 2), arrays.channels, stageSamples, std::min(kStageReadBytes, rangeBytes));
    Placement placement(arrays, ranges, stages);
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
            ReadRange(sh, plan, int(k), results[k],
                      std::this_thread::get_id() == caller ? tick : std::function<void(qint64)>());
        },
        kAnyWorkers, report);
    return placement.Result(std::move(results));
}

}  // namespace kav::logparse

#include "io/logranges.h"

#include "base/delimited.h"
#include "base/inputfile.h"
#include "base/parallelblocks.h"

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

// How the reader is fast: the lines after the header are counted first (in big blocks, on the
// threads of the budget), so the arrays get their exact size once. The file is cut at line
// boundaries into one range per thread; each range is parsed into its own part of the arrays
// (its first sample goes where the line count of the ranges before it says). Everything whose
// effect depends on order — comments, audio comments, directives, the end of reading — is kept
// as an event list per range and carried out afterwards in file order, when the ranges are
// joined (logjoin.cpp); the samples of a range move down when an earlier range had lines that
// were not samples.

namespace kav::logparse {
namespace {

constexpr std::size_t kMaxLineBytes = 64u << 20;  // longer: not a log line
constexpr qint64 kBlockBytes = 1 << 20;

// The lines of a byte range of a file, read in big blocks. The line end (LF, optionally after
// CR) is not part of a line; a last line without LF counts.
class LineSource {
public:
    LineSource(const QString& fileName, qint64 begin, qint64 end, CharVec& buf, char eol)
        : m_pos(begin), m_end(end), m_buf(buf), m_eol(eol) {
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

CharVec BlockBuffer(qint64 rangeBytes) {
    CharVec buf;
    buf.resize(std::size_t(std::min(kBlockBytes, std::max<qint64>(rangeBytes, 1))));
    return buf;
}

// Start of the first line that begins at or after pos (end when there is none).
qint64 NextLineStart(const QString& fileName, qint64 pos, qint64 end, char eol) {
    QFile f;
    OpenRegularFile(f, fileName);
    if (!f.seek(pos - 1)) ThrowReadError(f);
    CharVec buf(1 << 16);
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

struct Shared {
    QString fileName;
    char eol = '\n';
    ArrayTargets arrays;
    TimeOrigin* origin = nullptr;
    std::atomic<int> firstEnded{std::numeric_limits<int>::max()};
    std::atomic<qint64> linesDone{0};
};

// Whether a data line has the field after its n values (the header's "User" column): then the
// last value was ended by a separator and cannot have been cut short.
bool ReachesUserColumn(std::string_view line, int n) {
    std::vector<std::string> fields;
    SplitDelimited(line, ';', fields);
    return fields.size() >= std::size_t(n) + 3;
}

// Parses range k, whose samples go to arrays from index `base` on (at most `capacity` of them).
void ReadRange(Shared& sh, int k, qint64 begin, qint64 end, qint64 base, qint64 capacity, CharVec& buf,
               RangeResult& res, const std::function<void(qint64)>& tick) {
    const int n = sh.arrays.channels;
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
    // Samples are gathered in blocks and written to the arrays a block at a time: a run of
    // stores per array instead of interleaved single stores into all of them.
    constexpr int kStage = 64;
    std::vector<float> stageValues;
    std::vector<std::uint8_t> stageMarks;
    double stageTimes[kStage];
    int staged = 0;
    auto flush = [&] {
        if (staged == 0) return;  // nothing staged: the arrays may not even exist (no data lines)
        const qint64 at = base + local - staged;
        std::memcpy(sh.arrays.times + at, stageTimes, std::size_t(staged) * sizeof(double));
        for (int c = 0; c < n; ++c) {
            std::memcpy(sh.arrays.values[std::size_t(c)] + at, stageValues.data() + std::size_t(c) * kStage,
                        std::size_t(staged) * sizeof(float));
            std::memcpy(sh.arrays.marks[std::size_t(c)] + at, stageMarks.data() + std::size_t(c) * kStage, std::size_t(staged));
        }
        staged = 0;
    };
    try {
        stageValues.resize(std::size_t(n) * kStage);
        stageMarks.resize(std::size_t(n) * kStage);
        LineParser parser(n);
        float vals[kMaxChannels];
        src.emplace(sh.fileName, begin, end, buf, sh.eol);
        // `line` points into the read buffer, which a refill moves or frees: it is cleared
        // before each read, so that an error while reading never quotes a stale line.
        for (;;) {
            line = {};
            if (!src->Next(line)) break;
            if ((++seen & 1023) == 0) {
                sh.linesDone.fetch_add(seen - reported, std::memory_order_relaxed);
                reported = seen;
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
                    res.events.push_back({local, Event::Directive, std::string(line)});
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
            // A last line cut off inside its values (a battery that died while logging) would
            // give a wrong last value: it counts only when its last value is closed by a separator.
            if (res.unended && !ReachesUserColumn(line, n)) break;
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
            stageTimes[staged] = r.time;
            const std::uint8_t mark = r.mark ? 1 : 0;
            for (int c = 0; c < n; ++c) {
                stageValues[std::size_t(c * kStage + staged)] = vals[c];
                stageMarks[std::size_t(c * kStage + staged)] = mark;
            }
            if (r.trailing) res.events.push_back({local, Event::Trailing, std::string(line)});
            if (local == 0) sh.origin->Publish(k, TimeOrigin::HasSample, r.time);
            ++local;
            if (++staged == kStage) flush();
        }
        flush();
    } catch (const KavError& e) {
        flush();
        res.end = RangeResult::Error;
        res.error = e.message();
        res.errorLine = errorLine();
    } catch (const std::bad_alloc&) {
        flush();
        res.end = RangeResult::Error;
        res.error = QStringLiteral("Out of memory");
        res.errorLine = errorLine();
    }
    res.samples = local;
    sh.linesDone.fetch_add(seen - reported, std::memory_order_relaxed);
    if (res.end != RangeResult::RangeEnd) {
        int expected = sh.firstEnded.load();
        while (k < expected && !sh.firstEnded.compare_exchange_weak(expected, k)) {
        }
    }
    sh.origin->Publish(k, res.end == RangeResult::RangeEnd ? TimeOrigin::NoSample : TimeOrigin::Ended);
}

}  // namespace

RangePlan PlanRanges(const QString& fileName, qint64 dataStart, qint64 size, char eol) {
    RangePlan plan;
    const qint64 data = size - dataStart;
    const int ranges = int(std::clamp<qint64>(data / MinRangeBytes(), 1, MaxRanges()));
    plan.bounds.push_back(dataStart);
    for (int k = 1; k < ranges; ++k)
        plan.bounds.push_back(std::max(plan.bounds.back(), NextLineStart(fileName, dataStart + data * k / ranges, size, eol)));
    plan.bounds.push_back(size);

    plan.lines.assign(std::size_t(ranges), 0);
    plan.buffers.resize(std::size_t(ranges));
    RunTasks(std::size_t(ranges), [&](std::size_t k) {
        const qint64 a = plan.bounds[k], b = plan.bounds[k + 1];
        plan.buffers[k] = BlockBuffer(b - a);
        plan.lines[k] = CountLines(fileName, a, b, plan.buffers[k], eol);
    });
    plan.base.assign(std::size_t(ranges) + 1, 0);
    for (std::size_t k = 0; k < std::size_t(ranges); ++k) plan.base[k + 1] = plan.base[k] + plan.lines[k];
    const qint64 total = plan.TotalLines();
    if (total > std::numeric_limits<int>::max())
        throw KavError(QStringLiteral("Too many lines: %1 (at most %2)").arg(total).arg(std::numeric_limits<int>::max()));
    return plan;
}

std::vector<RangeResult> ReadRanges(const QString& fileName, char eol, RangePlan& plan, const ArrayTargets& arrays,
                                    const std::function<void(double)>& update) {
    const int ranges = plan.Count();
    const qint64 total = plan.TotalLines();
    Shared sh;
    sh.fileName = fileName;
    sh.eol = eol;
    sh.arrays = arrays;
    TimeOrigin origin(ranges);
    sh.origin = &origin;
    std::vector<RangeResult> results(static_cast<std::size_t>(ranges));
    auto read = [&](int k, const std::function<void(qint64)>& tick) {
        ReadRange(sh, k, plan.bounds[std::size_t(k)], plan.bounds[std::size_t(k) + 1], plan.base[std::size_t(k)],
                  plan.lines[std::size_t(k)], plan.buffers[std::size_t(k)], results[std::size_t(k)], tick);
    };

    if (ranges == 1) {
        // One range: read here, and report every 5000 lines.
        qint64 next = 5000;
        read(0, [&](qint64 seen) {
            if (seen < next || !update) return;
            next += 5000;
            update(total > 0 ? double(seen) / double(total) : 1.0);
        });
        return results;
    }
    // Progress is reported from the calling thread, as the window needs it: while it reads a
    // range of its own, and while it waits for the workers.
    using Clock = std::chrono::steady_clock;
    const std::thread::id caller = std::this_thread::get_id();
    Clock::time_point last = Clock::now();
    auto report = [&] {
        if (update && total > 0) update(double(sh.linesDone.load()) / double(total));
    };
    const std::function<void(qint64)> tick = [&](qint64) {
        const Clock::time_point now = Clock::now();
        if (now - last < std::chrono::milliseconds(20)) return;
        last = now;
        report();
    };
    RunTasks(
        std::size_t(ranges),
        [&](std::size_t k) { read(int(k), std::this_thread::get_id() == caller ? tick : std::function<void(qint64)>()); },
        kAnyWorkers, report);
    return results;
}

}  // namespace kav::logparse

#include "io/logreader.h"

#include "io/delimited.h"
#include "io/filename.h"
#include "io/inputfile.h"
#include "io/logparse.h"
#include "io/soundfiles.h"
#include "io/wavefile.h"
#include "model/viewstats.h"
#include "ops/channelops.h"
#include "text/messages.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/stat.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the reader is fast: the lines after the header are counted first (in big blocks, on all
// cores), so the arrays get their exact size once. The file is then cut at line boundaries into
// one range per core; each range is parsed into its own part of the arrays (its first sample
// goes where the line count of the ranges before it says). Everything whose effect depends on
// order — comments, audio comments, directives, the end of reading — is kept as an event list
// per range and carried out afterwards in file order, when the ranges are joined; the samples
// of a range move down when an earlier range had lines that were not samples.
//
// What our own writer adds to the format (logwriter.cpp) is read back here: U+2028 in names,
// comments and the title stands for a line break; "#K<sample> <text>" is a comment that the
// trailing text of a data line could not carry; "#E<sample>" is the event mark of a sample
// whose line carries a comment or an audio reference; an audio reference followed by further fields
// at one sample ("A0003.WAV;CHallo") gives the audio comment and reads the rest again. Only
// "#R" keeps the 255-character limit of directive arguments, so that long channel names (in
// "#C") and long titles come back whole.

namespace kav {
namespace {

using namespace logparse;

constexpr qint64 kMaxHeaderBytes = 1 << 20;       // longer: not a log header
constexpr std::size_t kMaxLineBytes = 64u << 20;  // longer: not a log line
constexpr qint64 kBlockBytes = 1 << 20;
constexpr int kContextChars = 1000;  // of a line quoted in an error message

// Read buffers need no zeroing: every byte is read into before it is looked at.
using CharVec = std::vector<char, DefaultInitAllocator<char>>;

QString ContextLine(std::string_view line) {
    QString s = DecodeText(line.substr(0, std::min<std::size_t>(line.size(), kContextChars * 4)));
    if (s.size() > kContextChars) s = s.left(kContextChars) + QChar(0x2026);
    return s;
}

KavError LineError(const QString& message, qint64 sample, std::string_view line) {
    return KavError(message).withContext(QString::number(sample) + QStringLiteral("\r\n") + ContextLine(line));
}

// Text of the file with its line separators (U+2028, written for line breaks) as line feeds.
QString FileText(std::string_view bytes) {
    QString s = DecodeText(bytes);
    s.replace(QChar(0x2028), u'\n');
    return s;
}

[[noreturn]] void ThrowReadError(const QFile& f) {
    const QString name = f.fileName().isEmpty() ? f.objectName() : f.fileName();  // see OpenRegularFile
    throw KavError(QStringLiteral("Cannot read \"%1\": %2").arg(name, f.errorString()));
}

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

// The big arrays are written once from start to end: with huge pages the kernel needs one
// fault per 2 MB instead of one per 4 KB.
template <typename Vec>
void AdviseHugePages(Vec& v) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto a = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t b = a + v.size() * sizeof(typename Vec::value_type);
    const std::uintptr_t from = (a + kHuge - 1) & ~(kHuge - 1), to = b & ~(kHuge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)v;
#endif
}

struct Event {
    enum Kind : std::uint8_t { Trailing, Directive };
    qint64 sample;  // samples of the range stored before this line
    Kind kind;
    std::string line;
};

struct RangeResult {
    enum End { RangeEnd, Stop, Error, Abandoned };
    qint64 samples = 0;
    End end = RangeEnd;
    QString error;
    std::string errorLine;
    std::vector<Event> events;
    bool unended = false;  // the range read the file's last line, and no line end closed it
};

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

struct Arrays {
    int channels = 0;
    double* times = nullptr;
    std::vector<float*> values;
    std::vector<std::uint8_t*> marks;
};

struct Shared {
    QString fileName;
    char eol = '\n';
    Arrays arrays;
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

// Carries out what a range found, in file order, for samples now at base...
class Replayer {
public:
    Replayer(TRecording& rec, const QString& fileName) : m_rec(rec), m_dir(QFileInfo(fileName).absolutePath()) {}

    void Run(const Event& ev, qint64 base) {
        const qint64 sample = base + ev.sample;
        try {
            if (ev.kind == Event::Trailing) Trailing(TrailingFields(ev.line, m_rec.ChannelCount()), int(sample), ev.line);
            else Directive(ev.line, sample);
        } catch (const KavError& e) {
            throw LineError(e.message(), sample, ev.line);
        }
    }

    // Messages about sound files that were left out; the load itself went on. The missing
    // files come first, all in one message.
    QStringList Warnings() const {
        QStringList all = m_warnings;
        if (!m_elsewhere.isEmpty()) all.prepend(ForeignSoundReferencesMessage(m_elsewhere));
        if (!m_missing.isEmpty()) all.prepend(MissingSoundFilesMessage(m_dir, m_missing));
        return all;
    }

private:
    // The sound file a reference names, when it is a plain file name (no directory part, not
    // "." or ".."): a reference never reaches outside the log's directory. Empty otherwise.
    QString SoundPath(const QString& name) const {
        if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\') ||
            name.contains(QChar(0)))
            return {};
        return m_dir + u'/' + name;
    }
    // Any file by that name counts, not only a regular one: a FIFO or a device is then left out
    // with a message, as other unreadable sound files are. A directory is no sound file.
    bool IsSoundFile(const QString& name) const {
        const QString path = SoundPath(name);
        if (path.isEmpty()) return false;
        struct stat st {};
        return ::stat(FileNameBytes(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
    }

    void Warn(const QString& message) {
        constexpr int kMaxWarnings = 20;
        if (m_warnings.size() < kMaxWarnings) m_warnings << message;
        else if (m_warnings.size() == kMaxWarnings) m_warnings << QStringLiteral("(further messages left out)");
    }

    // Each sound file is decoded once; every reference to it shares its envelope. A file that
    // is missing or cannot be read gives one message, as do the files past the bound on what
    // the sound files of one recording may take; their notes are kept without sound, so that
    // the next save writes their references again.
    void AddAudio(const QString& name, int sample, std::string_view line) {
        if (name.isEmpty()) return;  // a bare "A" names nothing
        const QString path = SoundPath(name);
        if (path.isEmpty()) {
            if (!m_elsewhere.contains(name)) m_elsewhere << name;
            return;
        }
        auto it = m_sounds.find(path);
        if (it == m_sounds.end()) {
            std::shared_ptr<const TWaveFile> decoded;
            struct stat st {};
            const bool found = ::stat(FileNameBytes(path).constData(), &st) == 0;
            const qint64 bytes = found ? qint64(st.st_size) : 0;
            if (!found) {
                m_missing << name;
            } else if (m_soundBytes + bytes > kMaxRecordingSoundBytes || m_envelopeCells >= kMaxRecordingEnvelopeCells) {
                if (!m_overBound)
                    Warn(LineError(QStringLiteral("The sound files of this recording exceed %1 MB: \"%2\" and the "
                                                  "further ones are left out")
                                       .arg(kMaxRecordingSoundBytes >> 20)
                                       .arg(name),
                                   sample, line)
                             .message());
                m_overBound = true;
            } else {
                try {
                    auto w = std::make_shared<TWaveFile>(path, 0.0);
                    m_soundBytes += bytes;
                    m_envelopeCells += qint64(w->Envelope.size());
                    decoded = std::move(w);
                } catch (const KavError& e) {
                    Warn(LineError(e.message(), sample, line).message());
                }
            }
            it = m_sounds.emplace(path, std::move(decoded)).first;
        }
        const TDateTime start = m_rec.TimeAxis[std::size_t(sample)];
        auto w = it->second ? std::make_unique<TWaveFile>(*it->second, start) : TWaveFile::WithoutSound(path, start);
        w->SampleIndex = sample;
        m_rec.AudioComments.push_back(std::move(w));
    }

    // The trailing text of a sample: its first character decides. Our writer puts an audio
    // reference and what follows it at the same sample into fields of their own: when the
    // whole rest is no sound file but its first field is, the fields after it are read again.
    // One pass over the fields however many references a line holds.
    void Trailing(const std::vector<std::string>& fields, int sample, std::string_view line) {
        for (std::size_t from = 0;;) {
            // A sound file name has at most 255 characters: the start of the text decides.
            const std::string text = TrailingStart(fields, from, kNameBytes);
            if (text.empty() || text[0] == '#') return;
            if (text[0] == 'E') {
                for (auto& ch : m_rec.Channels) ch->EventMarks[std::size_t(sample)] = 1;
                return;
            }
            if (text[0] != 'A') {
                m_rec.Comments.push_back({FileText(JoinTrailing(fields, from)), TRect::None(), sample});
                return;
            }
            const QString name = DecodeText(std::string_view(text).substr(1)).left(255);
            if (IsSoundFile(name)) {
                AddAudio(name, sample, line);
                return;
            }
            std::size_t f = from;
            while (f < fields.size() && JoinTrailing(fields, f, f + 1).empty()) ++f;
            if (f + 1 >= fields.size()) {  // one field: the whole text names the file, found or not
                AddAudio(name, sample, line);
                return;
            }
            const std::string first = JoinTrailing(fields, f, f + 1);
            AddAudio(DecodeText(std::string_view(first).substr(1)).left(255), sample, line);
            from = f + 1;
        }
    }

    // The start of JoinTrailing(fields, from): the whole text when it has at most `limit`
    // bytes, else at least its first `limit` bytes (then not trimmed at the end, and cut
    // before an unfinished UTF-8 sequence).
    static std::string TrailingStart(const std::vector<std::string>& fields, std::size_t from, std::size_t limit) {
        auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
        std::string text;
        bool cut = false;
        for (std::size_t k = from; k < fields.size(); ++k) {
            const std::string& f = fields[k];
            if (text.empty() && std::all_of(f.begin(), f.end(), blank)) continue;
            const std::size_t room = limit + 1 - text.size();
            text.append(f, 0, room);
            if (f.size() >= room) {
                cut = true;
                for (int i = 0; i < 3 && !text.empty() && static_cast<unsigned char>(text.back()) >= 0x80; ++i) text.pop_back();
                break;
            }
            text += ' ';
        }
        std::size_t a = 0;
        while (a < text.size() && blank(text[a])) ++a;
        text.erase(0, a);
        if (!cut)
            while (!text.empty() && blank(text.back())) text.pop_back();
        return text;
    }

    static constexpr std::size_t kNameBytes = 1 + 255 * 4 + 8;
    // What the sound files of one recording may take: their bytes on disk (each is read
    // once) and their envelope cells (8 bytes each, held while the recording is open).
    static constexpr qint64 kMaxRecordingSoundBytes = 512LL << 20;
    static constexpr qint64 kMaxRecordingEnvelopeCells = 2 * kMaxEnvelopeCells;

    // readSoFar: the samples stored before the directive's line.
    void Directive(std::string_view line, qint64 readSoFar) {
        const char letter = line[1];
        std::string_view arg = line.substr(2);
        const auto blank = arg.find(' ');
        const std::string_view head = arg.substr(0, blank);
        const std::string_view rest = blank == std::string_view::npos ? std::string_view() : arg.substr(blank);
        int k = 0;
        switch (letter) {
        case 'C':
            if (!ParseInt(head, k)) throw KavError(InvalidIntegerText(head));
            if (k >= 0 && k < m_rec.ChannelCount()) m_rec.Channels[std::size_t(k)]->ApplyStatParamsText(FileText(rest));
            break;
        case 'R': {
            arg = arg.substr(0, 255);
            auto trim = [](std::string_view s) {
                while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
                while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                return s;
            };
            const std::string_view a = trim(arg);
            const auto sp = a.find(' ');
            const std::string_view first = a.substr(0, sp);
            const std::string_view last = sp == std::string_view::npos ? std::string_view() : trim(a.substr(sp));
            int from = 0, to = 0;
            if (!ParseInt(first, from)) throw KavError(InvalidIntegerText(first));
            if (!ParseInt(last, to)) throw KavError(InvalidIntegerText(last));
            if (from >= 0 && from < readSoFar) m_rec.ViewFrom = from;
            if (to >= 0 && to < readSoFar) m_rec.ViewTo = to;
            break;
        }
        case 'T':
            m_rec.Title = FileText(arg);
            break;
        case 'K': {
            // A comment that the trailing text of a data line could not carry.
            if (!ParseInt(head, k)) throw KavError(InvalidIntegerText(head));
            const QString text = FileText(rest.empty() ? rest : rest.substr(1));
            if (k >= 0 && k < readSoFar && !text.isEmpty()) m_rec.Comments.push_back({text, TRect::None(), k});
            break;
        }
        case 'E':
            // The event mark of a sample whose data line carries other trailing text.
            if (!ParseInt(head, k)) throw KavError(InvalidIntegerText(head));
            if (k >= 0 && k < readSoFar)
                for (auto& ch : m_rec.Channels) ch->EventMarks[std::size_t(k)] = 1;
            break;
        default:
            break;
        }
    }

    TRecording& m_rec;
    QString m_dir;
    std::map<QString, std::shared_ptr<const TWaveFile>> m_sounds;  // decoded files; null: left out
    qint64 m_soundBytes = 0;
    qint64 m_envelopeCells = 0;
    bool m_overBound = false;
    QStringList m_warnings;
    QStringList m_missing;    // names of sound files not found, each once
    QStringList m_elsewhere;  // references that name no file in the log's directory
};

// The state after a load that ended by an error: no recording at all.
void Discard(TRecording& rec) { rec.ClearRecording(); }

void ShrinkTo(TRecording& rec, qint64 count) {
    const std::size_t c = std::size_t(count);
    const bool shrink = c < rec.TimeAxis.capacity() / 8 * 7;
    rec.TimeAxis.resize(c);
    if (shrink) rec.TimeAxis.shrink_to_fit();
    for (auto& ch : rec.Channels) {
        ch->Values.resize(c);
        ch->EventMarks.resize(c);
        if (shrink) {
            ch->Values.shrink_to_fit();
            ch->EventMarks.shrink_to_fit();
        }
        ch->ValuesChanged();
    }
}

struct Header {
    std::string line;
    qint64 dataStart = 0;  // first byte after the header line
    char eol = '\n';       // what ends the lines: LF (optionally after CR), or a lone CR
};

// The first line; nothing when the file holds no line break within the header limit and is
// longer than it (then it is no log).
std::optional<Header> ReadHeader(QFile& f, qint64 size) {
    Header h;
    CharVec buf(1 << 16);
    for (;;) {
        const qint64 got = f.read(buf.data(), qint64(buf.size()));
        if (got < 0) ThrowReadError(f);
        if (got == 0) {
            h.dataStart = size;
            break;
        }
        const char* b = buf.data();
        const char* e = b + got;
        const char* end = std::find_if(b, e, [](char c) { return c == '\n' || c == '\r'; });
        h.line.append(b, std::size_t(end - b));
        if (end == e) {
            if (qint64(h.line.size()) > kMaxHeaderBytes) return std::nullopt;
            continue;
        }
        const qint64 at = qint64(h.line.size());  // offset of the line end
        if (*end == '\n') {
            h.dataStart = at + 1;
            break;
        }
        // A carriage return: before a line feed it is part of the line end; alone, the file
        // has CR-only line ends (old Mac style) and every line ends with one.
        char next = 0;
        const bool more = end + 1 < e ? (next = end[1], true) : f.peek(&next, 1) == 1;
        if (!more) {
            h.dataStart = size;
        } else if (next == '\n') {
            h.dataStart = at + 2;
        } else {
            h.dataStart = at + 1;
            h.eol = '\r';
        }
        break;
    }
    if (qint64(h.line.size()) > kMaxHeaderBytes) return std::nullopt;
    if (h.line.rfind("\xEF\xBB\xBF", 0) == 0) h.line.erase(0, 3);  // a UTF-8 byte order mark
    return h;
}

void CreateChannels(TRecording& rec, const std::string& header) {
    std::vector<std::string> fields;
    SplitDelimited(header, ';', fields);
    // The channel count: position of the first field "User" (any case) minus 2; without one,
    // the number of fields minus 3.
    qint64 n = qint64(fields.size()) - 3;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (QString::fromLatin1(fields[i].data(), qsizetype(fields[i].size())).compare(u"User", Qt::CaseInsensitive) == 0) {
            n = qint64(i) - 2;
            break;
        }
    if (n < 1) throw KavError(QStringLiteral("The header names no channel"));
    if (n > kMaxChannels)
        throw KavError(QStringLiteral("Too many channels: %1 (at most %2)").arg(n).arg(kMaxChannels));
    std::string codes = fields[0];
    if (codes.size() < std::size_t(n)) codes.resize(std::size_t(n), '_');
    for (int i = 0; i < int(n); ++i) {
        auto ch = std::make_unique<TKanal>(FileText(fields[std::size_t(i) + 2]), codes[std::size_t(i)]);
        ch->Color = rec.ChannelPalette[std::size_t(i)];
        rec.Channels.push_back(std::move(ch));
    }
}

}  // namespace

bool IsMultiPointName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    if (dot < 0 || dot < slash) return false;
    return fileName.mid(dot).toUpper().mid(2, 2) == u"PM";
}

bool IsDocumentName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    return dot >= 0 && dot > slash && fileName.mid(dot).toUpper() == u".KRD";
}

LoadResult LoadFile(TRecording& rec, const QString& fileName, int graphWidth, const LoadProgress& progress) {
    if (IsMultiPointName(fileName)) return {LoadOutcome::MultiPoint, {}};
    if (IsDocumentName(fileName)) {
        rec.DocumentFileName = fileName;
        return {LoadOutcome::Document, {}};
    }

    // Nothing of the recording changes until the header is accepted. The file is opened again
    // for counting and for each range: only a regular file reads the same every time.
    QFile file;
    OpenRegularFile(file, fileName);
    const qint64 size = file.size();
    const std::optional<Header> header = ReadHeader(file, size);
    file.close();
    if (!header || header->line.find(';') == std::string::npos) return {LoadOutcome::InvalidFile, Msg(21)};

    const int shownCount = rec.ChannelCount();
    const std::array<bool, kMaxChannels> shown = rec.ChannelShown;

    rec.DocumentFileName = fileName;
    Discard(rec);
    if (progress.begin) progress.begin(Msg(20), Msg(20) + u' ' + fileName);

    LoadResult result{LoadOutcome::Loaded, {}, {}};
    try {
        try {
            CreateChannels(rec, header->line);
        } catch (const KavError& e) {
            throw e.withContext(ContextLine(header->line));
        }
        const int n = rec.ChannelCount();
        if (progress.update) progress.update(0);

        // Ranges: one per core for big files, cut after a line feed.
        const qint64 data = size - header->dataStart;
        const int ranges = int(std::clamp<qint64>(data / MinRangeBytes(), 1, MaxRanges()));
        std::vector<qint64> bounds{header->dataStart};
        for (int k = 1; k < ranges; ++k)
            bounds.push_back(
                std::max(bounds.back(), NextLineStart(fileName, header->dataStart + data * k / ranges, size, header->eol)));
        bounds.push_back(size);

        std::vector<qint64> lines(static_cast<std::size_t>(ranges), 0);
        std::vector<CharVec> buffers(static_cast<std::size_t>(ranges));
        {
            auto count = [&](int k) {
                const qint64 a = bounds[std::size_t(k)], b = bounds[std::size_t(k) + 1];
                buffers[std::size_t(k)] = BlockBuffer(b - a);
                lines[std::size_t(k)] = CountLines(fileName, a, b, buffers[std::size_t(k)], header->eol);
            };
            std::vector<std::future<void>> counts;
            for (int k = 1; k < ranges; ++k) counts.push_back(std::async(std::launch::async, count, k));
            count(0);
            for (auto& c : counts) c.get();
        }
        std::vector<qint64> base(std::size_t(ranges) + 1, 0);
        for (int k = 0; k < ranges; ++k) base[std::size_t(k) + 1] = base[std::size_t(k)] + lines[std::size_t(k)];
        const qint64 total = base.back();
        if (total > std::numeric_limits<int>::max())
            throw KavError(QStringLiteral("Too many lines: %1 (at most %2)").arg(total).arg(std::numeric_limits<int>::max()));

        // Exact capacity, not filled: every cell is written before it counts.
        Shared sh;
        sh.fileName = fileName;
        sh.eol = header->eol;
        rec.TimeAxis.resize(std::size_t(total));
        AdviseHugePages(rec.TimeAxis);
        sh.arrays.channels = n;
        sh.arrays.times = rec.TimeAxis.data();
        for (auto& ch : rec.Channels) {
            ch->Values.resize(std::size_t(total));
            ch->EventMarks.resize(std::size_t(total));
            AdviseHugePages(ch->Values);
            AdviseHugePages(ch->EventMarks);
            sh.arrays.values.push_back(ch->Values.data());
            sh.arrays.marks.push_back(ch->EventMarks.data());
        }
        TimeOrigin origin(ranges);
        sh.origin = &origin;
        std::vector<RangeResult> results(static_cast<std::size_t>(ranges));

        if (ranges == 1) {
            // One range: read here, and report every 5000 lines.
            qint64 next = 5000;
            auto tick = [&](qint64 seen) {
                if (seen < next || !progress.update) return;
                next += 5000;
                progress.update(total > 0 ? double(seen) / double(total) : 1.0);
            };
            ReadRange(sh, 0, bounds[0], bounds[1], 0, lines[0], buffers[0], results[0], tick);
        } else {
            std::vector<std::thread> pool;
            std::atomic<int> running{ranges};
            auto read = [&](int k) {
                ReadRange(sh, k, bounds[std::size_t(k)], bounds[std::size_t(k) + 1], base[std::size_t(k)],
                          lines[std::size_t(k)], buffers[std::size_t(k)], results[std::size_t(k)], {});
                running.fetch_sub(1);
            };
            for (int k = 0; k < ranges; ++k) {
                try {
                    pool.emplace_back(read, k);
                } catch (const std::system_error&) {
                    read(k);  // no thread to be had: this range is read here
                }
            }
            // This thread only reports progress, from the caller's thread as the window needs it.
            while (running.load() > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (progress.update && total > 0) progress.update(double(sh.linesDone.load()) / double(total));
            }
            for (auto& t : pool) t.join();
        }

        // Join the ranges in file order.
        rec.ViewFrom = 0;
        rec.ViewTo = 0;
        Replayer replay(rec, fileName);
        qint64 count = 0;
        bool unended = false;
        for (int k = 0; k < ranges; ++k) {
            const RangeResult& r = results[std::size_t(k)];
            if (r.end == RangeResult::Abandoned) break;  // an earlier range ended the reading
            const qint64 from = base[std::size_t(k)];
            if (r.samples > 0 && from != count) {
                std::memmove(rec.TimeAxis.data() + count, rec.TimeAxis.data() + from, std::size_t(r.samples) * sizeof(double));
                for (auto& ch : rec.Channels) {
                    std::memmove(ch->Values.data() + count, ch->Values.data() + from, std::size_t(r.samples) * sizeof(float));
                    std::memmove(ch->EventMarks.data() + count, ch->EventMarks.data() + from, std::size_t(r.samples));
                }
            }
            for (const Event& ev : r.events) replay.Run(ev, count);
            count += r.samples;
            unended = unended || r.unended;
            if (r.end == RangeResult::Error) throw LineError(r.error, count, r.errorLine);
            if (r.end == RangeResult::Stop) break;
        }
        ShrinkTo(rec, count);
        rec.TimeAxisAscending = std::is_sorted(rec.TimeAxis.begin(), rec.TimeAxis.end());
        result.warnings = replay.Warnings();
        if (unended)
            result.warnings << QStringLiteral("The last line of \"%1\" has no line end; the file may be cut off").arg(fileName);
        if (count == 0) result.warnings << QStringLiteral("No samples found in \"%1\"").arg(fileName);
        if (rec.ViewFrom >= rec.ViewTo) {
            rec.ViewFrom = 0;
            rec.ViewTo = int(count) - 1;
        }

        // Channels 8 and 9 named "Res1" and "Res2" are reserved device columns.
        if (rec.ChannelCount() >= 10 && rec.Channels[8]->DisplayName() == u"Res1" &&
            rec.Channels[9]->DisplayName() == u"Res2") {
            DeleteChannel(rec, 9);
            DeleteChannel(rec, 8);
        }
        rec.SelectedChannel = 0;
        rec.ChannelShown.fill(false);
        if (rec.ChannelCount() == shownCount) {
            for (int i = 0; i < shownCount; ++i) {
                rec.ChannelShown[std::size_t(i)] = shown[std::size_t(i)];
                if (shown[std::size_t(i)]) rec.SelectedChannel = i;
            }
        } else {
            rec.ChannelShown[0] = true;
        }
        makestats(rec, true, graphWidth);
        rec.Modified = false;
    } catch (const KavError&) {
        Discard(rec);
        throw;
    } catch (const std::bad_alloc&) {
        Discard(rec);
        throw KavError(QStringLiteral("Not enough memory for reading \"%1\"").arg(fileName));
    } catch (const std::exception& e) {
        Discard(rec);
        throw KavError(QString::fromLocal8Bit(e.what()));
    }
    return result;
}

}  // namespace kav

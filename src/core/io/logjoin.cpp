#include "core/io/logjoin.h"

#include "core/base/filename.h"
#include "core/io/soundfiles.h"
#include "core/io/wavefile.h"
#include "core/text/texts.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>

#if defined(__linux__)
#include <sys/stat.h>
#endif

// What our own writer adds to the format (logwriter.cpp) is read back here: U+2028 in names,
// comments and the title stands for a line break; "#K<sample> <text>" is a comment that the
// trailing text of a data line could not carry; "#E<sample>" is the event mark of a sample
// whose line carries a comment or an audio reference; an audio reference followed by further fields
// at one sample ("A0003.WAV;CHallo") gives the audio comment and reads the rest again. Only
// "#R" keeps the 255-character limit of directive arguments, so that long channel names (in
// "#C") and long titles come back whole.

namespace kav::logparse {
namespace {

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
        else if (m_warnings.size() == kMaxWarnings) m_warnings << Tr(TextId::FurtherMessagesLeftOut);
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
                    Warn(LineError(Tr(TextId::SoundFilesExceed).arg(kMaxRecordingSoundBytes >> 20).arg(name), sample, line)
                             .message());
                m_overBound = true;
            } else {
                try {
                    std::shared_ptr<const TWaveFile> w = ReadWaveFile(path, 0.0);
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
                for (auto& ch : m_rec.Channels) ch->WriteSamples().EventMarks()[std::size_t(sample)] = 1;
                return;
            }
            if (text[0] != 'A') {
                AppendFileText(m_rec.Comments, JoinTrailing(fields, from), sample);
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
                for (int i = 0; i < 3 && !text.empty() && static_cast<unsigned char>(text.back()) >= 0x80; ++i)
                    text.pop_back();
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
            if (from >= 0 && from < readSoFar) m_rec.SavedViewFrom = from;
            if (to >= 0 && to < readSoFar) m_rec.SavedViewTo = to;
            break;
        }
        case 'T': m_rec.Title = FileText(arg); break;
        case 'K': {
            // A comment that the trailing text of a data line could not carry.
            if (!ParseInt(head, k)) throw KavError(InvalidIntegerText(head));
            const std::string_view text = rest.empty() ? rest : rest.substr(1);
            if (k >= 0 && k < readSoFar && !text.empty()) AppendFileText(m_rec.Comments, text, k);
            break;
        }
        case 'E':
            // The event mark of a sample whose data line carries other trailing text.
            if (!ParseInt(head, k)) throw KavError(InvalidIntegerText(head));
            if (k >= 0 && k < readSoFar)
                for (auto& ch : m_rec.Channels) ch->WriteSamples().EventMarks()[std::size_t(k)] = 1;
            break;
        default: break;
        }
    }

    TRecording& m_rec;
    QString m_dir;
    std::map<QString, std::shared_ptr<const TWaveFile>> m_sounds;  // decoded files; null: left out
    qint64 m_soundBytes = 0;
    qint64 m_envelopeCells = 0;
    bool m_overBound = false;
    QStringList m_missing;    // names of sound files not found, each once
    QStringList m_elsewhere;  // references that name no file in the log's directory
    QStringList m_warnings;
};

}  // namespace

namespace {

// The comments first..end-1 of a range go behind rec's, their samples moved to the range's
// place; a range's comments that are all still to come change hands without a copy.
void TakeComments(TRecording& rec, TCommentList& range, int& first, int end, qint64 base) {
    if (first == end) return;
    if (first == 0 && end == range.size()) {
        rec.Comments.Append(std::move(range), int(base));
    } else {
        for (int i = first; i < end; ++i) {
            const TCommentList::Item c = range[i];
            rec.Comments.AddUtf8(c.Utf8, int(base + c.SampleIndex));
        }
    }
    first = end;
}

}  // namespace

QStringList JoinRanges(TRecording& rec, const QString& fileName, RangesRead& read) {
    rec.SavedViewFrom = 0;
    rec.SavedViewTo = 0;
    Replayer replay(rec, fileName);
    qint64 count = 0;
    bool unended = false;
    for (RangeResult& r : read.ranges) {
        if (r.end == RangeResult::Abandoned) break;  // an earlier range ended the reading
        Q_ASSERT(r.samples == 0 || r.base == count);
        // Comments and events in file order.
        int taken = 0;
        const int collected = r.comments.size();
        for (const Event& ev : r.events) {
            TakeComments(rec, r.comments, taken, ev.comments, count);
            replay.Run(ev, count);
        }
        TakeComments(rec, r.comments, taken, collected, count);
        r.comments.clear();
        count += r.samples;
        unended = unended || r.unended;
        if (r.end == RangeResult::Error) throw LineError(r.error, count, r.errorLine);
        if (r.end == RangeResult::Stop) break;
    }
    ShrinkTo(rec, count);
    rec.TimeAxisAscending = read.placed == count ? read.ascending : std::is_sorted(rec.TimeAxis.begin(), rec.TimeAxis.end());
    // What the placement gathered stands for the first pass of a statistics over all samples.
    if (read.placed == count && count > 0)
        for (int c = 0; c < rec.ChannelCount(); ++c) {
            const ChannelSums& s = read.sums[std::size_t(c)];
            rec.Channels[std::size_t(c)]->SetReadSums(s.minimum, s.maximum, s.sum);
        }
    QStringList warnings = replay.Warnings();
    if (unended) warnings << Tr(TextId::LogLastLineUnended).arg(fileName);
    if (count == 0) warnings << Tr(TextId::LogNoSamples).arg(fileName);
    if (rec.SavedViewFrom >= rec.SavedViewTo) {
        rec.SavedViewFrom = 0;
        rec.SavedViewTo = int(count) - 1;
    }
    return warnings;
}

}  // namespace kav::logparse

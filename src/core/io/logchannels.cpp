#include "core/io/logchannels.h"

#include "core/base/delimited.h"
#include "core/io/logparse.h"
#include "core/model/viewstate.h"
#include "core/text/texts.h"

#include <QFile>

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kav::logparse {
namespace {

constexpr qint64 kMaxHeaderBytes = 1 << 20;  // longer: not a log header

// The room behind the samples was sized from the file's bytes: pages of it that were written
// (the rest of a huge page, samples of ranges read after the reading ended) are given back.
// Cells past size() are unspecified; they read as zero afterwards.
template <typename Vec>
void GiveBackTail(Vec& v) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    constexpr std::uintptr_t kPage = 4096, kMinimum = 64u << 10;
    using T = typename Vec::value_type;
    const auto a = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t from = (a + v.size() * sizeof(T) + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t to = (a + v.capacity() * sizeof(T)) & ~(kPage - 1);
    if (to > from && to - from >= kMinimum) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
    (void)v;
#endif
}

}  // namespace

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
    if (n < 1) throw KavError(Tr(TextId::LogNoChannel));
    if (n > kMaxChannels) throw KavError(Tr(TextId::LogTooManyChannels).arg(n).arg(kMaxChannels));
    std::string codes = fields[0];
    if (codes.size() < std::size_t(n)) codes.resize(std::size_t(n), '_');
    for (int i = 0; i < int(n); ++i) {
        auto ch = std::make_unique<TKanal>(FileText(fields[std::size_t(i) + 2]), codes[std::size_t(i)]);
        ch->Color = DefaultChannelPalette()[std::size_t(i)];  // the window gives its own (PrepareRecording)
        rec.Channels.push_back(std::move(ch));
    }
}

ArrayTargets SizeArrays(TRecording& rec, qint64 samples) {
    ArrayTargets t;
    t.capacity = samples;
    rec.TimeAxis.resize(std::size_t(samples));
    t.channels = rec.ChannelCount();
    t.times = rec.TimeAxis.data();
    // The ranges write through these addresses until ShrinkTo, whose writer ends the write.
    for (auto& ch : rec.Channels) {
        auto w = ch->WriteSamples();
        w.Values().resize(std::size_t(samples));
        w.EventMarks().resize(std::size_t(samples));
        t.values.push_back(w.Values().data());
        t.marks.push_back(w.EventMarks().data());
    }
    return t;
}

void ReleaseArrays(TRecording& rec) {
    DoubleVec().swap(rec.TimeAxis);
    for (auto& ch : rec.Channels) {
        auto w = ch->WriteSamples();
        FloatVec().swap(w.Values());
        ByteVec().swap(w.EventMarks());
    }
}

void ShrinkTo(TRecording& rec, qint64 count) {
    const std::size_t c = std::size_t(count);
    rec.TimeAxis.resize(c);
    GiveBackTail(rec.TimeAxis);
    for (auto& ch : rec.Channels) {
        auto w = ch->WriteSamples();
        w.Values().resize(c);
        w.EventMarks().resize(c);
        GiveBackTail(w.Values());
        GiveBackTail(w.EventMarks());
    }
}

}  // namespace kav::logparse

#include "core/io/logreader.h"

#include "core/base/inputfile.h"
#include "core/io/logchannels.h"
#include "core/io/logjoin.h"
#include "core/io/logranges.h"
#include "core/text/messages.h"
#include "core/text/texts.h"

#include <QFile>

#include <algorithm>
#include <new>
#include <optional>

#if defined(__linux__)
#include <sys/resource.h>
#endif

// The log reader in its steps: the header line and the channel set-up with the arrays
// (logchannels), the ranges read in parallel and placed in file order (logranges), the join
// (logjoin). What a window does with the recording afterwards is not the reader's business
// (ops/preparerecording).

namespace kav {
namespace {

using namespace logparse;

// Whether room reserved for the arrays and never written costs nothing: not under a limit on the
// address space, nor where the system counts every reserved byte against its memory.
bool ReservingIsFree() {
#if defined(__linux__)
    static const bool isFree = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return false;
        QFile mode(QStringLiteral("/proc/sys/vm/overcommit_memory"));
        return !(mode.open(QIODevice::ReadOnly) && mode.read(1) == "2");
    }();
    return isFree;
#else
    return true;
#endif
}

// A log: the header decides whether it is one; nothing of the recording changes until it is
// accepted. The file is opened again for each range: only a regular file reads the same every
// time.
LoadResult ReadLog(TRecording& rec, const QString& fileName, const LoadProgress& progress) {
    QFile file;
    OpenRegularFile(file, fileName);
    const qint64 size = file.size();
    const std::optional<Header> header = ReadHeader(file, size);
    file.close();
    if (!header || header->line.find(';') == std::string::npos) return {LoadOutcome::InvalidFile, Msg(MsgId::InvalidFile)};

    rec.DocumentFileName = fileName;
    rec.ClearRecording();
    if (progress.begin) progress.begin(Msg(MsgId::Loading), Msg(MsgId::Loading) + u' ' + fileName);

    LoadResult result{LoadOutcome::Loaded, {}, {}};
    try {
        try {
            CreateChannels(rec, header->line);
        } catch (const KavError& e) {
            throw e.withContext(ContextLine(header->line));
        }
        if (progress.update) progress.update(0);
        const RangePlan plan = PlanRanges(fileName, header->dataStart, size, header->eol, rec.ChannelCount());
        ArrayTargets arrays;
        try {
            if (!ReservingIsFree()) throw std::bad_alloc();
            arrays = SizeArrays(rec, plan.SampleBound());
        } catch (const std::bad_alloc&) {
            // The bound from the bytes is more than the system lends: count the lines instead.
            ReleaseArrays(rec);
            arrays = SizeArrays(rec, std::min<qint64>(CountDataLines(fileName, plan, header->eol), plan.SampleBound()));
        }
        RangesRead read = ReadRanges(fileName, header->eol, plan, arrays, progress.update);
        result.warnings = JoinRanges(rec, fileName, read);
    } catch (const KavError&) {
        rec.ClearRecording();
        throw;
    } catch (const std::bad_alloc&) {
        rec.ClearRecording();
        throw KavError(Tr(TextId::NotEnoughMemoryReading).arg(fileName));
    } catch (const std::exception& e) {
        rec.ClearRecording();
        throw KavError(QString::fromLocal8Bit(e.what()));
    }
    return result;
}

// A multi-point file is the multi-point window's to read.
LoadResult HandOverMultiPoint(TRecording&, const QString&, const LoadProgress&) { return {LoadOutcome::MultiPoint, {}}; }

// The document type is only remembered: it holds no recording.
LoadResult RememberDocument(TRecording& rec, const QString& fileName, const LoadProgress&) {
    rec.DocumentFileName = fileName;
    return {LoadOutcome::Document, {}};
}

bool AnyName(const QString&) { return true; }

// The readers by file name, the first that takes the name reads the file.
struct Reader {
    bool (*takes)(const QString& fileName);
    LoadResult (*read)(TRecording& rec, const QString& fileName, const LoadProgress& progress);
};
constexpr Reader kReaders[] = {
    {IsMultiPointName, HandOverMultiPoint},
    {IsDocumentName, RememberDocument},
    {AnyName, ReadLog},
};

}  // namespace

LoadResult LoadFile(TRecording& rec, const QString& fileName, const LoadProgress& progress) {
    for (const Reader& r : kReaders)
        if (r.takes(fileName)) return r.read(rec, fileName, progress);
    return {LoadOutcome::InvalidFile, Msg(MsgId::InvalidFile)};
}

}  // namespace kav

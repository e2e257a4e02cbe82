// The whole-file log loader: any bytes as a log file next to a valid and a broken sound file.
#include "fuzz/fuzzutil.h"

#include "core/io/logparse.h"
#include "core/io/logreader.h"
#include "core/io/logwriter.h"
#include "core/base/kavtypes.h"
#include "core/ops/preparerecording.h"

#include <cstdint>

namespace {

// The loader's ranges are cut at 8 MB; small inputs are cut into small ranges here so that the
// joining of ranges is fuzzed too (every third input).
void Setup() {
    static const bool done = [] {
        const char wav[] =
            "RIFF\x2c\0\0\0WAVEfmt "
            "\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x40\x1f\0\0\x01\0\x08\0data\x08\0\0\0\x80\x90\xa0\x90\x80\x70\x60\x70";
        kavfuzz::InputFile(reinterpret_cast<const uint8_t*>(wav), sizeof wav - 1, QStringLiteral("a.wav"));
        kavfuzz::InputFile(reinterpret_cast<const uint8_t*>("RIFFxxxxWAVE"), 12, QStringLiteral("b.wav"));
        return true;
    }();
    (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    kav::logparse::SetRangeSplitting(size % 3 == 0 ? 3 : 1, size % 3 == 0 ? 64 : 0);
    const QString path = kavfuzz::InputFile(data, size, QStringLiteral("log.txt"));
    kav::TRecording rec;
    kav::TViewState view;
    const kav::TStatsCache cache;
    try {
        // Read, then prepared as the windows and commands do.
        if (kav::LoadFile(rec, path).outcome == kav::LoadOutcome::Loaded) kav::PrepareRecording(rec, view, cache, {}, 200);
        // What was read can be written again.
        if (rec.SampleCount() > 0) kav::WriteLogFile(rec, kavfuzz::WorkDir() + QStringLiteral("/saved.txt"));
    } catch (const kav::KavError&) {
    }
    return 0;
}

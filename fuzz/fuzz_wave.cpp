// The RIFF/WAVE reader and the envelope: any bytes as a sound file.
#include "fuzz/fuzzutil.h"

#include "core/io/wavefile.h"
#include "core/base/kavtypes.h"

#include <QBuffer>

#include <cmath>
#include <cstdint>
#include <cstdlib>

// The same bytes go through two readers: the chunk parser from memory and the wave reader by path.
// A KavError is the ordinary refusal of odd bytes; another exception is not caught and ends the
// run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer buf;
    buf.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buf.open(QIODevice::ReadOnly);
    try {
        kav::TRIFFchunk c(buf);
    } catch (const kav::KavError&) {
    }
    const QString path = kavfuzz::InputFile(data, size, QStringLiteral("n.wav"));
    try {
        const auto w = kav::ReadWaveFile(path, 40000.0);
        // Negated, so that a NaN cell aborts as well.
        for (double e : w->Envelope)
            if (!(e >= 0 && e <= 1)) std::abort();  // every cell 0...1
        if (!(w->EndTime >= w->StartTime)) std::abort();
    } catch (const kav::KavError&) {
    }
    return 0;
}

// The edge-criterion text of a "#C" line: any text onto a channel, and written back.
#include "core/model/kanal.h"
#include "core/base/kavtypes.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kav::TKanal ch(QStringLiteral("X"), 'B');
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        ch.ApplyStatParamsText(text);
        // What a channel holds is written so that it reads back the same.
        const kav::TEdgeCriterion before = ch.Criterion;
        ch.ApplyStatParamsText(ch.StatParamsText());
        if (ch.Criterion.Kind != before.Kind) __builtin_trap();
    } catch (const kav::KavError&) {
    }
    return 0;
}

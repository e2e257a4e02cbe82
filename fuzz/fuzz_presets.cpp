// One line of the presets file: refused, or a preset that is written back to the same preset.
#include "config/presets.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<kav::TPreset> p = kav::PresetFromLine(line);
    if (!p) return 0;
    const std::optional<kav::TPreset> again = kav::PresetFromLine(kav::PresetToLine(*p));
    if (!again || !kav::PresetsEqual(*p, *again)) __builtin_trap();
    return 0;
}

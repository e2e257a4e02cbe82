// One line of the presets file: refused, or a preset that is written back to the same preset, its
// items that name no setting included; applying it never puts a value out of its setting's range.
#include "core/config/presets.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<kav::TPreset> p = kav::PresetFromLine(line);
    if (!p) return 0;
    const QString written = kav::PresetToLine(*p);
    const std::optional<kav::TPreset> again = kav::PresetFromLine(written);
    if (!again || !kav::PresetsEqual(*p, *again) || again->ExtraItems != p->ExtraItems) __builtin_trap();
    if (kav::PresetToLine(*again) != written) __builtin_trap();

    std::array<int, kav::kSettingCount> values{};
    kav::ApplyPreset(*p, values);
    for (int s = 0; s < kav::kSettingCount; ++s)
        if (!kav::SettingValueProblem(s, values[std::size_t(s)], QString()).isEmpty()) __builtin_trap();
    return 0;
}

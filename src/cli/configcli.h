#pragma once
// The device configuration commands: config (write CONFIG.KAV) and presets (list the presets).

#include "cli/cli.h"

namespace kav::cli {

const Command& ConfigCommand();
const Command& PresetsCommand();

}  // namespace kav::cli

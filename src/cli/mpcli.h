#pragma once
// The multi-point commands of kavsoft-cli.

#include "cli/cli.h"

namespace kav::cli {

const Command& MPInfoCommand();
const Command& MPChartCommand();

}  // namespace kav::cli

// The command table. Each command is a small function over kavcore/kavrender in its own file.
#include "cli/cli.h"
#include "cli/mpcli.h"
#include "cli/configcli.h"
#include "cli/recordingcli.h"
#include "cli/longtermcli.h"

namespace kav::cli {

const std::vector<Command>& Commands() {
    static const std::vector<Command> table = {
        InfoCommand(),       StatsCommand(),         SaveCommand(),       GraphCommand(),   CopyAllCommand(),
        HistogramsCommand(), HistogramDataCommand(), ValueTableCommand(), KmlCommand(),     ConvertCommand(),
        SummaryCommand(),    ExportCommand(),        ReportCommand(),     HeatmapCommand(), CompareCommand(),
        MPInfoCommand(),     MPChartCommand(),       ConfigCommand(),     PresetsCommand(),
    };
    return table;
}

}  // namespace kav::cli

#!/usr/bin/env bash
# Long-term evaluation of a large log: the per-night figures of every channel (stats --window
# --per-night) and the week picture (heatmap) against loading the same log (info), each as the
# best of a few runs of kavsoft-cli on the cached file.
#
#   bench/longterm_bench.sh [LINES [CHANNELS]]      (default 10000000 lines, 6 channels)
#
# The log (kavsoft-gen log: 0.1 s per line, about twelve days) is generated once into
# $KAV_BENCH_DIR (default /tmp/kav-bench) and kept. Targets: the figures' own time (the run less
# the load) <= 2 x the load; the heat map's own time <= the load.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

bench_size_args "$@"

bench_build kavsoft-cli kavsoft-gen
CLI="$BUILD/src/cli/kavsoft-cli"
bench_log "$LOG" "$LINES" "$CHANNELS"
bench_headless "$DIR"
OUT="$DIR/heatmap.png"
load_s=$(best "$CLI" info "$LOG")
night_s=$(best "$CLI" stats "$LOG" --window 22:00-06:00 --per-night --show all)
day_s=$(best "$CLI" stats "$LOG" --window 00:00-24:00 --per-night --show all)
heat_s=$(best "$CLI" heatmap "$LOG" "$OUT" --channel 3)

size_mb=$(calc "$(stat -L -c %s "$LOG") / 1048576")
printf '\nlog: %s (%.0f MB, %d lines, %d channels), %s cores\n' "$LOG" "$size_mb" "$LINES" "$CHANNELS" "$(nproc)"
printf '%-52s %8.3f s\n' "kavsoft-cli info (load)" "$load_s"
printf '%-52s %8.3f s\n' "stats --window 22:00-06:00 --per-night --show all" "$night_s"
printf '%-52s %8.3f s\n' "stats --window 00:00-24:00 --per-night --show all" "$day_s"
printf '%-52s %8.3f s\n' "heatmap --channel 3" "$heat_s"
echo
printf 'sleep-window figures / load = %5.2f   (target <= 2)\n' "$(calc "($night_s - $load_s) / $load_s")"
printf 'whole-day figures / load    = %5.2f   (target <= 2)\n' "$(calc "($day_s - $load_s) / $load_s")"
printf 'heat map / load             = %5.2f   (target <= 1)\n' "$(calc "($heat_s > $load_s ? $heat_s - $load_s : 0) / $load_s")"

#!/usr/bin/env bash
# Batch evaluation: `kavsoft-cli summary` over many generated logs against `kavsoft-cli stats`
# run once per file on the same cached files.
#
#   bench/summary_bench.sh [FILES [LINES]]      (default 20 files of 1000000 lines, 6 channels)
#
# The logs are generated once into $KAV_BENCH_DIR (default /tmp/kav-bench) and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

FILES=${1:-20}
LINES=${2:-1000000}
DIR=${KAV_BENCH_DIR:-/tmp/kav-bench}/summary
bench_build kavsoft-cli kavsoft-gen
CLI="$BUILD/src/cli/kavsoft-cli"

mkdir -p "$DIR"
logs=()
for ((i = 0; i < FILES; i++)); do
  f="$DIR/log-$i-$LINES.txt"
  [ -f "$f" ] || "$BUILD/examples/kavsoft-gen" log "$f" "$LINES" 6
  logs+=("$f")
done
cat "${logs[@]}" > /dev/null  # into the page cache

bench_headless "$DIR"

t0=$(now)
for f in "${logs[@]}"; do "$CLI" stats "$f" --all > /dev/null; done
t1=$(now)
/usr/bin/time -f "%M" -o "$DIR/rss.txt" "$CLI" summary "${logs[@]}" > /dev/null
t2=$(now)
one=$(calc "$t1 - $t0")
batch=$(calc "$t2 - $t1")
printf '%d logs of %d lines, %s cores\n' "$FILES" "$LINES" "$(nproc)"
printf '%-36s %8.2f s\n' "kavsoft-cli stats, one by one" "$one"
printf '%-36s %8.2f s   (peak RSS %d MB)\n' "kavsoft-cli summary, all at once" "$batch" "$(( $(cat "$DIR/rss.txt") / 1024 ))"
printf 'one by one / batch = %.2f\n' "$(calc "$one / $batch")"

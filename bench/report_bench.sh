#!/usr/bin/env bash
# The survey report of a long log: wall time and peak memory of `kavsoft-cli report` as PDF, ODT
# and HTML, beside loading the same log (`info`), each the median of ROUNDS runs. Prints a table.
#
#   bench/report_bench.sh [LINES] [COMMENTS]   (default 10000000 lines, 100 comments)
#
# The log is kavsoft-gen's (6 channels, 0.1 s per line) with a comment every LINES/COMMENTS lines;
# the report shows channels 0, 3 and 4. Environment: BUILD (default build), KAV_BENCH_DIR
# (default /tmp/kav-bench-report; the log is kept there for later runs), ROUNDS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

LINES=${1:-10000000}
COMMENTS=${2:-100}
DIR=${KAV_BENCH_DIR:-/tmp/kav-bench-report}
ROUNDS=${ROUNDS:-3}
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }

bench_build kavsoft-cli kavsoft-gen >/dev/null
CLI=$PWD/$BUILD/src/cli/kavsoft-cli
GEN=$PWD/$BUILD/examples/kavsoft-gen
export LANG=C.UTF-8 TZ=UTC
bench_headless "$DIR"

LOG="$DIR/log-${LINES}-${COMMENTS}.txt"
if [ ! -f "$LOG" ]; then
  "$GEN" log "$DIR/plain.txt" "$LINES" 6
  # A comment on the trailing field of every n-th line (the header is line 1).
  awk -v n=$(( LINES / COMMENTS > 0 ? LINES / COMMENTS : 1 )) -F';' 'BEGIN { OFS = ";" }
      NR > 1 && (NR - 1) % n == n / 2 { $NF = "CPlace " ++k " by the window" } { print }' "$DIR/plain.txt" > "$LOG.part"
  mv "$LOG.part" "$LOG"
  rm -f "$DIR/plain.txt"
fi

# Median wall time (s) and peak memory (MB) of ROUNDS runs of the command.
measure() {
  local times=() mems=() i
  for ((i = 0; i < ROUNDS; i++)); do
    "$TIME" -f "%e %M" -o "$DIR/time.txt" "$@" >/dev/null 2>"$DIR/err.txt" || { cat "$DIR/err.txt" >&2; exit 1; }
    read -r t m < "$DIR/time.txt"
    times+=("$t")
    mems+=("$m")
  done
  local t m
  t=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(( (ROUNDS + 1) / 2 ))p")
  m=$(printf '%s\n' "${mems[@]}" | sort -g | sed -n "$(( (ROUNDS + 1) / 2 ))p")
  printf '%-8s %8.2f s %8d MB\n' "$NAME" "$t" "$(( m / 1024 ))"
}

echo "report of $LINES lines, $COMMENTS comments, channels 0,3,4 ($ROUNDS runs each, median)"
NAME=load measure "$CLI" info "$LOG"
for kind in pdf odt html; do
  NAME=$kind measure "$CLI" report "$LOG" "$DIR/report.$kind" --show 0,3,4
done
ls -l "$DIR"/report.* | awk '{ printf "%-40s %8.1f MB\n", $NF, $5 / 1048576 }'

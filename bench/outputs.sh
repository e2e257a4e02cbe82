#!/usr/bin/env bash
# What the program reads and writes, each against its baseline in the same run: the two commands
# in turn (A B A B ...), ROUNDS pairs, the median of each one's wall time and peak memory and the
# median of the pairwise time ratios. The whole table runs twice in one call: on every CPU the
# machine gives, then on two (taskset -c 0,1); each row says which.
#
#   bench/outputs.sh [LINES]          (default 1000000 lines, 6 channels, 0.1 s per line)
#
# Environment: BUILD (default build), KAV_CLI (another kavsoft-cli to measure, e.g. an older
# build), KAV_BENCH_DIR (default /tmp/kav-bench; logs are kept there for later runs), ROUNDS
# (default 5), ONLY (run only the rows whose name contains this text), CPUS (default "all 0,1":
# the CPU sets to run the table on, "all" for every CPU), BIG_LINES (default 10000000: the load
# and the save), COMMENT_LINES (default 2000000: the value table), IDLE (default 4: seconds
# without work before the row "load after a pause").
#
# Adding a row: one line `row NAME TARGET 'COMMAND' 'BASELINE'` in `table`; both commands are
# shell text, run with the generated files in $LOG, $GPX, $OUT and the program in $CLI (under the
# row's CPU set). `part NAME TARGET 'COMMAND' 'BASELINE' BASELINE_LOADS` takes the time of
# loading the log (`info`, run in the same round) off COMMAND, and off BASELINE too when
# BASELINE_LOADS is 1. `idle NAME TARGET 'COMMAND'`: COMMAND after IDLE seconds without work
# against COMMAND right after another run of it.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

LINES=${1:-1000000}
DIR=${KAV_BENCH_DIR:-/tmp/kav-bench}
ROUNDS=${ROUNDS:-5}
CPUS=${CPUS:-all 0,1}
BIG_LINES=${BIG_LINES:-10000000}
COMMENT_LINES=${COMMENT_LINES:-2000000}
IDLE=${IDLE:-4}
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }

bench_build kavsoft-cli kavsoft-gen bench_graph >/dev/null
CLI=${KAV_CLI:-$PWD/$BUILD/src/cli/kavsoft-cli}
GEN="$PWD/$BUILD/examples/kavsoft-gen"
GRAPH_BENCH="$PWD/$BUILD/bench/bench_graph"
export LANG=C.UTF-8 TZ=UTC
bench_headless "$DIR"

# A log of n lines and a GPS track over its whole time span, a point every 10 s.
make_log() {
  local n=$1 log="$DIR/log-$1x6.txt" gpx="$DIR/track-$1.gpx"
  [ -f "$log" ] || "$GEN" log "$log" "$n" 6
  if [ ! -f "$gpx" ]; then
    local first
    first=$(sed -n 2p "$log" | cut -c1-19)  # dd.mm.yyyy hh:mm:ss
    awk -v first="$first" -v n="$n" 'BEGIN {
      split(first, a, /[. :]/)
      t0 = mktime(a[3] " " a[2] " " a[1] " " a[4] " " a[5] " " a[6])
      print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\"><trk><trkseg>"
      for (k = 0; k <= n / 100 + 1; ++k)
        printf "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%s</time></trkpt>\n", 48.1 + 0.00001 * k, 11.5 + 0.00002 * (k % 5000), strftime("%Y-%m-%dT%H:%M:%SZ", t0 + 10 * k)
      print "</trkseg></trk></gpx>"
    }' > "$gpx.tmp"
    mv "$gpx.tmp" "$gpx"
  fi
  cat "$log" > /dev/null  # into the page cache
  LOG=$log GPX=$gpx
}

# One timed run: "seconds peak-KiB" of the shell command $1 on the CPU set $PIN: the wall time
# from the shell's clock in microseconds (GNU time counts hundredths), the peak from GNU time.
timed() {
  local f out start end
  f=$(mktemp "$DIR/time.XXXXXX")
  out=$(mktemp -d "$DIR/out.XXXXXX")
  start=$EPOCHREALTIME
  OUT="$out/out" LOG="$LOG" GPX="$GPX" CLI="$CLI" $PIN "$TIME" -f '%M' -o "$f" sh -c "$1" > /dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v m="$(tail -1 "$f")" 'BEGIN { printf "%.6f %s\n", b - a, m }'
  rm -rf "$f" "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# paired NAME TARGET COMMAND BASELINE LESS_LOAD ROUNDS [IDLE_BEFORE_A]: medians of ROUNDS paired
# runs, printed as a table row. LESS_LOAD: none, or 1 (the command's time less the load's,
# measured in the same round), or 2 (both times less it). IDLE_BEFORE_A: seconds without work
# before each run of the command.
paired() {
  local name=$1 target=$2 a=$3 b=$4 less=$5 rounds=$6 pause=${7:-0} ta=() tb=() ma=() mb=() ratios=() i
  local load='"$CLI" info "$LOG"'
  [[ -z "${ONLY:-}" || "$name" == *"$ONLY"* ]] || return 0
  timed "$a" > /dev/null  # warm-up
  for ((i = 0; i < rounds; i++)); do
    [ "$pause" = 0 ] || sleep "$pause"
    read -r sa ka <<< "$(timed "$a")"
    if [ "$less" != none ]; then
      read -r sl kl <<< "$(timed "$load")"
    fi
    read -r sb kb <<< "$(timed "$b")"
    if [ "$less" != none ]; then
      sa=$(awk -v x="$sa" -v l="$sl" 'BEGIN { print x - l }')
      [ "$less" = 2 ] && sb=$(awk -v x="$sb" -v l="$sl" 'BEGIN { print x - l }')
    fi
    ta+=("$sa") ma+=("$ka") tb+=("$sb") mb+=("$kb")
    ratios+=("$(awk -v x="$sa" -v y="$sb" 'BEGIN { print (y > 0 ? x / y : 0) }')")
  done
  local mta mtb mma mmb mr
  mta=$(printf '%s\n' "${ta[@]}" | median)
  mtb=$(printf '%s\n' "${tb[@]}" | median)
  mma=$(printf '%s\n' "${ma[@]}" | median)
  mmb=$(printf '%s\n' "${mb[@]}" | median)
  mr=$(printf '%s\n' "${ratios[@]}" | median)
  awk -v c="$CPU_NAME" -v n="$name" -v g="$target" -v ta="$mta" -v tb="$mtb" -v ma="$mma" -v mb="$mmb" -v r="$mr" \
    'BEGIN { printf "| %s | %s | %s | %.3f | %.3f | %.2f | %.0f | %.0f | %.2f |\n", c, n, g, ta, tb, r, ma / 1024, mb / 1024, (mb > 0 ? ma / mb : 0) }'
}

# row NAME TARGET COMMAND BASELINE [ROUNDS]
row() { paired "$1" "$2" "$3" "$4" none "${5:-$ROUNDS}"; }

# part NAME TARGET COMMAND BASELINE BASELINE_LOADS [ROUNDS]: as row, the command's time less the
# load's, and the baseline's too when BASELINE_LOADS is 1.
part() { paired "$1" "$2" "$3" "$4" "$([ "$5" = 1 ] && echo 2 || echo 1)" "${6:-$ROUNDS}"; }

# idle NAME TARGET COMMAND: COMMAND after IDLE seconds without work against COMMAND right after
# a run of it (the baseline's run follows the command's at once).
idle() { paired "$1" "$2" "$3" "$3" none "${4:-$ROUNDS}" "$IDLE"; }

# The zoom step of the graph (statistics and paint of half a 10 M-sample recording), from the
# graph benchmark: its median wall time against the 50 ms a step may take.
zoom_row() {
  [[ -z "${ONLY:-}" || "zoom step" == *"$ONLY"* ]] || return 0
  local ms
  ms=$($PIN "$GRAPH_BENCH" --benchmark_filter='ZoomStepHalf/1' --benchmark_repetitions="$(( ROUNDS < 3 ? 3 : ROUNDS ))" \
         --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
       awk -F, '/_median/ { print $3 }')  # milliseconds
  awk -v c="$CPU_NAME" -v ms="$ms" 'BEGIN { printf "| %s | zoom step, 6 x 10 M samples, half in view vs 50 ms | keep | %.3f | 0.050 | %.2f | - | - | - |\n", c, ms / 1000, ms / 50 }'
}

# Every row of the table on the CPU set in $PIN ($CPU_NAME in the first column); the goals are
# those for that many CPUs.
table() {
  local two=$1 m big comment
  make_log "$BIG_LINES"
  big=$(awk -v n="$BIG_LINES" 'BEGIN { print n / 1000000 }')
  row "load (info), ${big} M lines vs wc -l" "$([ "$two" = 1 ] && echo '<= 4 x' || echo '<= 1.5 x')" '"$CLI" info "$LOG"' 'wc -l "$LOG"'
  idle "load (info), ${big} M lines, after ${IDLE} s without work vs right after another" "<= 1.5 x" '"$CLI" info "$LOG"'
  row "save, ${big} M lines vs a copy that syncs (dd conv=fdatasync)" "$([ "$two" = 1 ] && echo '<= 1.5 x' || echo '<= 1.3 x')" \
    '"$CLI" save "$LOG" "$OUT"' 'dd if="$LOG" of="$OUT" bs=1M conv=fdatasync status=none'
  part "CSV export, ${big} M lines (write part) vs save (write part)" "<= 1.2 x save" \
    '"$CLI" export "$LOG" "$OUT.csv" --all-samples' '"$CLI" save "$LOG" "$OUT"' 1

  make_log "$LINES"
  m=$(awk -v n="$LINES" 'BEGIN { print n / 1000000 }')
  row "KML, ${m} M lines vs info" "<= 3 x" '"$CLI" kml "$LOG" "$GPX" "$OUT.kml" --shift 0' '"$CLI" info "$LOG"'
  row "info --samples, ${m} M lines vs info" "<= 3 x" '"$CLI" info --samples "$LOG"' '"$CLI" info "$LOG"'
  row "workbook (xlsx), ${m} M lines vs info" "<= 25 x" '"$CLI" export "$LOG" "$OUT.xlsx" --all-samples' '"$CLI" info "$LOG"'
  row "report (PDF), ${m} M lines vs info" "keep (4.7 x)" '"$CLI" report "$LOG" "$OUT.pdf" --show 0,3,4' '"$CLI" info "$LOG"' 3
  row "summary of 4 logs of ${m} M lines vs info of each in turn" "keep" \
    '"$CLI" summary "$LOG" "$LOG" "$LOG" "$LOG"' 'for i in 1 2 3 4; do "$CLI" info "$LOG"; done'
  zoom_row

  # A comment on every line: the value table of every comment, and the CSV export's comment
  # column, against the same log without comments.
  make_log "$COMMENT_LINES"
  comment=$(awk -v n="$COMMENT_LINES" 'BEGIN { print n / 1000000 }')
  local plain="$DIR/plain-$COMMENT_LINES.txt" commented="$DIR/comments-$COMMENT_LINES.txt"
  [ -f "$plain" ] || { awk 'NR == 1 { print; next } { sub(/;[^;]*$/, ";"); print }' "$LOG" > "$plain.tmp" && mv "$plain.tmp" "$plain"; }
  [ -f "$commented" ] || { awk 'NR == 1 { print; next } { sub(/;[^;]*$/, ";"); print $0 "CMesspunkt " NR }' "$LOG" > "$commented.tmp" && mv "$commented.tmp" "$commented"; }
  cat "$plain" "$commented" > /dev/null
  row "value-table, ${comment} M lines with a comment on each vs info" "streamed: memory <= 2 x" \
    "\"\$CLI\" value-table '$commented' --source comment" "\"\$CLI\" info '$plain'" 3
  row "CSV export, ${comment} M lines with a comment on each vs none" "<= 2 x, memory <= 2 x" \
    "\"\$CLI\" export '$commented' \"\$OUT.csv\" --all-samples" "\"\$CLI\" export '$plain' \"\$OUT.csv\" --all-samples" 3
}

printf 'nproc: %s\n\n' "$(nproc)"
printf '| CPUs | output | goal | wall s | baseline wall s | time ratio | peak MiB | baseline peak MiB | memory ratio |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for cpus in $CPUS; do
  if [ "$cpus" = all ]; then
    PIN="" CPU_NAME="$(nproc)"
    table 0
  else
    PIN="taskset -c $cpus" CPU_NAME="$(taskset -c "$cpus" nproc) ($cpus)"
    table "$([ "$(taskset -c "$cpus" nproc)" -le 2 ] && echo 1 || echo 0)"
  fi
done

#!/usr/bin/env bash
# What leaves the program, each output against its baseline in the same run: the two commands
# in turn (A B A B ...), ROUNDS pairs, the median of each one's wall time and peak memory and
# the median of the pairwise time ratios. Prints one table.
#
#   bench/outputs.sh [LINES]          (default 1000000 lines, 6 channels, 0.1 s per line)
#
# Environment: BUILD (default build), KAV_CLI (another kavsoft-cli to measure, e.g. an older
# build), KAV_BENCH_DIR (default /tmp/kav-bench; logs are kept there for later runs), ROUNDS
# (default 5), ONLY (run only the rows whose name contains this text), BIG=1 adds one run of the KML export of a 10-million-line log (about 2.9 GB of
# output; it shows that the export runs in bounded memory, nothing more).
#
# Adding a row: one line `row NAME TARGET 'COMMAND' 'BASELINE'` at the end; both commands are
# shell text, run with the generated files in $LOG, $GPX, $OUT and the program in $CLI. A row of
# the writing alone: `part NAME TARGET 'COMMAND' 'BASELINE' 'BASELINE_LOADS'` takes the time of
# loading the log (`info`, run in the same round) off COMMAND, and off BASELINE too when
# BASELINE_LOADS is 1.
#
# Save and the CSV export are measured on SAVE_LINES lines (default 10000000; 2000000 is
# enough to see the ratios on a loaded machine).
set -euo pipefail
cd "$(dirname "$0")/.."

LINES=${1:-1000000}
BUILD=${BUILD:-build}
DIR=${KAV_BENCH_DIR:-/tmp/kav-bench}
ROUNDS=${ROUNDS:-5}
TIME=/usr/bin/time
[ -x "$TIME" ] || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }

[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" --target kavsoft-cli kavsoft-gen >/dev/null
CLI=${KAV_CLI:-$PWD/$BUILD/src/cli/kavsoft-cli}
GEN="$PWD/$BUILD/examples/kavsoft-gen"
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 TZ=UTC
mkdir -p "$DIR"
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$DIR/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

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

# One timed run: "seconds peak-KiB" of the shell command $1.
timed() {
  local f out
  f=$(mktemp "$DIR/time.XXXXXX")
  out=$(mktemp -d "$DIR/out.XXXXXX")
  OUT="$out/out" LOG="$LOG" GPX="$GPX" CLI="$CLI" "$TIME" -f '%e %M' -o "$f" sh -c "$1" > /dev/null
  cat "$f"
  rm -rf "$f" "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '| output | target | wall s | baseline wall s | time ratio | peak MiB | baseline peak MiB | memory ratio |\n'
printf '|---|---|---|---|---|---|---|---|\n'

# paired NAME TARGET COMMAND BASELINE LESS_LOAD ROUNDS: medians of ROUNDS paired runs, printed as
# a table row. LESS_LOAD: none, or 1 (the command's time less the load's, measured in the same
# round), or 2 (both times less it).
paired() {
  local name=$1 target=$2 a=$3 b=$4 less=$5 rounds=$6 ta=() tb=() ma=() mb=() ratios=() i
  local load='"$CLI" info "$LOG"'
  [[ -z "${ONLY:-}" || "$name" == *"$ONLY"* ]] || return 0
  timed "$a" > /dev/null  # warm-up
  for ((i = 0; i < rounds; i++)); do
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
  awk -v n="$name" -v g="$target" -v ta="$mta" -v tb="$mtb" -v ma="$mma" -v mb="$mmb" -v r="$mr" \
    'BEGIN { printf "| %s | %s | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f |\n", n, g, ta, tb, r, ma / 1024, mb / 1024, (mb > 0 ? ma / mb : 0) }'
}

# row NAME TARGET COMMAND BASELINE [ROUNDS]
row() { paired "$1" "$2" "$3" "$4" none "${5:-$ROUNDS}"; }

# part NAME TARGET COMMAND BASELINE BASELINE_LOADS [ROUNDS]: as row, the command's time less the
# load's, and the baseline's too when BASELINE_LOADS is 1.
part() { paired "$1" "$2" "$3" "$4" "$([ "$5" = 1 ] && echo 2 || echo 1)" "${6:-$ROUNDS}"; }

make_log "$LINES"
M=$(awk -v n="$LINES" 'BEGIN { print n / 1000000 }')
row "KML, ${M} M lines vs info" "<= 3 s, memory <= 1.2 x" '"$CLI" kml "$LOG" "$GPX" "$OUT.kml" --shift 0' '"$CLI" info "$LOG"'
row "info --samples, ${M} M lines vs info" "<= 2 s, memory <= 1.5 x" '"$CLI" info --samples "$LOG"' '"$CLI" info "$LOG"'

if [ "${BIG:-0}" = 1 ]; then
  make_log 10000000
  row "KML, 10 M lines vs info (runs)" "runs" '"$CLI" kml "$LOG" "$GPX" "$OUT.kml" --shift 0' '"$CLI" info "$LOG"' 1
fi

SAVE_LINES=${SAVE_LINES:-10000000}
make_log "$SAVE_LINES"
M=$(awk -v n="$SAVE_LINES" 'BEGIN { print n / 1000000 }')
row "save, ${M} M lines (load and write) vs cp" "-" '"$CLI" save "$LOG" "$OUT"' 'cp "$LOG" "$OUT"'
part "save, ${M} M lines (write part) vs cp" "<= 3 x cp" '"$CLI" save "$LOG" "$OUT"' 'cp "$LOG" "$OUT"' 0
part "CSV export, ${M} M lines (write part) vs save (write part)" "<= 1.2 x save" '"$CLI" export "$LOG" "$OUT.csv" --all-samples' '"$CLI" save "$LOG" "$OUT"' 1

# A comment, or the event mark "E", on every line of a log against the same log without
# trailing text (COMMENT_LINES lines, default 2000000).
COMMENT_LINES=${COMMENT_LINES:-2000000}
make_log "$COMMENT_LINES"
M=$(awk -v n="$COMMENT_LINES" 'BEGIN { print n / 1000000 }')
PLAIN="$DIR/plain-$COMMENT_LINES.txt" COMMENTED="$DIR/comments-$COMMENT_LINES.txt" MARKED="$DIR/marks-$COMMENT_LINES.txt"
[ -f "$PLAIN" ] || awk 'NR == 1 { print; next } { sub(/;[^;]*$/, ";"); print }' "$LOG" > "$PLAIN.tmp" && mv "$PLAIN.tmp" "$PLAIN"
[ -f "$COMMENTED" ] || awk 'NR == 1 { print; next } { sub(/;[^;]*$/, ";"); print $0 "CMesspunkt " NR }' "$LOG" > "$COMMENTED.tmp" && mv "$COMMENTED.tmp" "$COMMENTED"
[ -f "$MARKED" ] || awk 'NR == 1 { print; next } { sub(/;[^;]*$/, ";"); print $0 "E" }' "$LOG" > "$MARKED.tmp" && mv "$MARKED.tmp" "$MARKED"
cat "$PLAIN" "$COMMENTED" "$MARKED" > /dev/null
row "info, ${M} M lines with a comment on each vs none" "<= 2 x, memory <= 2 x" "\"\$CLI\" info '$COMMENTED'" "\"\$CLI\" info '$PLAIN'"
row "stats, ${M} M lines with a comment on each vs none" "<= 2 x, memory <= 2 x" "\"\$CLI\" stats '$COMMENTED'" "\"\$CLI\" stats '$PLAIN'"
row "info, ${M} M lines with a mark on each vs none" "<= 2 x, memory <= 2 x" "\"\$CLI\" info '$MARKED'" "\"\$CLI\" info '$PLAIN'"

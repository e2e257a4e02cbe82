#!/usr/bin/env bash
# The Python module against pandas: kavsoft.read_log and pandas.read_csv on the same cached log,
# each in a fresh interpreter, best wall time of RUNS and the peak memory of one run.
#
#   bench/python_bench.sh [LINES [CHANNELS]]      (default 10000000 lines, 6 channels)
#
# read_log's time includes its time stamps made into datetime64[ms]. pandas is timed twice: the
# bare reader (sep=';', decimal=','), and the reader with the time stamps parsed into datetime64
# as read_log gives them. The log is generated once by kavsoft-gen
# into $KAV_BENCH_DIR (default /tmp/kav-bench), as bench/load_bench.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

bench_size_args "$@"
PY=/usr/bin/python3  # Debian's, with its NumPy and pandas

"$PY" -c "import numpy, pandas" 2>/dev/null || { echo "needs python3-numpy and python3-pandas" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time (package time)" >&2; exit 1; }
bench_build kavsoft_python kavsoft-gen
export PYTHONPATH="$BUILD/python${PYTHONPATH:+:$PYTHONPATH}"
bench_log "$LOG" "$LINES" "$CHANNELS"

# One reader in a fresh interpreter: prints its wall time (imports not counted) and what it read.
run() {
  "$PY" - "$1" "$LOG" <<'PY'
import sys, time
which, path = sys.argv[1], sys.argv[2]
import numpy as np
import pandas as pd
import kavsoft
t = time.perf_counter()
if which == "kavsoft":
    rec = kavsoft.read_log(path)
    n, sample = len(rec.times), float(rec.channels[0].values[-1])
elif which == "kavsoft-pandas":
    df = kavsoft.read_log(path).to_pandas()
    n, sample = len(df), float(df.iloc[-1, 0])
else:
    df = pd.read_csv(path, sep=";", decimal=",")
    if which == "pandas-times":
        df.index = pd.to_datetime(df.iloc[:, 0], format="%d.%m.%Y %H:%M:%S,%f")
    n, sample = len(df), float(df.iloc[-1, 1])
print(f"{time.perf_counter() - t:.4f} {n} {sample}")
PY
}
best() {
  local b="" out t
  for ((i = 0; i < RUNS; i++)); do
    out=$(run "$1"); t=${out%% *}
    if [ -z "$b" ] || awk "BEGIN { exit !($t < $b) }"; then b=$t; fi
  done
  echo "$b"
}
rss_mb() { /usr/bin/time -f "%M" bash -c "$(declare -f run); LOG='$LOG' PY='$PY' run $1" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'; }

printf '\nlog: %s (%.0f MB, %d lines, %d channels), %s cores\n' "$LOG" \
  "$(awk "BEGIN { print $(stat -L -c %s "$LOG") / 1048576 }")" "$LINES" "$CHANNELS" "$(nproc)"
printf '%-52s %9s %10s\n' "" "best s" "peak RSS"
declare -A secs
for which in kavsoft kavsoft-pandas pandas pandas-times; do
  secs[$which]=$(best "$which")
  label=$which
  case $which in
    kavsoft) label="kavsoft.read_log" ;;
    kavsoft-pandas) label="kavsoft.read_log(...).to_pandas()" ;;
    pandas) label="pandas.read_csv(sep=';', decimal=',')" ;;
    pandas-times) label="pandas.read_csv + to_datetime of the time stamps" ;;
  esac
  printf '%-52s %9.3f %7s MB\n' "$label" "${secs[$which]}" "$(rss_mb "$which")"
done
echo
printf 'pandas.read_csv / read_log            = %6.1f\n' "$(awk "BEGIN { print ${secs[pandas]} / ${secs[kavsoft]} }")"
printf 'read_csv + to_datetime / read_log     = %6.1f\n' "$(awk "BEGIN { print ${secs[pandas-times]} / ${secs[kavsoft]} }")"

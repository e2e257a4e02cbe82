#!/usr/bin/env bash
# Loading a large log: kavsoft-cli info (load only) against `wc -l` and pandas.read_csv on the
# same cached file, with the peak memory of the load.
#
#   bench/load_bench.sh [LINES [CHANNELS]]      (default 10000000 lines, 6 channels)
#
# The log is generated once by kavsoft-gen into $KAV_BENCH_DIR (default /tmp/kav-bench) and
# kept for later runs. Targets: load <= 5 x wc -l; pandas >= 5 x load; peak RSS <= 1.5 x the
# final arrays (4 bytes per value, 1 byte per mark and channel, 8 per timestamp).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

bench_size_args "$@"

# GNU time for the peak memory, Debian's pandas for the comparison (its own python3, not one
# that another tool put first on PATH).
PY=/usr/bin/python3
missing=()
[ -x /usr/bin/time ] || missing+=(time)
"$PY" -c "import pandas" 2>/dev/null || missing+=(python3-pandas)
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bench_build kavsoft-cli kavsoft-gen
CLI="$BUILD/src/cli/kavsoft-cli"
bench_log "$LOG" "$LINES" "$CHANNELS"
bench_headless "$DIR"
wc_s=$(best wc -l "$LOG")
load_s=$(best "$CLI" info "$LOG")
rss_kb=$(/usr/bin/time -f "%M" "$CLI" info "$LOG" 2>&1 >/dev/null | tail -1)
pandas_s=$("$PY" - "$LOG" <<'PY'
import sys, time
import pandas as pd
t = time.perf_counter()
pd.read_csv(sys.argv[1], sep=';', decimal=',')
print(time.perf_counter() - t)
PY
)

samples=$LINES
arrays_mb=$(calc "$samples * ($CHANNELS * 5 + 8) / 1048576")
rss_mb=$(calc "$rss_kb / 1024")
size_mb=$(calc "$(stat -L -c %s "$LOG") / 1048576")
printf '\nlog: %s (%.0f MB, %d lines, %d channels), %s cores\n' "$LOG" "$size_mb" "$LINES" "$CHANNELS" "$(nproc)"
printf '%-40s %8.3f s\n' "wc -l" "$wc_s"
printf '%-40s %8.3f s\n' "kavsoft-cli info (load)" "$load_s"
printf '%-40s %8.3f s\n' "pandas.read_csv(sep=';', decimal=',')" "$pandas_s"
printf '%-40s %8.0f MB   (final arrays %.0f MB)\n' "peak RSS of the load" "$rss_mb" "$arrays_mb"
echo
printf 'load / wc -l       = %5.2f   (target <= 5)\n' "$(calc "$load_s / $wc_s")"
printf 'pandas / load      = %5.2f   (target >= 5)\n' "$(calc "$pandas_s / $load_s")"
printf 'peak RSS / arrays  = %5.2f   (target <= 1.5)\n' "$(calc "$rss_mb / $arrays_mb")"

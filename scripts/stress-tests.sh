#!/usr/bin/env bash
# Runs the whole test suite N times on all cores and N times on two cores (taskset -c 0,1), then
# lists every test that failed at least once with its counts; exits 1 if any failed.
#
# usage: scripts/stress-tests.sh [--build-dir DIR] [-j JOBS] [-R REGEX] N
#   --build-dir DIR  use this existing build (nothing is built); default: build/ after scripts/build.sh
#   -j JOBS          ctest's parallel jobs in both passes (default: the number of cores); on two
#                    cores that many jobs share two CPUs, which is the point of that pass
#   -R REGEX         only the tests whose names match (ctest -R)
# The output of every run with a failure is kept in DIR/stress/ (one log per run).
set -uo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=""
jobs=$(nproc)
regex=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="${2:-}"; shift 2 || usage ;;
    -j) jobs="${2:-}"; shift 2 || usage ;;
    -j*) jobs="${1#-j}"; shift ;;
    -R) regex=(-R "${2:-}"); shift 2 || usage ;;
    -h|--help) usage ;;
    -*) echo "stress-tests: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] && [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage
rounds=$1
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "stress-tests: -j needs a positive number" >&2; exit 2; }

if [ -z "$build" ]; then
  scripts/build.sh > /tmp/stress-tests-build.$$.log 2>&1 || {
    tail -30 /tmp/stress-tests-build.$$.log; echo "stress-tests: the build failed" >&2; exit 2; }
  rm -f /tmp/stress-tests-build.$$.log
  build=build
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress-tests: $build is no configured build" >&2; exit 2; }
build=$(cd "$build" && pwd)
command -v taskset > /dev/null || { echo "stress-tests: taskset (util-linux) is missing" >&2; exit 2; }
# Two CPUs this process may use (the first two of its affinity), or the one it has.
two=$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2]))' 2>/dev/null || echo 0,1)

logs="$build/stress"
mkdir -p "$logs"
rm -f "$logs"/*.log
export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
failures=$(mktemp)
trap 'rm -rf "$runtime" "$failures"' EXIT

echo "stress-tests: $rounds rounds on all $(nproc) cores and on cores $two, ctest -j$jobs, build $build"
for mode in all two; do
  for ((r = 1; r <= rounds; r++)); do
    log="$logs/$mode-$r.log"
    rm -f "$build/Testing/Temporary/LastTestsFailed.log"
    if [ "$mode" = all ]; then
      (cd "$build" && ctest -j "$jobs" --no-tests=error --output-on-failure "${regex[@]}" > "$log" 2>&1)
    else
      (cd "$build" && taskset -c "$two" ctest -j "$jobs" --no-tests=error --output-on-failure "${regex[@]}" > "$log" 2>&1)
    fi
    status=$?
    failed="$build/Testing/Temporary/LastTestsFailed.log"
    if [ $status -eq 0 ]; then
      rm -f "$log"
      echo "  $mode $r/$rounds: passed"
    elif [ -s "$failed" ]; then
      sed 's/^[0-9]*://; s/^/'"$mode"' /' "$failed" >> "$failures"
      echo "  $mode $r/$rounds: $(wc -l < "$failed") failed ($log)"
    else
      echo "$mode (ctest exited $status without a failed test)" >> "$failures"
      echo "  $mode $r/$rounds: ctest exited $status ($log)"
    fi
  done
done

if [ ! -s "$failures" ]; then
  echo "stress-tests: no test failed in $rounds + $rounds runs"
  exit 0
fi
echo "stress-tests: tests that failed (of $rounds runs each):"
printf '  %5s %5s  %s\n' "all" "two" "test"
awk '{ mode = $1; $1 = ""; sub(/^ /, ""); n[$0]; c[mode, $0]++ }
     END { for (t in n) printf "  %5d %5d  %s\n", c["all", t], c["two", t], t }' "$failures" | sort -k3
exit 1

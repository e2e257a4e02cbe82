#!/usr/bin/env bash
# Builds (in build-fuzz/, with clang) and runs one libFuzzer target for SECONDS seconds:
#   scripts/fuzz.sh fuzz_logload 600
# Targets: fuzz_logload fuzz_fields fuzz_wave fuzz_statparams fuzz_mpfile fuzz_gpx fuzz_presets,
# fuzz_logo, fuzz_reporttexts, fuzz_exporttexts (the last two run whole commands: FUZZ_TIMEOUT=5).
# The seeds are fuzz/corpus/TARGET; what the run finds goes to build-fuzz/corpus/TARGET, crashes
# to build-fuzz/findings/TARGET.
# FUZZ_MERGE=1 afterwards merges the inputs that add coverage into fuzz/corpus/TARGET.
# Extra arguments after SECONDS go to the fuzzer (e.g. -jobs=2). FUZZ_TIMEOUT (seconds, default 1)
# is the time per input that counts as a hang; raise it on a machine that is busy otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "unknown target '$target' (see fuzz/corpus/)" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "needs clang and libFuzzer: apt-get install clang libfuzzer-14-dev" >&2
  exit 1
fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAV_FUZZ=ON \
    -DKAV_BUILD_TESTS=OFF -DKAV_BUILD_BENCH=OFF -DKAV_BUILD_GUI=OFF
fi
# Runs of several targets side by side share the build tree: one build at a time.
flock build-fuzz/.build-lock cmake --build build-fuzz --target "$target"
work=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$work" "$findings"
# Our own leak checks stay on; a second per input is a hang, a gigabyte is too much memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$(pwd)/tests/sanitizer/lsan.supp:print_suppressions=0}"
status=0
"build-fuzz/fuzz/$target" "$work" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-1}" \
  -rss_limit_mb=1024 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$@" || status=$?
if [ "${FUZZ_MERGE:-0}" = 1 ]; then
  "build-fuzz/fuzz/$target" -merge=1 "fuzz/corpus/$target" "$work" -max_len=65536 >/dev/null 2>&1 || true
fi
exit $status

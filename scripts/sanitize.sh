#!/usr/bin/env bash
# Builds the program with AddressSanitizer and UndefinedBehaviorSanitizer in build-san/ and runs
# the test suites there; any report fails its test. By default the core, drawing and CLI suites
# run; --all builds and runs the windows' suite too (offscreen), as CI does.
set -euo pipefail
cd "$(dirname "$0")/.."
gui=OFF
if [ "${1:-}" = "--all" ]; then gui=ON; fi
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
# The build carries debug information: without this, ccache would not share it between clones.
export CCACHE_NOHASHDIR=1
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAV_SANITIZE=address,undefined \
  -DKAV_BUILD_BENCH=OFF -DKAV_BUILD_GUI=$gui >/dev/null
cmake --build build-san
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
# The test programs are also run to list their tests: the same options apply there.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizer/lsan.supp:print_suppressions=0"
cd build-san
ctest --output-on-failure -j "$(nproc)"

# Sourced by the bench scripts from the repository's root: the build, the generated logs kept
# between runs, the environment of a headless run and the timing helpers.

BUILD=${BUILD:-build}

# bench_build TARGET...: a Release build in $BUILD when there is none yet, then the targets.
bench_build() {
  [ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$BUILD" --target "$@"
}

# bench_size_args [LINES [CHANNELS]]: the usual arguments of a script over one generated log:
# LINES (default 10 M), CHANNELS (6), DIR ($KAV_BENCH_DIR or /tmp/kav-bench), the log's name in
# LOG and RUNS ($RUNS or 3).
bench_size_args() {
  LINES=${1:-10000000}
  CHANNELS=${2:-6}
  DIR=${KAV_BENCH_DIR:-/tmp/kav-bench}
  LOG="$DIR/log-${LINES}x${CHANNELS}.txt"
  RUNS=${RUNS:-3}
}

# bench_log FILE LINES CHANNELS: kavsoft-gen's log, generated once and kept, read into the page cache.
bench_log() {
  if [ ! -f "$1" ]; then
    echo "generating $1 ..."
    mkdir -p "$(dirname "$1")"
    "$BUILD/examples/kavsoft-gen" log "$1" "$2" "$3"
  fi
  cat "$1" > /dev/null
}

# bench_headless DIR: DIR made, Qt without a display, a runtime directory below DIR where none is set.
bench_headless() {
  mkdir -p "$1"
  export QT_QPA_PLATFORM=offscreen
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$1/runtime"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  fi
}

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }

# best COMMAND...: the best (shortest) wall time of $RUNS runs of a command.
best() {
  local b="" t0 t1 d i
  for ((i = 0; i < RUNS; i++)); do
    t0=$(now); "$@" > /dev/null; t1=$(now)
    d=$(calc "$t1 - $t0")
    if [ -z "$b" ] || [ "$(calc "$d < $b")" = 1 ]; then b=$d; fi
  done
  echo "$b"
}

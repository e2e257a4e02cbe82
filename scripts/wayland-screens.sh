#!/usr/bin/env bash
# Runs the windows under a Wayland compositor (weston's headless backend, no X server) at the
# scales of ordinary and high-DPI screens, takes a screenshot of each scene and checks that every
# window appeared and fits on the screen.
#
#   scripts/wayland-screens.sh [--docs] [BUILD_DIR [OUT_DIR]]
#       BUILD_DIR default build; OUT_DIR default BUILD_DIR/wayland-screens
#       --docs  also copies the manual's pictures to docs/screenshots (wayland-launcher.png,
#               wayland.png, hidpi-150.png, hidpi-200.png)
#
# Exit status: 0 passed, 1 a window did not appear or does not fit, 77 skipped because weston,
# Qt's Wayland plugin (qt6-wayland) or ImageMagick is missing (CTest's SKIP_RETURN_CODE).
set -uo pipefail

docs=0
if [ "${1:-}" = --docs ]; then docs=1; shift; fi
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" 2>/dev/null && pwd)" || { echo "FAIL: no build directory ${1:-$src/build}"; exit 1; }
out="${2:-$build/wayland-screens}"
kavsoft="$build/src/gui/kavsoft"
[ -x "$kavsoft" ] || { echo "FAIL: build the windows first ($kavsoft)"; exit 1; }

missing=()
for t in weston weston-screenshooter; do command -v "$t" >/dev/null || missing+=("$t (weston)"); done
[ -x /usr/bin/convert ] && [ -x /usr/bin/compare ] || missing+=("convert, compare (imagemagick)")
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null || missing+=("Qt's Wayland plugin (qt6-wayland)")
if ((${#missing[@]})); then
  echo "SKIPPED: needs ${missing[*]}"
  exit 77
fi

mkdir -p "$out"
scratch="$(mktemp -d)"
chmod 700 "$scratch"
weston_pid="" app_pid=""
stop() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  app_pid="" weston_pid=""
}
trap 'stop; rm -rf "$scratch"' EXIT

# No panel and a plain background, so that what is not background is a window.
background="#3c5a78"
cat >"$scratch/weston.ini" <<EOF
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff${background#\#}
EOF

export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program's remembered window state and recent files stay out of the pictures.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
export LANG=en_GB.UTF-8 TZ=UTC

# A screenshot of the compositor's output into $1 (the screenshooter names its files by the time).
shoot() {
  local dir="$scratch/shots" f
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && WAYLAND_DISPLAY="$socket" weston-screenshooter >/dev/null 2>&1) || return 1
  f=("$dir"/*.png)
  [ -f "${f[0]}" ] && mv "${f[0]}" "$1"
}
# Pixels in which two screenshots differ.
differ() { /usr/bin/compare -metric AE "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# scene NAME WIDTH HEIGHT OUTPUT_SCALE QT_SCALE_FACTOR ARGS...
scene() {
  local name=$1 w=$2 h=$3 oscale=$4 qscale=$5
  shift 5
  socket="kav-wayland-$$-$name"
  weston --config="$scratch/weston.ini" --backend=headless-backend.so --use-pixman --socket="$socket" \
         --width="$w" --height="$h" --scale="$oscale" --debug >"$scratch/weston-$name.log" 2>&1 &
  weston_pid=$!
  # The compositor is ready when its first screenshot arrives (bounded: a broken weston fails).
  local base="$scratch/base.png" i
  for ((i = 0; i < 200; i++)); do
    shoot "$base" && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$base" ]; then
    fail "$name: weston did not start: $(tail -3 "$scratch/weston-$name.log")"
    stop; return
  fi

  (cd "$src/examples" && exec env WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR="$qscale" \
     "$kavsoft" "$@" >"$scratch/kavsoft-$name.log" 2>&1) &
  app_pid=$!
  # Done when the picture differs from the empty desktop and then stays (a text cursor may blink).
  local shot="$out/$name.png" prev="$scratch/prev.png" ok=0
  rm -f "$shot" "$prev"
  for ((i = 0; i < 300; i++)); do
    sleep 0.2
    kill -0 "$app_pid" 2>/dev/null || break
    shoot "$shot" || continue
    if [ "$(differ "$base" "$shot")" -gt 1000 ] && [ -f "$prev" ] && [ "$(differ "$prev" "$shot")" -lt 400 ]; then
      ok=1; break
    fi
    cp "$shot" "$prev"
  done
  if ((!ok)); then
    fail "$name: no window appeared: $(tail -3 "$scratch/kavsoft-$name.log")"
    stop; rm -f "$shot"; return
  fi
  # The windows are what is not background; they fit when some background is left on each axis
  # (a window larger than the output would be cut off at its edges).
  local box bw bh
  box="$(/usr/bin/convert "$shot" -bordercolor "$background" -border 1 -fuzz 1% -trim -format '%w %h' info:)"
  read -r bw bh <<<"$box"
  if ((bw >= w * oscale || bh >= h * oscale)); then
    fail "$name: the windows (${bw}x${bh}) do not fit on the ${w}x${h} screen at scale $qscale x $oscale"
  else
    echo "ok:   $name: ${bw}x${bh} on $((w * oscale))x$((h * oscale)) (QT_SCALE_FACTOR $qscale, output scale $oscale)"
  fi
  stop
}

# The launcher alone, then with the viewer and the demo, on a 1366 x 768 screen; the viewer, the
# multi-point window and the settings editor at 150 % on a 1920 x 1080 laptop and at 200 % on a
# 2560 x 1600 one (1280 logical pixels wide each), by Qt's factor and, for 200 %, by the
# compositor's output scale as a Wayland desktop sets it.
scene wayland-launcher 1366 768 1 1
scene wayland 1366 768 1 1 demo.txt
scene hidpi-150 1920 1080 1 1.5 demo.txt
scene hidpi-200 2560 1600 1 2 demo.txt
scene output-scale-200 1280 800 2 1 demo.txt
scene multipoint-150 1920 1080 1 1.5 demo.9PM
scene multipoint-200 2560 1600 1 2 demo.9PM
scene settings-150 1920 1080 1 1.5 --set
scene settings-200 2560 1600 1 2 --set

if ((docs)); then
  for n in wayland-launcher wayland hidpi-150 hidpi-200; do
    [ -f "$out/$n.png" ] && cp "$out/$n.png" "$src/docs/screenshots/$n.png"
  done
fi
if ((failures)); then
  echo "$failures scene(s) failed; the screenshots are in $out"
  exit 1
fi
echo "Wayland scenes passed; the screenshots are in $out"

#!/usr/bin/env bash
# Builds the Debian package from a build tree (cpack brings it up to date first), unpacks it into a scratch root and checks
# what a user would get: the programs run from there, the menu entry and the file types are valid
# and name each other, the icons have their sizes, the examples and the documentation are there.
#
#   scripts/package-check.sh [BUILD_DIR]      (default: build, as scripts/build.sh makes it)
#
# Exit status: 0 passed, 1 failed, 77 skipped because a tool is missing (CTest's SKIP_RETURN_CODE).
# The package and the scratch root are left in BUILD_DIR/package-check for a look.
set -uo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" 2>/dev/null && pwd)" || { echo "FAIL: no build directory ${1:-$src/build}" >&2; exit 1; }
cpack="${CPACK:-cpack}"

# Tool -> the Debian package that brings it.
declare -A tools=([dpkg-deb]=dpkg [dpkg-shlibdeps]=dpkg-dev [desktop-file-validate]=desktop-file-utils
                  [xmllint]=libxml2-utils [$cpack]=cmake)
missing=()
for t in "${!tools[@]}"; do
  command -v "$t" >/dev/null 2>&1 || missing+=("$t (${tools[$t]})")
done
if ((${#missing[@]})); then
  echo "SKIPPED: the package check needs: ${missing[*]}"
  exit 77
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok()   { echo "ok:   $*"; }

[ -f "$build/CPackConfig.cmake" ] || { echo "FAIL: $build is not configured (no CPackConfig.cmake)"; exit 1; }
[ -x "$build/src/cli/kavsoft-cli" ] || { echo "FAIL: build kavsoft-cli first (cmake --build $build)"; exit 1; }
gui=0
[ -x "$build/src/gui/kavsoft" ] && gui=1
# The Python module, when the build made it (pybind11 found).
py=0
compgen -G "$build/python/kavsoft/_kavsoft*.so" >/dev/null && py=1

out="$build/package-check"
rm -rf "$out"
mkdir -p "$out"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$out"/*.deb)
[ -f "${debs[0]}" ] || { cat "$out/cpack.log"; echo "FAIL: cpack wrote no .deb"; exit 1; }
deb="${debs[0]}"
ok "built $(basename "$deb")"

# Control fields: dpkg-shlibdeps must have found Qt and the C++ library.
depends="$(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Package)" = kavsoft ] || fail "package name is not kavsoft"
for d in libqt6core6 libqt6gui6 libstdc++6 libc6; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
recommends="$(dpkg-deb -f "$deb" Recommends)"
if ((gui)); then
  for d in libqt6widgets6 qt6-qpa-plugins; do
    [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
  done
  # Without Qt's Wayland plugin a Wayland desktop runs the windows through XWayland, if at all.
  [[ "$depends, $recommends" == *qt6-wayland* ]] || fail "neither Depends nor Recommends name qt6-wayland"
fi
ok "Depends: $depends"

root="$out/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x"; exit 1; }
share="$root/usr/share"
doc="$share/doc/kavsoft"

expect=(usr/bin/kavsoft-cli usr/share/mime/packages/kavsoft.xml
        usr/share/doc/kavsoft/README.md usr/share/doc/kavsoft/examples/demo.txt
        usr/share/doc/kavsoft/examples/demo.4PM usr/share/doc/kavsoft/examples/0001.WAV
        usr/share/doc/kavsoft/copyright usr/share/man/man1/kavsoft-cli.1
        usr/share/bash-completion/completions/kavsoft-cli)
if ((gui)); then
  expect+=(usr/bin/kavsoft usr/share/applications/kavsoft.desktop usr/share/applications/kavset.desktop
           usr/share/man/man1/kavsoft.1
           usr/share/icons/hicolor/scalable/apps/kavsoft.svg)
  for n in 16 24 32 48 64 128 256; do expect+=("usr/share/icons/hicolor/${n}x${n}/apps/kavsoft.png"); done
fi
[ -f "$src/docs/manual.md" ] && expect+=(usr/share/doc/kavsoft/manual.md)
pydir=usr/lib/python3/dist-packages/kavsoft
((py)) && expect+=("$pydir/__init__.py")
before=$failures
for f in "${expect[@]}"; do
  [ -f "$root/$f" ] || fail "missing in the package: /$f"
done
for f in usr/share/doc/kavsoft/examples/generator usr/share/doc/kavsoft/examples/CMakeLists.txt; do
  [ -e "$root/$f" ] && fail "the package carries /$f"
done
((failures == before)) && ok "files in place"

# The programs run from the scratch root with the system's Qt only.
for b in "$root"/usr/bin/*; do
  unresolved="$(ldd "$b" 2>&1 | grep 'not found')"
  [ -z "$unresolved" ] || fail "$(basename "$b") needs libraries that are not found: $unresolved"
done
version="$("$root/usr/bin/kavsoft-cli" --version 2>&1)"
[[ "$version" =~ ^kavsoft-cli\ [0-9]+ ]] && ok "$version" || fail "kavsoft-cli --version printed: $version"
if ((gui)); then
  # Without any display: --help must answer, not abort.
  help="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/kavsoft" --help 2>&1)"
  [[ "$help" == Usage:\ kavsoft* ]] && ok "kavsoft --help without a display" || fail "kavsoft --help printed: $help"
fi
for page in "$share"/man/man1/*.1; do
  head -1 "$page" | grep -q '^\.TH ' || fail "$page is no manual page"
done
grep -q '^License: Expat' "$doc/copyright" 2>/dev/null || fail "the copyright file names no licence"
if ! QT_QPA_PLATFORM=offscreen "$root/usr/bin/kavsoft-cli" info "$doc/examples/demo.txt" >"$out/info.txt" 2>&1; then
  fail "kavsoft-cli info on the installed demo: $(head -3 "$out/info.txt")"
fi

# The bash completion offers the installed program's commands.
completion="$share/bash-completion/completions/kavsoft-cli"
if [ -f "$completion" ]; then
  offered="$(bash -c 'source "$1" && COMP_WORDS=("$2" "") COMP_CWORD=1 && _kavsoft_cli && printf "%s\n" "${COMPREPLY[@]}"' \
             _ "$completion" "$root/usr/bin/kavsoft-cli" 2>&1)"
  for c in info summary config; do
    grep -qx "$c" <<<"$offered" || fail "the bash completion does not offer $c: $offered"
  done
fi

# The module imports from the package's dist-packages with Debian's Python and reads the demo.
if ((py)); then
  compgen -G "$root/$pydir/_kavsoft.cpython-*.so" >/dev/null || fail "missing in the package: /$pydir/_kavsoft.cpython-*.so"
  for d in python3-numpy python3-pandas; do
    [[ "$recommends" == *"$d"* ]] || fail "Recommends lacks $d: $recommends"
  done
  if PYTHONPATH="$root/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, kavsoft
assert kavsoft.__file__.startswith(sys.argv[1]), kavsoft.__file__
rec = kavsoft.read_log(sys.argv[2])
assert len(rec) > 0 and rec.channels[0].values.dtype == "float32"
' "$root" "$doc/examples/demo.txt" >"$out/python.txt" 2>&1; then
    ok "python3 imports kavsoft from the package"
  else
    fail "import kavsoft from the package: $(tail -3 "$out/python.txt")"
  fi
fi

# The file types: valid against the format's schema, and understood by update-mime-database.
mimexml="$share/mime/packages/kavsoft.xml"
if xmllint --noout --relaxng "$src/tests/package/mime-info.rng" "$mimexml" 2>"$out/xmllint.txt"; then
  ok "MIME package validates"
else
  fail "MIME package: $(cat "$out/xmllint.txt")"
fi
if command -v update-mime-database >/dev/null 2>&1; then
  mkdir -p "$out/mime/packages"
  cp "$mimexml" "$out/mime/packages/"
  if update-mime-database "$out/mime" >"$out/update-mime.txt" 2>&1; then
    for g in '*.4pm' '*.6pm' '*.9pm' '*.?pm' 'config.kav' '*.kavsurvey'; do
      grep -qF ":$g" "$out/mime/globs2" || fail "the MIME database has no glob $g"
    done
  else
    fail "update-mime-database: $(cat "$out/update-mime.txt")"
  fi
fi

if ((gui)); then
  # Two menu entries: KAVsoft, and KAVset for the configuration file, each in the four languages.
  declared=()
  for entry in kavsoft kavset; do
    desktop="$share/applications/$entry.desktop"
    [ -f "$desktop" ] || { fail "missing in the package: /usr/share/applications/$entry.desktop"; continue; }
    if desktop-file-validate "$desktop" >"$out/desktop-$entry.txt" 2>&1 && [ ! -s "$out/desktop-$entry.txt" ]; then
      ok "desktop entry $entry validates"
    else
      fail "desktop-file-validate $entry: $(cat "$out/desktop-$entry.txt")"
    fi
    # The entry must point at what the package installs.
    exec_bin="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
    [ -x "$root/usr/bin/$exec_bin" ] || fail "$entry: Exec=$exec_bin is not in /usr/bin"
    icon="$(sed -n 's/^Icon=//p' "$desktop")"
    [ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry: Icon=$icon has no scalable icon"
    for key in Name GenericName Comment; do
      for lang in '' de fr es; do
        k="$key${lang:+[$lang]}"
        grep -q "^${k//[/\\[}=." "$desktop" || fail "$entry: no $k"
      done
    done
    mimetypes="$(sed -n 's/^MimeType=//p' "$desktop")"
    [ -n "$mimetypes" ] || fail "$entry: the desktop entry names no MimeType"
    IFS=';' read -ra types <<<"$mimetypes"
    for t in "${types[@]}"; do
      grep -q "type=\"$t\"" "$mimexml" || fail "$entry: MimeType $t is not defined by the MIME package"
      declared+=("$t")
    done
  done
  # Every file type of the package opens in one of its entries; CONFIG.KAV in the settings editor.
  for t in $(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mimexml"); do
    [[ " ${declared[*]} " == *" $t "* ]] || fail "no desktop entry opens $t"
  done
  grep -q '^MimeType=.*application/x-kavsoft-config;' "$share/applications/kavset.desktop" &&
    grep -q '^Exec=kavsoft --set %f$' "$share/applications/kavset.desktop" ||
    fail "KAVset does not open application/x-kavsoft-config with kavsoft --set %f"
  # A survey opens in the viewer with its report dialog: kavsoft FILE.kavsurvey.
  grep -q '^MimeType=.*application/x-kavsoft-survey;' "$share/applications/kavsoft.desktop" &&
    grep -q '^Exec=kavsoft %F$' "$share/applications/kavsoft.desktop" ||
    fail "KAVsoft does not open application/x-kavsoft-survey with kavsoft %F"
  # Each PNG has the size its directory promises (width and height from the IHDR chunk).
  for n in 16 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${n}x${n}/apps/kavsoft.png"
    [ -f "$png" ] || continue
    size="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
    [ "$size" = "${n}x${n}" ] || fail "$png is $size"
  done
fi

if ((failures)); then
  echo "$failures check(s) failed; see $out"
  exit 1
fi
echo "package check passed: $deb"

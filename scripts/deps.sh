#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those:
#   scripts/deps.sh run    what building and running the program need (./run)
#   scripts/deps.sh test   those and the test tools: GoogleTest, Google Benchmark and the programs
#                          the tests check the outputs with (./test, CI); the default
#   scripts/deps.sh --print run|test   lists the packages, one a line, and installs nothing
# apt-get update runs once, and only when something has to be installed.
set -euo pipefail

usage() { echo "usage: scripts/deps.sh [--print] [run|test]" >&2; exit 2; }

print=0
set_name=test
for a in "$@"; do
  case "$a" in
    --print) print=1 ;;
    run|test) set_name=$a ;;
    *) usage ;;
  esac
done

# Building: compiler, CMake, Qt, the libraries linked. Running: Qt's own translations, the
# font the pictures are drawn with, and sox's `play` for the audio comments. The Python module:
# pybind11 and Python's headers to build it, NumPy and pandas to run it. Qt's Wayland plugin for
# a desktop without X.
run_pkgs=(cmake ninja-build g++ git ccache pkg-config
          qt6-base-dev qt6-svg-dev libgl-dev zlib1g-dev libexiv2-dev
          qt6-translations-l10n fonts-dejavu-core sox
          pybind11-dev python3-dev python3-numpy python3-pandas qt6-wayland)
# The suites and benchmarks, and the readers the tests hand the exported files to (KML, SVG,
# PDF, XLSX, zip, ODT: odt2txt and LibreOffice's headless conversion), the package check's
# tools, the formatter of the style check, and weston and ImageMagick for the windows' Wayland
# screenshots; Pillow makes the tests' photos with EXIF.
test_pkgs=(libgtest-dev libbenchmark-dev
           gdal-bin librsvg2-bin poppler-utils libxml2-utils unzip python3-openpyxl xlsx2csv python3-pil
           dpkg-dev desktop-file-utils clang-format weston imagemagick
           odt2txt libreoffice-writer-nogui)

pkgs=("${run_pkgs[@]}")
if [ "$set_name" = test ]; then pkgs+=("${test_pkgs[@]}"); fi

if ((print)); then
  printf '%s\n' "${pkgs[@]}"
  exit 0
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Renders the application icon's PNG sizes from data/icons/kavsoft.svg into
# data/icons/hicolor/NxN/apps/. The PNGs are committed; run this after editing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for n in 16 24 32 48 64 128 256; do
  dir="data/icons/hicolor/${n}x${n}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$n" -h "$n" data/icons/kavsoft.svg -o "$dir/kavsoft.png"
done

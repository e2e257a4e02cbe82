#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need; only those missing.
# apt-get update runs once, and only when something has to be installed.
set -euo pipefail

pkgs=(cmake ninja-build g++ git ccache pkg-config
      qt6-base-dev qt6-svg-dev qt6-translations-l10n libgl-dev fonts-dejavu-core
      libgtest-dev libbenchmark-dev
      sox gdal-bin librsvg2-bin poppler-utils
      dpkg-dev desktop-file-utils libxml2-utils zlib1g-dev unzip
      libxlsxwriter-dev python3-openpyxl xlsx2csv)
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

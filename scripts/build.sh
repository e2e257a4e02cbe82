#!/usr/bin/env bash
# Configures (once) and builds the Release build in build/. Extra arguments go to cmake's
# configure step, e.g. scripts/build.sh -DKAV_BUILD_BENCH=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths inside the checkout reach ccache relative, so clones in other folders share its cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd)}"
if [ ! -f build/CMakeCache.txt ] || [ $# -gt 0 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
fi
cmake --build build

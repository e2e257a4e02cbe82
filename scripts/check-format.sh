#!/usr/bin/env bash
# Checks that clang-format (the repository's .clang-format) would change no C++ file of the
# project; names every file it would change and exits 1 when there is one.
#   scripts/check-format.sh          check (the CTest test "format" when KAV_CHECK_FORMAT is on)
#   scripts/check-format.sh --fix    format those files in place
# The generated src/core/text/msgid.h (scripts/gen-msgids.py) is left as its generator writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter not found (scripts/deps.sh test installs clang-format)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -vx 'src/core/text/msgid.h')
if ((fix)); then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$formatter" -i --style=file
  exit 0
fi
changed=()
for f in "${files[@]}"; do
  if ! "$formatter" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then changed+=("$f"); fi
done
if ((${#changed[@]})); then
  printf 'clang-format would change: %s\n' "${changed[@]}"
  echo "check-format: ${#changed[@]} file(s) differ from .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format writes them"

#!/usr/bin/env bash
# The bash completion against the program it completes: every command of `kavsoft-cli --help`,
# every option of each command's usage, and the files each argument takes.
#
#   tests/cli/completion.sh KAVSOFT_CLI COMPLETION_SCRIPT
set -uo pipefail

cli="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
# shellcheck source=/dev/null
source "$2" || { echo "FAIL: cannot source $2"; exit 1; }
export QT_QPA_PLATFORM=offscreen

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The completions of a command line whose last word is being typed ("" for a new word).
complete_line() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$(($# ))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kavsoft_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# Every command the general help lists is completed from nothing and from its first letters.
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NF && !/^Commands:/ { print $1 }')
[ -n "$commands" ] || fail "kavsoft-cli --help lists no commands"
offered=$(complete_line "")
for c in $commands; do
    grep -qx -- "$c" <<<"$offered" || fail "'kavsoft-cli <TAB>' does not offer $c"
    grep -qx -- "$c" <<<"$(complete_line "${c:0:2}")" || fail "'kavsoft-cli ${c:0:2}<TAB>' does not offer $c"
done
[ "$(complete_line "" | wc -l)" -eq "$(wc -w <<<"$commands")" ] || fail "'kavsoft-cli <TAB>' offers more than the commands: $offered"

# Every option the usage of a command names is completed after "--".
for c in $commands; do
    usage=$("$cli" "$c" --help | awk 'NR == 1 || (started && /^ /) { started = 1; print; next } { exit }')
    options=$(complete_line "$c" --)
    for o in $(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | sort -u); do
        grep -qx -- "$o" <<<"$options" || fail "'kavsoft-cli $c --<TAB>' does not offer $o (in its usage)"
    done
done

# Files by what each argument takes.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch a.txt B.TXT c.png d.9PM e.gpx f.csv g.KAV h.pdf i.kavsurvey j.json
mkdir sub
expect() {  # expect "EXPECTED WORDS" ARGS...: the completions of ARGS are exactly these
    local want=$1 got
    shift
    got=$(complete_line "$@" | tr '\n' ' ' | sed 's/ $//')
    want=$(tr ' ' '\n' <<<"$want" | sort | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] || fail "kavsoft-cli $* <TAB>: expected '$want', got '$got'"
}
expect "B.TXT a.txt sub" info ""
expect "d.9PM sub" mp-info ""
expect "c.png h.pdf sub" graph a.txt ""
expect "c.png h.pdf sub" graph --show all a.txt ""
expect "e.gpx sub" kml a.txt ""
expect "f.csv sub" export a.txt ""
expect "h.pdf sub" report a.txt ""
expect "e.gpx sub" report a.txt h.pdf --gpx ""
expect "d.9PM sub" report a.txt h.pdf --mp ""
expect "i.kavsurvey j.json sub" report --survey ""
expect "i.kavsurvey j.json sub" report a.txt h.pdf --save-survey ""
expect "g.KAV sub" config ""
expect "B.TXT a.txt sub" summary a.txt B.TXT ""
expect "B.TXT a.txt d.9PM sub" compare a.txt ""
expect "tab comma semicolon" export a.txt --separator ""
expect "comma" export a.txt --decimal c
expect "de en fr es" --lang ""
expect "de en fr es" info --lang ""
expect "" stats a.txt --width ""
expect "now" config g.KAV --clock ""
expect "a.txt" --lang de info a

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "completion passed"

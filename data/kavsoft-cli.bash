# bash completion for kavsoft-cli: the commands, each command's options and their values, and
# the files each argument takes, by extension. The commands and options come from the program
# itself (kavsoft-cli --completion-commands, kavsoft-cli COMMAND --completion-options: the usage
# line's arguments and the command's own option table), so the completion follows the program.

declare -gA _kavsoft_cli_answers

# The program's answer to a question, asked once per shell.
_kavsoft_cli_ask() {
    local key="$*"
    if [[ -z ${_kavsoft_cli_answers[$key]+set} ]]; then
        _kavsoft_cli_answers[$key]="$(QT_QPA_PLATFORM=offscreen "$@" 2>/dev/null)"
    fi
    printf '%s\n' "${_kavsoft_cli_answers[$key]}"
}

# Files whose extension matches the pattern $2 (e.g. "png|svg|pdf", "?pm"; empty: any file),
# in any case, and folders to go on in.
_kavsoft_cli_files() {
    local cur=$1 exts=$2 f
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
    local restore
    restore=$(shopt -p nocasematch)
    shopt -s nocasematch
    for f in $(compgen -f -- "$cur"); do
        [[ -d $f ]] && continue
        if [[ -z $exts || $f == *.@($exts) ]]; then COMPREPLY+=("$f"); fi
    done
    eval "$restore"
}

# Completes $cur as what an argument placeholder or an option's value names: "OUT.png|OUT.svg"
# (files by extension), "tab|comma" (words), LOG, GPX, FILE, OUT (by the command and option).
_kavsoft_cli_value() {
    local cur=$1 cmd=$2 what=$3 option=$4
    what=${what%...}
    if [[ $what =~ ^([A-Z]*\.[a-z0-9]+)(\|[A-Z]*\.[a-z0-9]+)*$ ]]; then
        local exts="" piece
        local IFS='|'
        for piece in $what; do exts+="${exts:+|}${piece##*.}"; done
        _kavsoft_cli_files "$cur" "$exts"
        return
    fi
    if [[ $what == *'|'* || $what =~ ^[a-z][a-z0-9-]*$ ]]; then  # words ("now" is one)
        COMPREPLY=($(compgen -W "${what//|/ }" -- "$cur"))
        return
    fi
    case $option in
        gpx) _kavsoft_cli_files "$cur" gpx; return ;;
        mp) _kavsoft_cli_files "$cur" '?pm'; return ;;
        presets) _kavsoft_cli_files "$cur" ini; return ;;
        logo) _kavsoft_cli_files "$cur" 'png|jpg|jpeg|svg'; return ;;
        survey | save-survey) _kavsoft_cli_files "$cur" 'kavsurvey|json'; return ;;  # a survey is JSON
        remarks | summary-text | recommendations) _kavsoft_cli_files "$cur" 'txt|md'; return ;;
        csv) _kavsoft_cli_files "$cur" csv; return ;;
        photos) _kavsoft_cli_files "$cur" ''; return ;;
        ?*) COMPREPLY=(); return ;;  # a number, a list, a text
    esac
    case $what in
        LOG) _kavsoft_cli_files "$cur" txt ;;
        BEFORE | AFTER) _kavsoft_cli_files "$cur" 'txt|?pm' ;;  # logs, or two multi-point files
        GPX) _kavsoft_cli_files "$cur" gpx ;;
        FILE) _kavsoft_cli_files "$cur" '?pm' ;;
        OUT) if [[ $cmd == config ]]; then _kavsoft_cli_files "$cur" kav; else _kavsoft_cli_files "$cur" txt; fi ;;
        *) _kavsoft_cli_files "$cur" '' ;;
    esac
}

_kavsoft_cli() {
    local prog=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--opt=value": bash splits it at the '='.
    if [[ $cur == = ]]; then prev=${COMP_WORDS[COMP_CWORD - 1]}; cur=""; fi
    if [[ $prev == = ]] && ((COMP_CWORD > 1)); then prev=${COMP_WORDS[COMP_CWORD - 2]}; fi
    COMPREPLY=()

    # The command: the first word that is neither an option nor the language after --lang.
    local i w cmd="" at=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == --lang ]]; then ((i++)); continue; fi
        [[ $w == -* || $w == = ]] && continue
        cmd=$w at=$i
        break
    done
    if [[ -z $cmd ]]; then
        if [[ $prev == --lang ]]; then
            COMPREPLY=($(compgen -W "de en fr es" -- "$cur"))
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version --lang" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(_kavsoft_cli_ask "$prog" --completion-commands)" -- "$cur"))
        fi
        return
    fi

    local -A value=()
    local -a args=()
    local line
    while IFS= read -r line; do
        case $line in
            "args "*) read -ra args <<<"${line#args }" ;;
            -*) if [[ $line == *' '* ]]; then value[${line%% *}]=${line#* }; else value[$line]=""; fi ;;
        esac
    done < <(_kavsoft_cli_ask "$prog" "$cmd" --completion-options)
    if ((${#value[@]} == 0)); then  # not a command of this kavsoft-cli
        _kavsoft_cli_files "$cur" ''
        return
    fi

    if [[ $prev == -* && -n ${value[$prev]:-} ]]; then
        _kavsoft_cli_value "$cur" "$cmd" "${value[$prev]}" "${prev#--}"
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${!value[*]}" -- "$cur"))
        return
    fi
    # Which positional argument this is: the words after the command, without options and
    # their values.
    local n=0
    for ((i = at + 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == = ]]; then ((i++)); continue; fi
        if [[ $w == -* ]]; then
            [[ -n ${value[$w]:-} && ${COMP_WORDS[i + 1]:-} != = ]] && ((i++))
            continue
        fi
        ((n++))
    done
    local what=""
    if ((n < ${#args[@]})); then
        what=${args[n]}
    elif ((${#args[@]})) && [[ ${args[-1]} == *... ]]; then
        what=${args[-1]}  # LOG...: as many as wanted
    fi
    [[ -n $what ]] && _kavsoft_cli_value "$cur" "$cmd" "$what" ""
}

complete -F _kavsoft_cli kavsoft-cli

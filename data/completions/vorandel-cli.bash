# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion of vorandel-cli (needs bash-completion): commands, options, their values, the
# presets' short names (asked from "vorandel-cli presets --names" of the program being completed)
# and files.

# The short names of the presets, from the program as typed.
_vorandel_cli_presets()
{
    "$1" presets --names 2>/dev/null | cut -f1
}

_vorandel_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local commands="probe presets convert watch frame journal help"
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W "$commands -h --help --version" -- "$cur"))
        return
    fi

    # After "--" every argument is a file.
    local i
    for ((i = 2; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    local options
    case ${words[1]} in
        probe)
            options="-h --help"
            ;;
        presets)
            COMPREPLY=($(compgen -W "--names -h --help" -- "$cur"))
            return
            ;;
        convert | watch)
            case $prev in
                --preset)
                    local IFS=$'\n'
                    COMPREPLY=($(compgen -W "$(_vorandel_cli_presets "${words[0]}")" -- "$cur"))
                    return
                    ;;
                -o)
                    _filedir -d
                    return
                    ;;
                -i | --files-from | --journal)
                    _filedir
                    return
                    ;;
                --if-exists)
                    COMPREPLY=($(compgen -W "number skip overwrite" -- "$cur"))
                    return
                    ;;
                --stopped)
                    COMPREPLY=($(compgen -W "keep remove" -- "$cur"))
                    return
                    ;;
                --progress)
                    COMPREPLY=($(compgen -W "text json" -- "$cur"))
                    return
                    ;;
                --jobs)
                    COMPREPLY=($(compgen -W "auto" -- "$cur"))
                    return
                    ;;
                --log-level)
                    COMPREPLY=($(compgen -W "quiet panic fatal error warning info verbose
                        debug" -- "$cur"))
                    return
                    ;;
                --input-options | --options | --shard | --settle)
                    return
                    ;;
            esac
            if [[ ${words[1]} == watch ]]; then
                options="--preset -o --if-exists --overwrite --journal --stopped --progress --jobs
                    --no-sandbox --settle -h --help"
            else
                options="--preset -o --if-exists --overwrite --files-from -0 --journal --resume
                    --stopped --keep-tree --progress --jobs --shard --no-sandbox -i
                    --input-options --options --log-level -h --help"
            fi
            ;;
        frame)
            case $prev in
                --at | --stream)
                    return
                    ;;
            esac
            options="--at --stream --overwrite -h --help"
            ;;
        journal)
            if [[ $prev == --files-from ]]; then
                _filedir
                return
            fi
            if ((cword == 2)) && [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W "summary merge" -- "$cur"))
                return
            fi
            options="--files-from -0 -h --help"
            ;;
        help)
            ((cword == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        *)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    else
        _filedir
    fi
}
complete -F _vorandel_cli vorandel-cli

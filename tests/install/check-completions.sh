#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the shell completions of vorandel-cli in bash (through bash-completion), zsh and fish, as
# the shells run them when TAB is pressed, with the vorandel-cli of the build first in PATH:
# commands, every option its help names, option values, preset short names, folders and files.
#   check-completions.sh COMPLETIONS_FOLDER PROGRAM_FOLDER
# Exits 77 (skipped) when a shell or bash-completion is not installed.
set -euo pipefail
completions="$1"
export PATH="$2:$PATH"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for need in /usr/share/bash-completion/bash_completion /usr/bin/zsh /usr/bin/fish; do
  [ -e "$need" ] || {
    echo "SKIP: $need is not installed (scripts/setup.sh installs bash-completion, zsh and fish)"
    exit 77
  }
done

# Each prints the words its shell offers for the line, one per line: a file or folder by its
# name alone, unquoted, without a trailing "/"; an option's value without the "--option=" fish
# puts before it.
bash_offers() {
  # bash splits the line into words at blanks and at "=", as COMP_WORDBREAKS says.
  local line="$1" words
  read -r -a words <<<"${line//=/ = }"
  [[ $line == *" " ]] && words+=("")
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete -p vorandel-cli >/dev/null || exit 3
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    shift 2
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _vorandel_cli vorandel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$completions/vorandel-cli.bash" "$line" "${words[@]}" |
    names
}
zsh_offers() {
  timeout 30 zsh -f "$here/zsh-completion-matches.zsh" "$completions" "$1" | sed 's/\\//g' | names
}
fish_offers() {
  fish --no-config -c 'set -p fish_complete_path $argv[1]; complete -C $argv[2]' \
    "$completions" "$1" | cut -f1 | sed 's/^--[a-z-]*=//' | names
}
names() {
  sed 's|/$||; s|.*/||' | sort -u
}

media="$scratch/media"
mkdir -p "$media/sub folder"
touch "$media/clip.rm" "$media/tone.wav" "$media/sample.wav"

# line|what is offered, exactly, the words separated by ";"
cases=(
  "vorandel-cli pr|presets;probe"
  "vorandel-cli convert --preset ps|ps3;psp"
  "vorandel-cli convert --preset blackberry|blackberry-3gp;blackberry-mp4"
  "vorandel-cli convert --preset=ip|ipad;iphone;ipod"
  "vorandel-cli convert --pr|--preset;--progress"
  "vorandel-cli convert --progress |json;text"
  "vorandel-cli convert --log-level w|warning"
  "vorandel-cli convert --jobs a|auto"
  "vorandel-cli convert -o $media/s|sub folder"
  "vorandel-cli convert --preset psp -o out $media/s|sample.wav;sub folder"
  "vorandel-cli convert -i $media/t|tone.wav"
  "vorandel-cli probe $media/|clip.rm;sample.wav;sub folder;tone.wav"
  "vorandel-cli presets --n|--names"
  "vorandel-cli help co|convert"
  "vorandel-cli watch --st|--stopped"
  "vorandel-cli watch --se|--settle"
)
for shell in bash zsh fish; do
  for c in "${cases[@]}"; do
    line="${c%%|*}"
    expected="$(tr ';' '\n' <<<"${c#*|}" | sort -u)"
    offered="$("${shell}_offers" "$line")"
    [ "$offered" = "$expected" ] ||
      fail "$shell, '$line': offers [$(tr '\n' ';' <<<"$offered")], not [${c#*|}]"
  done
  # Every command, and every option a command's help names.
  offered="$("${shell}_offers" "vorandel-cli ")"
  for command in probe presets convert watch frame journal help; do
    grep -qx "$command" <<<"$offered" || fail "$shell does not offer the command $command"
  done
  for command in probe presets convert watch frame journal; do
    offered="$("${shell}_offers" "vorandel-cli $command -")"
    options="$(vorandel-cli "$command" --help | sed -n 's/^  \(-\{1,2\}[a-z0-9][a-z-]*\).*/\1/p')"
    for option in $options -h --help; do
      grep -qx -- "$option" <<<"$offered" || fail "$shell does not offer $command $option"
    done
  done
  echo "$shell: ok"
done

# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the matches zsh's completion offers for a command line, one per line, as zsh quotes them
# (a file's name without its folder): an interactive zsh in a pseudo terminal completes the line
# with TAB, its compadd printing each match it adds.
#   zsh -f zsh-completion-matches.zsh FPATH_FOLDER LINE
zmodload zsh/zpty
local folder=$1 line=$2 all
zpty shell zsh -f -i
zpty -w shell "PROMPT=''; fpath=(${(q)folder} \$fpath); autoload -U compinit; compinit -u -D"
# The sentinels are written split, so that the echo of these lines does not hold them.
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -A hits "$@"
  (( $#hits )) && print -rl -- "" "<ma""tch>"${^hits}
  builtin compadd "$@"
}'
zpty -w shell 'done-widget() { print -rl -- "" "<do""ne>" }; zle -N done-widget; bindkey "^X" done-widget'
zpty -w -n shell "$line"$'\t\x18'
zpty -r shell all '*<done>*'
zpty -d shell
print -r -- ${all//$'\r'/} | sed -n 's/^<match>//p'

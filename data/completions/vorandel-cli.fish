# SPDX-License-Identifier: GPL-3.0-or-later
# fish completion of vorandel-cli: commands, options, their values, the presets' short names
# (asked from "vorandel-cli presets --names" of the program being completed) and files.

# The presets' short names, each with its text after a tab.
function __vorandel_cli_presets
    set -l program (commandline -opc)[1]
    $program presets --names 2>/dev/null
end

set -l commands probe presets convert watch frame journal help
set -l in_convert "__fish_seen_subcommand_from convert"
set -l in_watch "__fish_seen_subcommand_from watch"
set -l in_frame "__fish_seen_subcommand_from frame"
set -l in_journal "__fish_seen_subcommand_from journal"

complete -c vorandel-cli -f
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -s h -l help -d "print the help and exit"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -l version -d "print the version and the FFmpeg libraries' versions"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a probe -d "print the streams and tags of each media file"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a presets -d "list the output presets, one per line"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a convert -d "convert files with a preset or with option text"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a watch -d "convert the media files that appear in folders, until stopped"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a frame -d "write the picture shown at a time as a PNG or BMP file"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a journal -d "the last state of each input over the journals of a run"
complete -c vorandel-cli -n "not __fish_seen_subcommand_from $commands" -a help -d "print the help of a command"
complete -c vorandel-cli -n "__fish_seen_subcommand_from help" -a "$commands"

# Every command takes -h, --help; probe, convert, frame and journal take files, watch folders.
complete -c vorandel-cli -n "__fish_seen_subcommand_from $commands" -s h -l help -d "print the help of the command"
complete -c vorandel-cli -n "__fish_seen_subcommand_from probe convert frame journal" -F

complete -c vorandel-cli -n $in_watch -x -a "(__fish_complete_directories)"
complete -c vorandel-cli -n "__fish_seen_subcommand_from presets" -l names -d "print each preset's short name, a tab and its text"

complete -c vorandel-cli -n $in_convert -l preset -x -a "(__vorandel_cli_presets)" -d "the preset"
complete -c vorandel-cli -n $in_convert -s o -x -a "(__fish_complete_directories)" -d "the folder of the outputs"
complete -c vorandel-cli -n $in_convert -l if-exists -x -a "number skip overwrite" -d "what to do where an output exists"
complete -c vorandel-cli -n $in_convert -l overwrite -d "replace an existing output"
complete -c vorandel-cli -n $in_convert -l files-from -r -F -d "the list of the inputs"
complete -c vorandel-cli -n $in_convert -s 0 -d "the names of --files-from end with NUL bytes"
complete -c vorandel-cli -n $in_convert -l journal -r -F -d "the journal of the run"
complete -c vorandel-cli -n $in_convert -l resume -d "pass over what the journal says is done"
complete -c vorandel-cli -n $in_convert -l stopped -x -a "keep remove" -d "what a stop leaves of its output"
complete -c vorandel-cli -n $in_convert -l keep-tree -d "keep an input folder's folders under the output folder"
complete -c vorandel-cli -n $in_convert -l shard -x -d "this task's share K/N of the inputs"
complete -c vorandel-cli -n $in_convert -l progress -x -a "text json" -d "the form of the progress"
complete -c vorandel-cli -n $in_convert -l jobs -x -a auto -d "convert up to N inputs at once"
complete -c vorandel-cli -n $in_convert -l no-sandbox -d "run the worker processes without their sandbox"
complete -c vorandel-cli -n $in_convert -s i -r -F -d "an input file"
complete -c vorandel-cli -n $in_convert -l input-options -x -d "option text for each input"
complete -c vorandel-cli -n $in_convert -l options -x -d "option text for the output"
complete -c vorandel-cli -n $in_convert -l log-level -x -a "quiet panic fatal error warning info verbose debug" -d "the log's least level"

complete -c vorandel-cli -n $in_watch -l preset -x -a "(__vorandel_cli_presets)" -d "the preset"
complete -c vorandel-cli -n $in_watch -s o -x -a "(__fish_complete_directories)" -d "the folder of the outputs"
complete -c vorandel-cli -n $in_watch -l if-exists -x -a "number skip overwrite" -d "what to do where an output exists"
complete -c vorandel-cli -n $in_watch -l overwrite -d "replace an existing output"
complete -c vorandel-cli -n $in_watch -l journal -r -F -d "the journal of the run"
complete -c vorandel-cli -n $in_watch -l stopped -x -a "keep remove" -d "what a stop leaves of its output"
complete -c vorandel-cli -n $in_watch -l progress -x -a "text json" -d "the form of the progress"
complete -c vorandel-cli -n $in_watch -l jobs -x -a auto -d "convert up to N inputs at once"
complete -c vorandel-cli -n $in_watch -l no-sandbox -d "run the worker processes without their sandbox"
complete -c vorandel-cli -n $in_watch -l settle -x -d "the seconds a file's size stays the same before it is taken"

complete -c vorandel-cli -n $in_frame -l at -x -d "the time of the picture in seconds"
complete -c vorandel-cli -n $in_frame -l stream -x -d "the number of the video stream"
complete -c vorandel-cli -n $in_frame -l overwrite -d "replace an existing OUTPUT"

complete -c vorandel-cli -n "$in_journal; and not __fish_seen_subcommand_from summary merge" -a "summary merge"
complete -c vorandel-cli -n $in_journal -l files-from -r -F -d "the list of the inputs"
complete -c vorandel-cli -n $in_journal -s 0 -d "the names of --files-from end with NUL bytes"

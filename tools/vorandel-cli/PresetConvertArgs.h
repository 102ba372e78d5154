// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert --preset": the preset, what happens to an existing
// output, the output folder, the progress format, how many inputs convert at once, the inputs
// (also from a list file) and the share of them this task takes, the journal and whether the run
// resumes from it, and what becomes of a stopped conversion's file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AVCodecs.h"
#include "CliOptions.h"
#include "ProgressText.h"
#include "Shard.h"

// What happens when an output's name is taken.
enum TIfExists {
  ieNumber,     // the first free NAME-1, NAME-2, ... is taken
  ieSkip,       // the input is not converted ("Skipped")
  ieOverwrite,  // the file is replaced
};

struct TPresetConvertArgs {
  const TheAVCodec* Preset = nullptr;
  TIfExists IfExists = ieNumber;
  std::string OutputFolder;
  std::vector<std::string> Inputs;
  std::string FilesFrom;      // a file of input names, "-" for standard input; empty: none
  bool NulSeparated = false;  // its names end with NUL bytes instead of line ends
  std::string Journal;        // empty: none
  bool Resume = false;        // inputs the journal shows done are passed over
  bool KeepStopped = true;    // a stopped conversion's file is kept (as far as it got)
  // An input folder's files keep their folders below it under the output folder.
  bool KeepTree = false;
  TProgressFormat Progress = pfText;
  bool Sandbox = true;  // the worker processes are sandboxed (--no-sandbox: not)
  int Jobs = 1;         // inputs converted at the same time, 1 to cMaxJobs
  TShard Shard;         // the inputs this task takes of the list
};

// Adds the names of --files-from to the inputs; false with the reason in AError when the file
// cannot be read.
bool ReadFilesFrom(TPresetConvertArgs& AArgs, std::string& AError);

// The most inputs converted at once.
inline constexpr int cMaxJobs = 64;

// True when the arguments of "convert" name a preset, so that they take this form.
bool NamesPreset(const std::vector<std::string>& AArgs);

// The options: --preset PRESET, -o OUTPUT_FOLDER, --if-exists WHAT (--overwrite), --progress
// FORMAT, --jobs N, --files-from FILE, -0, --journal FILE, --resume, --stopped WHAT, --shard K/N,
// --keep-tree.
std::span<const TCliOption<TPresetConvertArgs>> PresetConvertOptions();

// Reads "--preset PRESET [OPTION]... -o OUTPUT_FOLDER INPUT..." (after "--" every argument is
// an input; with --files-from there may be none). The preset is found by MatchPreset; several
// candidates are listed in AError, one per line; for an unknown name AError suggests the nearest
// presets, if any is near.
TCliParse ParsePresetConvertArgs(const std::vector<std::string>& AArgs, TPresetConvertArgs& AResult,
                                 std::string& AError);

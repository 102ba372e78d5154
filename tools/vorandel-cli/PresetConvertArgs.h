// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert --preset": the preset, the overwrite choice, the output
// folder, the progress format, how many inputs convert at once, the inputs and the share of
// them this task takes.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "AVCodecs.h"
#include "CliOptions.h"
#include "ProgressText.h"
#include "Shard.h"

struct TPresetConvertArgs {
  const TheAVCodec* Preset = nullptr;
  bool Overwrite = false;
  std::string OutputFolder;
  std::vector<std::string> Inputs;
  TProgressFormat Progress = pfText;
  int Jobs = 1;  // inputs converted at the same time, 1 to cMaxJobs
  TShard Shard;  // the inputs this task takes of the list
};

// The most inputs converted at once.
inline constexpr int cMaxJobs = 64;

// True when the arguments of "convert" name a preset, so that they take this form.
bool NamesPreset(const std::vector<std::string>& AArgs);

// The options: --preset PRESET, -o OUTPUT_FOLDER, --overwrite, --progress FORMAT, --jobs N,
// --shard K/N.
std::span<const TCliOption<TPresetConvertArgs>> PresetConvertOptions();

// Reads "--preset PRESET [OPTION]... -o OUTPUT_FOLDER INPUT..." (after "--" every argument is
// an input). The preset is found by MatchPreset; several candidates are listed in AError, one
// per line.
TCliParse ParsePresetConvertArgs(const std::vector<std::string>& AArgs, TPresetConvertArgs& AResult,
                                 std::string& AError);

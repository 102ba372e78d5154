// The arguments of "vorandel-cli convert --preset": the preset, the overwrite choice, the output
// folder, the progress format and the inputs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "AVCodecs.h"
#include "CliOptions.h"
#include "ProgressText.h"

struct TPresetConvertArgs {
  const TheAVCodec* Preset = nullptr;
  bool Overwrite = false;
  std::string OutputFolder;
  std::vector<std::string> Inputs;
  TProgressFormat Progress = pfText;
};

// True when the arguments of "convert" name a preset, so that they take this form.
bool NamesPreset(const std::vector<std::string>& AArgs);

// The options: --preset PRESET, -o OUTPUT_FOLDER, --overwrite, --progress FORMAT.
std::span<const TCliOption<TPresetConvertArgs>> PresetConvertOptions();

// Reads "--preset PRESET [OPTION]... -o OUTPUT_FOLDER INPUT..." (after "--" every argument is
// an input). The preset is found by MatchPreset; several candidates are listed in AError, one
// per line.
TCliParse ParsePresetConvertArgs(const std::vector<std::string>& AArgs, TPresetConvertArgs& AResult,
                                 std::string& AError);

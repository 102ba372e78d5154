// SPDX-License-Identifier: GPL-3.0-or-later
// The arguments of "vorandel-cli convert" with option text.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FFLog.h"
#include "ProgressText.h"

struct TConvertArgs {
  std::string InputOptions;  // option text applied before each input
  std::vector<std::string> Inputs;
  std::string Options;  // option text of the output
  std::string Output;
  TLogLevel LogLevel = llInfo;
  bool Overwrite = false;  // an existing file of the output's name may be replaced
  TProgressFormat Progress = pfText;
  bool Sandbox = true;  // the worker processes are sandboxed (--no-sandbox: not)
};

// The options: -i INPUT (repeated for more inputs), --input-options TEXT, --options TEXT,
// --log-level LEVEL, --overwrite, --progress FORMAT.
std::span<const TCliOption<TConvertArgs>> ConvertOptions();

// Reads "[OPTION]... -i INPUT [-i INPUT2]... OUTPUT": at least one input and exactly one output.
// Without any -i, AError says that the preset or the input is missing (the preset, when an
// option only "convert --preset" has is given).
TCliParse ParseConvertArgs(const std::vector<std::string>& AArgs, TConvertArgs& AResult,
                           std::string& AError);

// SPDX-License-Identifier: GPL-3.0-or-later
// What one row of a batch is converted with: its inputs and where its request comes from, as
// plain values read when the row starts. The window's and "convert --preset"'s rows ask for a
// preset's selections, made into a request with what the probe finds in the input; "convert -i
// ... --options" asks for option text in the engine's vocabulary, a batch of one row.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "FileSystem.h"
#include "PresetRequest.h"

// The preset form: the output goes into the folder, named after the input with the extension.
struct TPresetOrder {
  TPresetSelections Selections;
  TPathFileName OutputFolder;
  std::string Extension;  // ".mp4"
};

// The option-text form: every input is read with the input options, the output is written with
// the output options.
struct TOptionTextOrder {
  std::string InputOptions;
  std::string OutputOptions;
  TPathFileName Output;
};

struct TRowOrder {
  std::vector<TPathFileName> Inputs;  // the first is the row's input; option text may add more
  std::variant<TPresetOrder, TOptionTextOrder> Request;
  // Whether an existing file of the output's name is replaced: else the preset form takes the
  // next free "-N" name and the option-text form fails.
  bool Overwrite = false;
  // The batch's inputs still to convert after this row and those of the rows converting
  // meanwhile: the output never replaces them (the runner fills them in).
  std::vector<TPathFileName> PendingInputs;
};

// SPDX-License-Identifier: GPL-3.0-or-later
// What one row of a batch is converted with: its inputs and where its request comes from, as
// plain values read when the row starts. The window's and "convert --preset"'s rows ask for a
// preset's selections, made into a request with what the probe finds in the input; "convert -i
// ... --options" asks for option text in the engine's vocabulary, a batch of one row.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "FileSystem.h"
#include "PresetRequest.h"

// The preset form: the output goes into the folder (below it into SubFolder, when one is given,
// made when it is missing), named after the input with the extension.
struct TPresetOrder {
  TPresetSelections Selections;
  TPathFileName OutputFolder;
  std::string Extension;  // ".mp4"
  TPathFileName SubFolder{};
};
// The folder the preset form's output goes into: the output folder, or its SubFolder below it.
TPathFileName OutputFolderOf(const TPresetOrder& APreset);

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
  // A row whose output's name is taken (also by an earlier row of the batch) is not converted:
  // it ends "Skipped" (SkippedOutputOf).
  bool SkipExisting = false;
  // The file an earlier run converted the row's input into (a journal says so, and it is there as
  // it was written): the row is not converted, it ends "Skipped".
  TPathFileName DoneEarlier;
  // The preset form: the file an earlier run of the row's input left stopped or unfinished (a
  // journal says so): replaced instead of numbered (RowOutputName).
  TPathFileName OwnEarlier;
  // A stopped conversion's file goes in place (as far as it got); otherwise it is removed.
  bool KeepStopped = true;
  // Files the output never replaces: the source's own (a journal), to which the runner adds the
  // inputs of every row of the batch, converted, refused, to come or converting.
  std::vector<TPathFileName> ProtectedInputs;
  // The runner fills this in. The outputs the batch's rows wrote or are writing: the preset form
  // never takes one of their names (RowOutputName).
  std::vector<TPathFileName> ReservedOutputs;
};

// The file a row is passed over for, read before it is prepared: DoneEarlier; or with
// SkipExisting, the output's own name (the preset form's folder, input name and extension; the
// option text's output) when it is reserved, or taken by a file that is not OwnEarlier. None
// when the row is converted.
std::optional<TPathFileName> SkippedOutputOf(const TRowOrder& AOrder);

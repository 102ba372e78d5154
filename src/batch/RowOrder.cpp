// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a row is passed over because its output is there already.
#include "RowOrder.h"

#include "OutputPath.h"

TPathFileName OutputFolderOf(const TPresetOrder& APreset) {
  return APreset.SubFolder.empty()
             ? APreset.OutputFolder
             : IncludeTrailingPathDelimiter(APreset.OutputFolder) + APreset.SubFolder;
}

std::optional<TPathFileName> SkippedOutputOf(const TRowOrder& AOrder) {
  if (!AOrder.DoneEarlier.empty()) return AOrder.DoneEarlier;
  if (!AOrder.SkipExisting || AOrder.Inputs.empty()) return std::nullopt;
  const auto* preset = std::get_if<TPresetOrder>(&AOrder.Request);
  const TPathFileName plain =
      preset ? OutputPathOf(OutputFolderOf(*preset), AOrder.Inputs.front(), preset->Extension, true)
             : std::get<TOptionTextOrder>(AOrder.Request).Output;
  if (IsReservedName(plain, AOrder.ReservedOutputs)) return plain;
  // An earlier run's unfinished file of the row is replaced, not taken for a finished one.
  if (NameTaken(plain) && !IsReservedName(plain, {AOrder.OwnEarlier})) return plain;
  return std::nullopt;
}

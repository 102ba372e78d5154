// SPDX-License-Identifier: GPL-3.0-or-later
// Where a batch's requests come from: for each row, the file the batch reads and what the row is
// converted with, read when the row starts. The window reads its lists then; the command line's
// are fixed for the whole batch.
#pragma once

#include <functional>

#include "RowOrder.h"
#include "RowRecord.h"

struct TRequestSource {
  // The file the batch reads for the row (the window: its caption without surrounding blanks).
  std::function<TPathFileName(const TRowRecord& ARow)> InputOf;
  // What the row is converted with (its ProtectedInputs and ReservedOutputs are the runner's to
  // fill in).
  std::function<TRowOrder(const TRowRecord& ARow)> OrderOf;
};

// "convert --preset": every row with the same selections, into the same folder.
TRequestSource FixedPresetSource(const TPresetOrder& APreset, bool AOverwrite);
// "convert -i ... --options": the batch's one row reads AInputs and writes the option text's
// output.
TRequestSource OptionTextSource(const std::vector<TPathFileName>& AInputs,
                                const TOptionTextOrder& AText, bool AOverwrite);

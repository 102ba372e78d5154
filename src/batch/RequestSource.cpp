// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's request sources.
#include "RequestSource.h"

namespace {

// Both sources read each row's input as its Input field was stored, without trimming blanks.
TPathFileName AsAdded(const TRowRecord& ARow) {
  return ARow.Input;
}

}  // namespace

TRequestSource FixedPresetSource(const TPresetOrder& APreset, bool AOverwrite) {
  // Preset and overwrite flag are captured by value, so every row gets the same request with only
  // its own input.
  return {AsAdded, [APreset, AOverwrite](const TRowRecord& ARow) {
            TRowOrder order;
            order.Inputs = {ARow.Input};
            order.Request = APreset;
            order.Overwrite = AOverwrite;
            return order;
          }};
}

TRequestSource OptionTextSource(const std::vector<TPathFileName>& AInputs,
                                const TOptionTextOrder& AText, bool AOverwrite) {
  // The row argument is ignored: any row reads all of AInputs with the same option text.
  return {AsAdded, [AInputs, AText, AOverwrite](const TRowRecord&) {
            TRowOrder order;
            order.Inputs = AInputs;
            order.Request = AText;
            order.Overwrite = AOverwrite;
            return order;
          }};
}

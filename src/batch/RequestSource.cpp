// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's request sources.
#include "RequestSource.h"

namespace {

TPathFileName AsAdded(const TRowRecord& ARow) {
  return ARow.Input;
}

}  // namespace

TRequestSource FixedPresetSource(const TPresetOrder& APreset, bool AOverwrite) {
  return {AsAdded, [APreset, AOverwrite](const TRowRecord& ARow) {
            return TRowOrder{{ARow.Input}, APreset, AOverwrite, {}};
          }};
}

TRequestSource OptionTextSource(const std::vector<TPathFileName>& AInputs,
                                const TOptionTextOrder& AText, bool AOverwrite) {
  return {AsAdded, [AInputs, AText, AOverwrite](const TRowRecord&) {
            return TRowOrder{AInputs, AText, AOverwrite, {}};
          }};
}

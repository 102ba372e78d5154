// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing an output preset: the setting lists it gives the window, and the two list handlers.
#include "SettingChoices.h"

#include <algorithm>
#include <cctype>

namespace {

// Empty text never matches, so a preset without a default gives -1 (no row), even when one of the
// rows is empty.
int RowOf(TChoiceRows ARows, std::string_view AText) {
  if (AText.empty()) return -1;
  auto it = std::find(ARows.begin(), ARows.end(), AText);
  return it == ARows.end() ? -1 : static_cast<int>(it - ARows.begin());
}

// A kept list gives the default TListChoice, which leaves the window's list as it is.
TListChoice ChoiceOf(const TListPreset& APreset) {
  if (APreset.Kept) return {};
  return {false, APreset.Rows, RowOf(APreset.Rows, APreset.Default)};
}

std::string LowerCase(std::string_view AText) {
  std::string result(AText);
  // Each char is cast to unsigned char first, because std::tolower on a negative char value is
  // undefined.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

TSettingChoices SettingChoicesOf(const TheAVCodec& AEntry) {
  const TPresetLists* lists = PresetListsOf(AEntry.Number);
  // Either a separator or an entry without lists keeps all nine lists.
  if (AEntry.Number == cSeparatorNumber || lists == nullptr) return {};
  return {ChoiceOf(lists->VideoCodec),   ChoiceOf(lists->VideoSize),
          ChoiceOf(lists->VideoBitrate), ChoiceOf(lists->VideoFramerate),
          ChoiceOf(lists->AudioCodec),   ChoiceOf(lists->AudioBitrate),
          ChoiceOf(lists->SamplingRate), ChoiceOf(lists->AudioChannels),
          ChoiceOf(lists->AspectRatio)};
}

TFormatChange ChooseOutputFormat(TOutputFormatState& AState, std::int32_t AIndex,
                                 std::string_view AText) {
  TFormatChange change;
  // A refused separator leaves LastFormatIndex and CurrentOutputFormat untouched, so the caller
  // can select the previous row again.
  if (IsSeparatorText(AText)) {
    change.Refused = true;
    return change;
  }
  if (const TheAVCodec* entry = FindAVCodec(AText)) {
    AState.CurrentOutputFormat = entry->OutFormat;
    change.Choices = SettingChoicesOf(*entry);
  }
  // Text that matches no entry is still accepted as the current row, with every list kept and
  // CurrentOutputFormat unchanged.
  AState.LastFormatIndex = AIndex;
  return change;
}

std::optional<int> AudioCodecRowForVideoCodec(std::string_view AVideoCodec, int AAudioCodecRows) {
  const std::string codec = LowerCase(AVideoCodec);
  int row;
  if (codec == "mpeg4" || codec == "h264") {
    row = 0;
  } else if (codec == "divx" || codec == "xvid") {
    row = 1;
  } else {
    return std::nullopt;
  }
  // Example: "XviD" lowercases to "xvid" and gives row 1. With only one audio codec row the result
  // is -1, which selects no row instead of leaving the list alone.
  return row < AAudioCodecRows ? row : -1;
}

std::optional<int> VideoSizeRowForFramerate(std::string_view AComboText,
                                            std::string_view AFramerate) {
  const TheAVCodec* entry = FindAVCodec(AComboText);
  const TPresetLists* lists = entry ? PresetListsOf(entry->Number) : nullptr;
  // Only entries with a PAL frame size take part. "Auto" counts as PAL here, any other text picks
  // OtherSize, and a size that is not in the list gives -1.
  if (lists == nullptr || lists->PalSize.empty()) return std::nullopt;
  const bool pal = AFramerate == "Auto" || AFramerate == "PAL";
  return RowOf(lists->VideoSize.Rows, pal ? lists->PalSize : lists->OtherSize);
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A row's request fitted to its source: disc norms and frame sizes the encoder takes.
#include "SourceFit.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "AVCodecs.h"
#include "ChoiceLists.h"
#include "FrameSize.h"
#include "TextFormat.h"

namespace {

constexpr std::string_view cOriginalVideoSize = "Original Video Size";
constexpr std::string_view cDvdComboText = "DVD - DVD Mpeg2 Format (*.mpg)";

struct TNormRate {
  double Rate;
  bool Pal;
};
// The 1001 denominators give the 480-line rates 23.976, 29.97 and 59.94.
constexpr TNormRate cNormRates[] = {
    {25, true},
    {50, true},
    {24000.0 / 1001, false},
    {30000.0 / 1001, false},
    {60000.0 / 1001, false},
};

// The rate each norm's frame-rate row gives.
constexpr const char* cPalRate = "25";
constexpr const char* cNtscRate = "29.97";

// Codecs that take only frame sizes of a multiple.
struct TSizeMultiple {
  std::string_view Codec;
  int Multiple;
};
constexpr TSizeMultiple cSizeMultiples[] = {{"libx264", 2}, {"wmv2", 2}, {"h263", 4}};

}  // namespace

// Starts at 25 and replaces only on a strictly smaller distance, so a tie keeps the earlier entry.
// Example: 27.5 is 2.47 from 29.97 and 2.5 from 25, so it counts as NTSC.
bool IsPalRate(double AFrameRate) {
  const TNormRate* nearest = &cNormRates[0];
  for (const TNormRate& r : cNormRates)
    if (std::fabs(AFrameRate - r.Rate) < std::fabs(AFrameRate - nearest->Rate)) nearest = &r;
  return nearest->Pal;
}

void FitDiscNorm(TOutputOptions& AOptions, const TPresetSelections& ASelections,
                 const TSourceVideo& ASource) {
  const TheAVCodec* entry = FindAVCodec(ASelections.ComboText);
  const TPresetLists* lists = entry ? PresetListsOf(entry->Number) : nullptr;
  if (!lists || lists->PalSize.empty()) return;
  const std::string_view row = ASelections.VideoFramerate;
  bool pal;
  // A rate of 0 or less (unknown) gives the 480-line norm.
  if (row == "Auto")
    pal = ASource.FrameRate > 0 && IsPalRate(ASource.FrameRate);
  else if (row == "PAL" || row == "NTSC")
    pal = row == "PAL";
  else
    return;
  AOptions.FrameRate = pal ? cPalRate : cNtscRate;
  if (ASelections.ComboText == cDvdComboText) AOptions.NormType = pal ? ntPAL : ntNTSC;
  // Only "Auto" moves the frame size, and only when it is one of the entry's two norm sizes; any
  // other size stays.
  if (row != "Auto") return;
  const std::string palSize = FrameSizeToOption(lists->PalSize);
  const std::string ntscSize = FrameSizeToOption(lists->OtherSize);
  if (AOptions.FrameSize == palSize || AOptions.FrameSize == ntscSize)
    AOptions.FrameSize = pal ? palSize : ntscSize;
}

void FitOriginalSize(TOutputOptions& AOptions, const TPresetSelections& ASelections) {
  if (ASelections.VideoSize != cOriginalVideoSize) return;
  int width = 0, height = 0;
  // A frame size that does not read as two integers, such as an empty one, is left unchanged.
  if (std::sscanf(AOptions.FrameSize.c_str(), "%dx%d", &width, &height) != 2) return;
  for (const TSizeMultiple& m : cSizeMultiples)
    if (AOptions.VideoCodec == m.Codec && width >= m.Multiple && height >= m.Multiple) {
      AOptions.FrameSize =
          Format("%dx%d", width / m.Multiple * m.Multiple, height / m.Multiple * m.Multiple);
      return;
    }
}

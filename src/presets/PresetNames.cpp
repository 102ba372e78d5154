// SPDX-License-Identifier: GPL-3.0-or-later
// The names a preset can be asked for by on the command line, besides its exact text, and the
// lookup of a preset by any of them.
#include "PresetNames.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// The presets that meet the rule; the match when there is exactly one.
template <class TRule>
TPresetMatch PresetsWhere(TRule ARule) {
  TPresetMatch match;
  for (const TheAVCodec& entry : AVCodecs)
    if (entry.Number != cSeparatorNumber && ARule(entry)) match.Candidates.push_back(&entry);
  if (match.Candidates.size() == 1) {
    match.Preset = match.Candidates.front();
    match.Candidates.clear();
  }
  return match;
}

}  // namespace

TPresetNames PresetNamesOf(const TheAVCodec& AEntry) {
  if (AEntry.Number == cSeparatorNumber) return {};
  TPresetNames names;
  const std::string_view text = AEntry.ComboText;
  names.Title = text.substr(0, text.rfind(" (*."));
  if (const std::size_t dash = names.Title.find(" - "); dash != std::string_view::npos)
    names.Abbreviation = names.Title.substr(0, dash);
  names.Extension = OutputExtension(AEntry.OutFormat).substr(1);
  return names;
}

TPresetMatch MatchPreset(std::string_view AName) {
  if (const TheAVCodec* exact = FindAVCodec(AName)) return {exact, {}};
  if (AName.empty()) return {};
  const auto found = [](const TPresetMatch& AMatch) {
    return AMatch.Preset || !AMatch.Candidates.empty();
  };
  TPresetMatch match = PresetsWhere(
      [&](const TheAVCodec& AEntry) { return SameIgnoringCase(AEntry.ComboText, AName); });
  if (found(match)) return match;
  match = PresetsWhere([&](const TheAVCodec& AEntry) {
    const TPresetNames names = PresetNamesOf(AEntry);
    return SameIgnoringCase(names.Title, AName) ||
           (!names.Abbreviation.empty() && SameIgnoringCase(names.Abbreviation, AName));
  });
  if (found(match)) return match;
  return PresetsWhere([&](const TheAVCodec& AEntry) {
    return SameIgnoringCase(PresetNamesOf(AEntry).Extension, AName);
  });
}

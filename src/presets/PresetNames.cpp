// SPDX-License-Identifier: GPL-3.0-or-later
// The names a preset can be asked for by on the command line, besides its exact text, and the
// lookup of a preset by any of them.
#include "PresetNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// The short names of the presets, by preset identifier.
constexpr std::pair<std::int32_t, std::string_view> ShortNames[] = {
    {22, "avi"},
    {36, "dvd"},
    {33, "flv"},
    {76, "mkv"},
    {26, "mov"},
    {27, "mp4"},
    {28, "mpeg1"},
    {29, "mpeg2"},
    {32, "swf"},
    {35, "svcd"},
    {34, "vcd"},
    {31, "wmv"},
    {37, "aac"},
    {40, "m4a"},
    {41, "mp3"},
    {42, "ogg"},
    {44, "wav"},
    {45, "wma"},
    {0, "3gp"},
    {1, "3g2"},
    {10, "appletv"},
    {21, "ipad"},
    {18, "iphone"},
    {3, "ipod"},
    {48, "android"},
    {77, "galaxy"},
    {67, "blackberry-mp4"},
    {69, "blackberry-3gp"},
    {53, "psp"},
    {58, "ps3"},
};

std::string_view ShortNameOf(std::int32_t ANumber) {
  for (const auto& [number, name] : ShortNames)
    if (number == ANumber) return name;
  return {};
}

char LowerCase(char AChar) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(AChar)));
}

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char a, char b) {
           return LowerCase(a) == LowerCase(b);
         });
}

// The fewest edits that turn A into B, letters compared in any case: a letter inserted, removed
// or replaced, or two neighbouring letters swapped.
std::size_t EditDistance(std::string_view A, std::string_view B) {
  // Three rows of the table: two before the current one, for the swap.
  std::vector<std::size_t> before(B.size() + 1), previous(B.size() + 1), current(B.size() + 1);
  for (std::size_t j = 0; j <= B.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= A.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= B.size(); ++j) {
      const bool same = LowerCase(A[i - 1]) == LowerCase(B[j - 1]);
      current[j] =
          std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && LowerCase(A[i - 1]) == LowerCase(B[j - 2]) &&
          LowerCase(A[i - 2]) == LowerCase(B[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[B.size()];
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

// The presets with a name nearest to AName, when one is near enough.
std::vector<const TheAVCodec*> NearestPresets(std::string_view AName) {
  const std::size_t allowed = AName.size() <= 4 ? 1 : 2;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  std::vector<const TheAVCodec*> nearest;
  for (const TheAVCodec& entry : AVCodecs) {
    if (entry.Number == cSeparatorNumber) continue;
    const TPresetNames names = PresetNamesOf(entry);
    const std::string_view firstPart = names.ShortName.substr(0, names.ShortName.find('-'));
    std::size_t edits = std::numeric_limits<std::size_t>::max();
    for (std::string_view name :
         {names.ShortName, firstPart, names.Abbreviation, names.Title, entry.ComboText})
      if (!name.empty()) edits = std::min(edits, EditDistance(AName, name));
    if (edits > allowed || edits > fewest) continue;
    if (edits < fewest) nearest.clear();
    fewest = edits;
    nearest.push_back(&entry);
  }
  return nearest;
}

}  // namespace

TPresetNames PresetNamesOf(const TheAVCodec& AEntry) {
  if (AEntry.Number == cSeparatorNumber) return {};
  TPresetNames names;
  names.ShortName = ShortNameOf(AEntry.Number);
  const std::string_view text = AEntry.ComboText;
  names.Title = text.substr(0, text.rfind(" (*."));
  if (const std::size_t dash = names.Title.find(" - "); dash != std::string_view::npos)
    names.Abbreviation = names.Title.substr(0, dash);
  names.Extension = OutputExtension(AEntry.OutFormat).substr(1);
  return names;
}

TPresetMatch MatchPreset(std::string_view AName) {
  if (const TheAVCodec* exact = FindAVCodec(AName)) return {exact, {}, {}};
  if (AName.empty()) return {};
  const auto found = [](const TPresetMatch& AMatch) {
    return AMatch.Preset || !AMatch.Candidates.empty();
  };
  TPresetMatch match = PresetsWhere(
      [&](const TheAVCodec& AEntry) { return SameIgnoringCase(AEntry.ComboText, AName); });
  if (found(match)) return match;
  match = PresetsWhere([&](const TheAVCodec& AEntry) {
    const TPresetNames names = PresetNamesOf(AEntry);
    return SameIgnoringCase(names.ShortName, AName) || SameIgnoringCase(names.Title, AName) ||
           (!names.Abbreviation.empty() && SameIgnoringCase(names.Abbreviation, AName));
  });
  if (found(match)) return match;
  match = PresetsWhere([&](const TheAVCodec& AEntry) {
    return SameIgnoringCase(PresetNamesOf(AEntry).Extension, AName);
  });
  if (found(match)) return match;
  match = PresetsWhere([&](const TheAVCodec& AEntry) {
    const std::string_view shortName = PresetNamesOf(AEntry).ShortName;
    return SameIgnoringCase(shortName.substr(0, shortName.find('-')), AName);
  });
  if (!found(match)) match.Suggestions = NearestPresets(AName);
  return match;
}

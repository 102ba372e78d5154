// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the presets and the lookup by name, over the real catalogue.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PresetNames.h"

namespace {

TEST(PresetNames, AreTheShortNameTheAbbreviationTheTitleAndTheExtension) {
  const struct {
    std::size_t Pos;
    const char* ShortName;
    const char* Abbreviation;
    const char* Title;
    const char* Extension;
  } cases[] = {
      {3, "mkv", "MKV", "MKV - Matroska Video", "mkv"},
      {6, "mpeg1", "", "MPEG-1 Movie", "mpg"},
      {12, "", "", "", ""},  // a separator
      {20, "3gp", "3GP", "3GP - Mobile Video Format", "3gp"},
      {22, "appletv", "", "Apple TV", "mp4"},
      {28, "blackberry-mp4", "", "BlackBerry MPEG-4 Video", "mp4"},
      {30, "psp", "", "PSP Video", "mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pos);
    const TPresetNames names = PresetNamesOf(AVCodecs[c.Pos]);
    EXPECT_EQ(names.ShortName, c.ShortName);
    EXPECT_EQ(names.Abbreviation, c.Abbreviation);
    EXPECT_EQ(names.Title, c.Title);
    EXPECT_EQ(names.Extension, c.Extension);
  }
}

// Every preset can be asked for by its short name, its title and its abbreviation in any case:
// no name of one preset is a name of another.
TEST(PresetNames, EveryPresetIsFoundByEachOfItsNames) {
  std::set<std::string_view> shortNames;
  for (const TheAVCodec& entry : AVCodecs) {
    if (entry.Number == cSeparatorNumber) continue;
    const TPresetNames names = PresetNamesOf(entry);
    // Each of the 30 has a short name of its own, in lower case, without blanks.
    EXPECT_FALSE(names.ShortName.empty()) << entry.ComboText;
    EXPECT_TRUE(shortNames.insert(names.ShortName).second) << names.ShortName;
    for (char c : names.ShortName)
      EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) ||
                  std::isdigit(static_cast<unsigned char>(c)) || c == '-')
          << names.ShortName;
    std::vector<std::string> asked{std::string(names.ShortName), std::string(names.Title)};
    if (!names.Abbreviation.empty()) asked.emplace_back(names.Abbreviation);
    for (std::string name : asked) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const TPresetMatch match = MatchPreset(name);
      EXPECT_EQ(match.Preset, &entry) << name;
      EXPECT_TRUE(match.Candidates.empty()) << name;
    }
  }
  EXPECT_EQ(shortNames.size(), 30u);
}

// A name no preset has gets the presets of the nearest names, when they are near.
TEST(PresetNames, AnUnknownNameGetsTheNearestPresetsSuggested) {
  const struct {
    const char* Name;
    std::vector<std::string> Suggestions;
  } cases[] = {
      {"pps", {"PSP Video (*.mp4)"}},  // two neighbours swapped
      {"ipdo", {"iPod (*.mp4)"}},
      {"ipd", {"iPad (*.mp4)", "iPod (*.mp4)"}},  // as near to both
      {"Blakberry", {"BlackBerry MPEG-4 Video (*.mp4)", "BlackBerry 3GP Video (*.3gp)"}},
      {"blackbery-3gp", {"BlackBerry 3GP Video (*.3gp)"}},
      {"andriod", {"MP4 for Android (*.mp4)"}},
      {"apple tvv", {"Apple TV (*.mp4)"}},
      {"MP4 - MPEG4 Vidoe (*.mp4)", {"MP4 - MPEG4 Video (*.mp4)"}},
      // Too far: two edits in a short name, three in a long one.
      {"pqq", {}},
      {"andrxyz", {}},
      {"nothing", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPresetMatch match = MatchPreset(c.Name);
    EXPECT_EQ(match.Preset, nullptr);
    EXPECT_TRUE(match.Candidates.empty());
    std::vector<std::string> suggested;
    for (const TheAVCodec* entry : match.Suggestions) suggested.emplace_back(entry->ComboText);
    EXPECT_EQ(suggested, c.Suggestions);
  }
  // A name that is found suggests nothing.
  EXPECT_TRUE(MatchPreset("psp").Suggestions.empty());
  EXPECT_TRUE(MatchPreset("mpg").Suggestions.empty());
}

TEST(PresetNames, TheFirstRuleAnyPresetMeetsDecides) {
  const struct {
    const char* Name;
    const char* Preset;  // empty: no single preset
    std::vector<std::string> Candidates;
  } cases[] = {
      {"iPod (*.mp4)", "iPod (*.mp4)", {}},
      {"ipod (*.MP4)", "iPod (*.mp4)", {}},
      {"ipod", "iPod (*.mp4)", {}},
      {"mkv", "MKV - Matroska Video (*.mkv)", {}},
      {"mp3", "MP3 - Mpeg Layer3 Audio (*.mp3)", {}},
      {"Apple TV", "Apple TV (*.mp4)", {}},
      {"mp4 for android", "MP4 for Android (*.mp4)", {}},
      // An extension only one preset has.
      {"WMA", "WMA - Windows Media Audio (*.wma)", {}},
      // A name wins over an extension several presets share.
      {"mp4", "MP4 - MPEG4 Video (*.mp4)", {}},
      {"3GP", "3GP - Mobile Video Format (*.3gp)", {}},
      {"vcd", "VCD (*.mpg)", {}},
      {"mpg",
       "",
       {"DVD - DVD Mpeg2 Format (*.mpg)", "MPEG-1 Movie (*.mpg)", "MPEG-2 Movie (*.mpg)",
        "SVCD (*.mpg)", "VCD (*.mpg)"}},
      // Short names, and the first part of several short names.
      {"PSP", "PSP Video (*.mp4)", {}},
      {"blackberry-3gp", "BlackBerry 3GP Video (*.3gp)", {}},
      {"galaxy", "Samsung Galaxy Series (*.mp4)", {}},
      {"blackberry", "", {"BlackBerry MPEG-4 Video (*.mp4)", "BlackBerry 3GP Video (*.3gp)"}},
      // Not a name: a part of one, an extension with its dot, spaces around, the separator.
      {"ip", "", {}},
      {"blackberry-", "", {}},
      {".mp4", "", {}},
      {" mkv", "", {}},
      {"", "", {}},
      {"              -----------------------------------------", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPresetMatch match = MatchPreset(c.Name);
    if (*c.Preset) {
      ASSERT_NE(match.Preset, nullptr);
      EXPECT_EQ(match.Preset->ComboText, c.Preset);
    } else {
      EXPECT_EQ(match.Preset, nullptr);
    }
    std::vector<std::string> candidates;
    for (const TheAVCodec* entry : match.Candidates) candidates.emplace_back(entry->ComboText);
    EXPECT_EQ(candidates, c.Candidates);
  }
}

}  // namespace

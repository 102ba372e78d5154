// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the presets and the lookup by name, over the real catalogue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresetNames.h"

namespace {

TEST(PresetNames, AreTheAbbreviationTheTitleAndTheExtension) {
  const struct {
    std::size_t Pos;
    const char* Abbreviation;
    const char* Title;
    const char* Extension;
  } cases[] = {
      {3, "MKV", "MKV - Matroska Video", "mkv"},
      {6, "", "MPEG-1 Movie", "mpg"},
      {12, "", "", ""},  // a separator
      {20, "3GP", "3GP - Mobile Video Format", "3gp"},
      {22, "", "Apple TV", "mp4"},
      {28, "", "BlackBerry MPEG-4 Video", "mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Pos);
    const TPresetNames names = PresetNamesOf(AVCodecs[c.Pos]);
    EXPECT_EQ(names.Abbreviation, c.Abbreviation);
    EXPECT_EQ(names.Title, c.Title);
    EXPECT_EQ(names.Extension, c.Extension);
  }
}

// Every preset can be asked for by its title and its abbreviation in any case: no name of one
// preset is a name of another.
TEST(PresetNames, EveryPresetIsFoundByEachOfItsNames) {
  for (const TheAVCodec& entry : AVCodecs) {
    if (entry.Number == cSeparatorNumber) continue;
    const TPresetNames names = PresetNamesOf(entry);
    std::vector<std::string> asked{std::string(names.Title)};
    if (!names.Abbreviation.empty()) asked.emplace_back(names.Abbreviation);
    for (std::string name : asked) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const TPresetMatch match = MatchPreset(name);
      EXPECT_EQ(match.Preset, &entry) << name;
      EXPECT_TRUE(match.Candidates.empty()) << name;
    }
  }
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
      // Not a name: a part of one, an extension with its dot, spaces around, the separator.
      {"blackberry", "", {}},
      {"ip", "", {}},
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

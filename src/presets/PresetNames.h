// SPDX-License-Identifier: GPL-3.0-or-later
// The names a preset can be asked for by on the command line, besides its exact text, and the
// lookup of a preset by any of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "AVCodecs.h"

// The names of a preset, from its catalogue row: its short name, one word or a few joined by "-"
// in lower case ("mkv", "ipod", "blackberry-3gp"), unique, from the one table of short names;
// the abbreviation before " - " ("MKV"), if any; the title, the text before " (*."
// ("MKV - Matroska Video", "iPod"); and the extension, its format code in lower case ("mkv").
// Nothing for a separator row.
struct TPresetNames {
  std::string_view ShortName;
  std::string_view Abbreviation;
  std::string_view Title;
  std::string Extension;
};
TPresetNames PresetNamesOf(const TheAVCodec& AEntry);

// How a name found presets: one (Preset), several (Candidates, in catalogue order) or none; for
// none, the presets whose names are nearest to it, if any is near (Suggestions, in catalogue
// order).
struct TPresetMatch {
  const TheAVCodec* Preset = nullptr;
  std::vector<const TheAVCodec*> Candidates;
  std::vector<const TheAVCodec*> Suggestions;
};

// The preset a name asks for. The first of these that any preset meets decides: its exact text;
// its text in any case; its short name, abbreviation or title in any case; its extension in any
// case; the part of its short name before the first "-" in any case ("blackberry"). One preset
// meeting it is the match, several are the candidates. So a preset's own name wins over an
// extension that several presets share: "mp4" is "MP4 - MPEG4 Video (*.mp4)", while "mpg" has
// five candidates. When none meets any, the suggestions are the presets with a name (short name
// or its first part, abbreviation, title or text, in any case) at the fewest edits (a letter
// inserted, removed, replaced, or two neighbours swapped) from it: at most 1 edit for a name of up
// to 4 letters, 2 for a longer one.
TPresetMatch MatchPreset(std::string_view AName);

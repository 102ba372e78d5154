// SPDX-License-Identifier: GPL-3.0-or-later
// The five user settings kept between runs: their names, defaults and read and write rules; and
// beside them the folder the add-files dialog was last left in and how many files a batch may
// convert at once; and the save of a window that leaves the values other windows saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SettingsStore.h"

inline constexpr std::string_view cRegiKey = "Software\\Ombrix\\Vorandel";
inline constexpr std::int32_t cDropDownItemsMin = 26;
inline constexpr std::int32_t cDropDownItemsMax = 47;

// The states of the controls the settings come from; the defaults are the start-up states.
struct TRegiSettings {
  std::string OutputFolder;            // EditOutputFolder
  std::int32_t ComboOutputFormat = 0;  // selected row of ComboOutputFormat, -1 none
  bool Overwrite = false;              // CheckBoxOverWrite
  std::int32_t DropDownItems = 27;     // SpinEdit1, cDropDownItemsMin..cDropDownItemsMax
  std::int32_t LetterBox = 0;          // selected row of ComboLetterBox, -1 none

  friend bool operator==(const TRegiSettings&, const TRegiSettings&) = default;
};

// Applies the stored values to ASettings in the order output folder, output format, overwrite,
// drop-down items, letterbox, as the controls would take them: a missing folder reads as
// empty, a negative index or count is not applied, an index beyond its list selects no row
// (-1), a count is kept within 26..47. A missing value or one of the wrong type stops the
// reading there (what was applied stays applied) and saves ASettings as they then are, which
// also writes the defaults on the first run.
void LoadSettings(TRegiSettings& ASettings);

// Writes the five values ("Overwrite" as 1 or 0). A store that cannot be written is skipped
// silently.
void SaveSettings(const TRegiSettings& ASettings);

// The folder the add-files dialog was last left in, kept beside the five values; empty when
// none is stored (or it is not a string). Reading it never touches the five.
std::string LoadAddFilesFolder();

// "Convert up to N files at once", kept beside the five values as well: 1, one file after the
// other, when none is stored or it is not a number; kept within 1 to cFilesAtOnceMax.
inline constexpr std::int32_t cFilesAtOnceMax = 16;
std::int32_t LoadFilesAtOnce();

// "Keep folder structure", kept beside the five values too: false when none is stored.
bool LoadKeepFolderTree();

// What a window keeps in the store: the five values, the add-files folder, the files at once and
// whether the folder tree is kept.
struct TKeptSettings {
  TRegiSettings Settings;
  std::string AddFilesFolder;
  std::int32_t FilesAtOnce = 1;
  bool KeepFolderTree = false;
};

// What a window read: the store as it was, and the values the window took from it.
struct TSettingsRead {
  TSettingsStore Store{std::string_view()};
  TKeptSettings Values;
};
// The store as it is now, with the values a window took from it.
TSettingsRead SettingsRead(const TKeptSettings& AValues);

// A window's save, with other windows of the program open. Each value (the five as SaveSettings
// writes them, the add-files folder, the files at once) is written when this window changed it
// since ARead, or when no other window saved it since (so the store gets it as this window holds
// it: a count of 100 read as 47 is saved as 47), or when the store lacks it or holds it with the
// other type. So a window that changed nothing keeps what another one saved meanwhile. ARead
// becomes the base of the next save: the values as saved, and of the store what this window
// holds. A store that cannot be written is skipped silently.
void SaveChangedSettings(const TKeptSettings& ASettings, TSettingsRead& ARead);

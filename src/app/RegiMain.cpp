// SPDX-License-Identifier: GPL-3.0-or-later
// The five user settings kept between runs: their names, defaults and read and write rules.
#include "RegiMain.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "AVCodecs.h"
#include "ChoiceLists.h"
#include "Dialogs.h"
#include "SettingsStore.h"

namespace {

constexpr std::string_view cOutputFolder = "Output Folder";
constexpr std::string_view cComboOutputFormat = "ComboOutputFormat";
constexpr std::string_view cOverwrite = "Overwrite";
constexpr std::string_view cDropDownItems = "DropDownItems";
constexpr std::string_view cLetterBox = "LetterBox";
constexpr std::string_view cAddFilesFolder = "Add Files Folder";
constexpr std::string_view cFilesAtOnce = "Files At Once";
constexpr std::string_view cKeepFolderTree = "Keep Folder Tree";
// The values a window keeps.
constexpr std::string_view cWindowValues[] = {cOutputFolder,  cComboOutputFormat, cOverwrite,
                                              cDropDownItems, cLetterBox,         cAddFilesFolder,
                                              cFilesAtOnce,   cKeepFolderTree};

// A drop-down list given a row index: rows beyond the list leave it without a selection.
std::int32_t RowWithin(std::int32_t ARow, std::size_t ARowCount) {
  return static_cast<std::size_t>(ARow) < ARowCount ? ARow : -1;
}

// Applies the stored values in order; false at the first value that is missing or of the
// wrong type (a missing folder is not an error).
bool ApplyStoredSettings(const TSettingsStore& AStore, TRegiSettings& ASettings) {
  if (AStore.TypeOf(cOutputFolder) == stInteger) return false;
  ASettings.OutputFolder = AStore.ReadString(cOutputFolder).value_or("");

  const std::optional<std::int32_t> format = AStore.ReadInteger(cComboOutputFormat);
  if (!format) return false;
  if (*format >= 0) ASettings.ComboOutputFormat = RowWithin(*format, AVCodecs.size());

  const std::optional<std::int32_t> overwrite = AStore.ReadInteger(cOverwrite);
  if (!overwrite) return false;
  ASettings.Overwrite = *overwrite != 0;

  const std::optional<std::int32_t> items = AStore.ReadInteger(cDropDownItems);
  if (!items) return false;
  if (*items >= 0)
    ASettings.DropDownItems = std::clamp(*items, cDropDownItemsMin, cDropDownItemsMax);

  const std::optional<std::int32_t> letterBox = AStore.ReadInteger(cLetterBox);
  if (!letterBox) return false;
  if (*letterBox >= 0) ASettings.LetterBox = RowWithin(*letterBox, LetterBoxRows.size());
  return true;
}

void WriteSettings(TSettingsStore& AStore, const TRegiSettings& ASettings) {
  AStore.WriteString(cOutputFolder, ASettings.OutputFolder);
  AStore.WriteInteger(cComboOutputFormat, ASettings.ComboOutputFormat);
  AStore.WriteInteger(cOverwrite, ASettings.Overwrite ? 1 : 0);
  AStore.WriteInteger(cDropDownItems, ASettings.DropDownItems);
  AStore.WriteInteger(cLetterBox, ASettings.LetterBox);
}

// The value AName of two stores is the same: missing in both, or of one type and equal.
bool SameValue(const TSettingsStore& A, const TSettingsStore& B, std::string_view AName) {
  return A.TypeOf(AName) == B.TypeOf(AName) && A.ReadString(AName) == B.ReadString(AName) &&
         A.ReadInteger(AName) == B.ReadInteger(AName);
}

// The values of a window as the store holds them, in a store of no file.
TSettingsStore ValuesStore(const TKeptSettings& AValues) {
  TSettingsStore store{std::string_view()};
  WriteSettings(store, AValues.Settings);
  store.WriteString(cAddFilesFolder, AValues.AddFilesFolder);
  store.WriteInteger(cFilesAtOnce, AValues.FilesAtOnce);
  store.WriteInteger(cKeepFolderTree, AValues.KeepFolderTree ? 1 : 0);
  return store;
}

// Writes the value AName of AFrom into ATo (a missing value is left as ATo holds it).
void CopyValue(const TSettingsStore& AFrom, TSettingsStore& ATo, std::string_view AName) {
  if (const std::optional<std::string> text = AFrom.ReadString(AName))
    ATo.WriteString(AName, *text);
  else if (const std::optional<std::int32_t> number = AFrom.ReadInteger(AName))
    ATo.WriteInteger(AName, *number);
}

// Writes the store; a file there that is not the store's own is left as it is and the user is
// told once. An unwritable store is skipped without a word.
void Save(const TSettingsStore& AStore) {
  static bool told = false;
  if (AStore.Flush() || AStore.Foreign().empty() || told) return;
  told = true;
  Dialogs().ShowInformation(AStore.Foreign());
}

}  // namespace

void LoadSettings(TRegiSettings& ASettings) {
  if (!ApplyStoredSettings(TSettingsStore(cRegiKey), ASettings)) SaveSettings(ASettings);
}

void SaveSettings(const TRegiSettings& ASettings) {
  TSettingsStore store(cRegiKey);
  WriteSettings(store, ASettings);
  Save(store);
}

std::string LoadAddFilesFolder() {
  return TSettingsStore(cRegiKey).ReadString(cAddFilesFolder).value_or("");
}

std::int32_t LoadFilesAtOnce() {
  const std::optional<std::int32_t> files = TSettingsStore(cRegiKey).ReadInteger(cFilesAtOnce);
  return std::clamp(files.value_or(1), 1, cFilesAtOnceMax);
}

bool LoadKeepFolderTree() {
  return TSettingsStore(cRegiKey).ReadInteger(cKeepFolderTree).value_or(0) != 0;
}

TSettingsRead SettingsRead(const TKeptSettings& AValues) {
  return {TSettingsStore(cRegiKey), AValues};
}

void SaveChangedSettings(const TKeptSettings& ASettings, TSettingsRead& ARead) {
  const TSettingsStore now = ValuesStore(ASettings);
  const TSettingsStore then = ValuesStore(ARead.Values);
  TSettingsStore store(cRegiKey);
  bool changed = false;
  for (std::string_view name : cWindowValues) {
    const bool changedHere = !SameValue(now, then, name);
    const bool changedElsewhere = !SameValue(store, ARead.Store, name);
    const bool whole = store.TypeOf(name) == now.TypeOf(name);
    if ((changedHere || !changedElsewhere || !whole) && !SameValue(store, now, name)) {
      CopyValue(now, store, name);
      changed = true;
    }
  }
  if (changed) Save(store);
  // This window now holds, of each value, what the store holds when it is this window's value;
  // otherwise what it read before (another window's value stays another's).
  for (std::string_view name : cWindowValues)
    if (SameValue(store, now, name)) CopyValue(now, ARead.Store, name);
  ARead.Values = ASettings;
}

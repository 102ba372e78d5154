// SPDX-License-Identifier: GPL-3.0-or-later
// The five stored settings: first run, reading rules, repair of a damaged key, and the font rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../platform/TempConfigFolder.h"
#include "Dialogs.h"
#include "RegiMain.h"
#include "SettingsStore.h"
#include "uVista.h"

// GCC 12 at -O2 warns falsely that the tables' settings strings may be used uninitialized on the
// paths that unwind half-built tables.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Shows a settings record in failure messages.
void PrintTo(const TRegiSettings& A, std::ostream* AOut) {
  *AOut << '{' << A.OutputFolder << ", " << A.ComboOutputFormat << ", " << A.Overwrite << ", "
        << A.DropDownItems << ", " << A.LetterBox << '}';
}

namespace {

// One stored value: a string, an integer, or absent.
struct TStored {
  enum { None, Text, Number } Kind = None;
  std::string String;
  std::int32_t Integer = 0;
};
TStored S(std::string AText) {
  return {TStored::Text, std::move(AText), 0};
}
TStored I(std::int32_t AValue) {
  return {TStored::Number, {}, AValue};
}
// An absent value (a function, not "{}" in the tables: GCC 12 at -O3 warns falsely that the
// string of a braced-empty member may be used uninitialized).
TStored Absent() {
  return {};
}

struct TStoredKey {
  TStored OutputFolder, ComboOutputFormat, Overwrite, DropDownItems, LetterBox;
};

void Store(const TStoredKey& AKey) {
  TSettingsStore store(cRegiKey);
  const std::pair<const char*, const TStored*> values[] = {
      {"Output Folder", &AKey.OutputFolder},
      {"ComboOutputFormat", &AKey.ComboOutputFormat},
      {"Overwrite", &AKey.Overwrite},
      {"DropDownItems", &AKey.DropDownItems},
      {"LetterBox", &AKey.LetterBox}};
  for (const auto& [name, value] : values) {
    if (value->Kind == TStored::Text) store.WriteString(name, value->String);
    if (value->Kind == TStored::Number) store.WriteInteger(name, value->Integer);
  }
  ASSERT_TRUE(store.Flush());
}

// The key holds exactly the values of ASettings, each with its type.
void ExpectStored(const TRegiSettings& ASettings) {
  TSettingsStore store(cRegiKey);
  EXPECT_EQ(store.ReadString("Output Folder"), ASettings.OutputFolder);
  EXPECT_EQ(store.ReadInteger("ComboOutputFormat"), ASettings.ComboOutputFormat);
  EXPECT_EQ(store.ReadInteger("Overwrite"), ASettings.Overwrite ? 1 : 0);
  EXPECT_EQ(store.ReadInteger("DropDownItems"), ASettings.DropDownItems);
  EXPECT_EQ(store.ReadInteger("LetterBox"), ASettings.LetterBox);
}

TEST(RegiMain, FirstRunWritesTheDefaults) {
  TTempConfigFolder config;
  TRegiSettings settings;
  LoadSettings(settings);
  EXPECT_EQ(settings, TRegiSettings());
  ASSERT_TRUE(std::filesystem::exists(config.VorandelFile()));
  ExpectStored({"", 0, false, 27, 0});
  TSettingsStore store(cRegiKey);
  EXPECT_EQ(store.TypeOf("Output Folder"), stString);
  EXPECT_EQ(store.TypeOf("Overwrite"), stInteger);
}

TEST(RegiMain, CompleteKeyIsAppliedAsTheControlsTakeIt) {
  struct TCase {
    TStoredKey Key;
    TRegiSettings Applied;
  };
  // The controls start from {"", 4, false, 27, 1} so that "not applied" shows.
  const TCase cases[] = {
      {{S("/videos"), I(0), I(0), I(27), I(0)}, {"/videos", 0, false, 27, 0}},
      {{S(""), I(31), I(1), I(100), I(1)}, {"", 31, true, 47, 1}},
      {{S("/a"), I(32), I(-7), I(5), I(2)}, {"/a", -1, true, 26, -1}},  // beyond the lists
      {{S("/b"), I(-1), I(0), I(-3), I(-5)}, {"/b", 4, false, 27, 1}},  // negatives not applied
      {{S("/c"), I(12), I(0), I(26), I(0)}, {"/c", 12, false, 26, 0}},
      {{S("/d"), I(2), I(0), I(47), I(0)}, {"/d", 2, false, 47, 0}},
      {{S("/e"), I(2), I(0), I(0), I(0)}, {"/e", 2, false, 26, 0}},
  };
  for (const TCase& c : cases) {
    TTempConfigFolder config;
    Store(c.Key);
    const std::string before = [&] {
      std::ifstream file(config.VorandelFile());
      return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    TRegiSettings settings{"", 4, false, 27, 1};
    LoadSettings(settings);
    EXPECT_EQ(settings, c.Applied);
    std::ifstream file(config.VorandelFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before) << "key rewritten";
  }
}

TEST(RegiMain, LargeDropDownCountReadsAs47AndIsSavedSo) {
  TTempConfigFolder config;
  Store({S("/out"), I(3), I(1), I(100), I(0)});
  TRegiSettings settings;
  LoadSettings(settings);
  EXPECT_EQ(settings.DropDownItems, 47);
  SaveSettings(settings);
  ExpectStored({"/out", 3, true, 47, 0});
}

TEST(RegiMain, DamagedKeyIsRewrittenWithTheStateReached) {
  struct TCase {
    const char* What;
    TStoredKey Key;
    TRegiSettings Reached;  // applied before the damaged value, then stored
  };
  const TCase cases[] = {
      {"Overwrite stored as a string",
       {S("/in/store"), I(5), S("1"), I(40), I(1)},
       {"/in/store", 5, false, 27, 0}},
      {"folder stored as an integer", {I(3), I(5), I(1), I(40), I(1)}, {"", 0, false, 27, 0}},
      {"folder missing, format a string",
       {Absent(), S("5"), I(1), I(40), I(1)},
       {"", 0, false, 27, 0}},
      {"letterbox missing", {S("/x"), I(7), I(1), I(30), Absent()}, {"/x", 7, true, 30, 0}},
      {"count a string", {S("/y"), I(40), I(0), S("30"), I(1)}, {"/y", -1, false, 27, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TTempConfigFolder config;
    Store(c.Key);
    TRegiSettings settings;
    LoadSettings(settings);
    EXPECT_EQ(settings, c.Reached);
    ExpectStored(c.Reached);
  }
}

TEST(RegiMain, UnwritableStoreIsSkippedSilently) {
  TTempConfigFolder config;
  std::ofstream(config.Root() + "/Ombrix") << "a file where the folder belongs";
  TRegiSettings settings;
  EXPECT_NO_THROW(LoadSettings(settings));
  EXPECT_EQ(settings, TRegiSettings());
  settings.OutputFolder = "/z";
  EXPECT_NO_THROW(SaveSettings(settings));
  EXPECT_EQ(TSettingsStore(cRegiKey).TypeOf("Output Folder"), stMissing);
}

// Records the messages the settings give; every other dialog is answered as cancelled.
class TMessageRecorder : public TDialogs {
 public:
  TMessageRecorder() { SetDialogs(this); }
  ~TMessageRecorder() override { SetDialogs(nullptr); }
  void ShowInformation(const std::string& AText) override { Messages.push_back(AText); }
  bool AskConfirmation(const std::string&) override { return false; }
  bool OpenFiles(TOpenDialogRequest&, std::vector<TPathFileName>&) override { return false; }
  bool SaveFile(const TSaveDialogRequest&, TPathFileName&) override { return false; }
  bool BrowseForFolder(const TBrowseFolderRequest&, TPathFileName&) override { return false; }
  void ShellOpen(const std::string&, std::function<void()> AOnFailure) override {
    if (AOnFailure) AOnFailure();
  }
  std::vector<std::string> Messages;
};

// A file over 64 KiB where the settings live is not the store's own: reading finds no values,
// and no save replaces it (what the store could not read would be lost); the user is told once.
TEST(RegiMain, AFileThatIsNotTheStoresOwnIsNeverReplaced) {
  TTempConfigFolder config;
  std::filesystem::create_directories(config.Root() + "/Ombrix");
  const std::string large = "\"Output Folder\"=\"/kept\"\n" + std::string(70 * 1024, ';');
  std::ofstream(config.VorandelFile(), std::ios::binary) << large;
  TMessageRecorder dialogs;
  TRegiSettings settings;
  LoadSettings(settings);  // no values: it would write the defaults
  SaveSettings(settings);
  TSettingsRead read = SettingsRead({settings, "", 1});
  SaveChangedSettings({settings, "/somewhere", 2}, read);
  std::ifstream file(config.VorandelFile(), std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(file), {}) == large)
      << "the file is as it was";
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_TRUE(
      dialogs.Messages[0].starts_with(config.VorandelFile() + ": the settings are not saved"))
      << dialogs.Messages[0];
}

TEST(RegiMain, TheAddFilesFolderLivesBesideTheFiveValues) {
  TTempConfigFolder config;
  EXPECT_EQ(LoadAddFilesFolder(), "");
  Store({S("/out"), I(3), I(1), I(30), I(1)});
  TSettingsRead read = SettingsRead({{"/out", 3, true, 30, 1}, "", 1});
  SaveChangedSettings({{"/out", 3, true, 30, 1}, "/home/me/Videos", 1}, read);
  EXPECT_EQ(LoadAddFilesFolder(), "/home/me/Videos");
  ExpectStored({"/out", 3, true, 30, 1});
  // The five are read and saved as ever; the folder stays.
  TRegiSettings settings;
  LoadSettings(settings);
  EXPECT_EQ(settings, (TRegiSettings{"/out", 3, true, 30, 1}));
  SaveSettings({"/other", 0, false, 27, 0});
  EXPECT_EQ(LoadAddFilesFolder(), "/home/me/Videos");
  // A folder stored as a number reads as none and stops nothing of the five.
  TSettingsStore store(cRegiKey);
  store.WriteInteger("Add Files Folder", 5);
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(LoadAddFilesFolder(), "");
  settings = {};
  LoadSettings(settings);
  EXPECT_EQ(settings, (TRegiSettings{"/other", 0, false, 27, 0}));
}

// "Convert up to N files at once" is stored beside the five, 1 when none or no number is stored,
// within 1 to 16, and touches none of the five.
TEST(RegiMain, TheFilesAtOnceLiveBesideTheFiveValues) {
  TTempConfigFolder config;
  EXPECT_EQ(LoadFilesAtOnce(), 1);
  Store({S("/out"), I(3), I(1), I(30), I(1)});
  TSettingsRead read = SettingsRead({{"/out", 3, true, 30, 1}, "", 1});
  SaveChangedSettings({{"/out", 3, true, 30, 1}, "", 3}, read);
  EXPECT_EQ(LoadFilesAtOnce(), 3);
  ExpectStored({"/out", 3, true, 30, 1});
  SaveSettings({"/other", 0, false, 27, 0});
  EXPECT_EQ(LoadFilesAtOnce(), 3);
  const struct {
    TStored Value;
    std::int32_t Read;
  } cases[] = {{I(16), 16}, {I(100), 16}, {I(0), 1}, {I(-4), 1}, {S("2"), 1}};
  for (const auto& c : cases) {
    TSettingsStore store(cRegiKey);
    if (c.Value.Kind == TStored::Text)
      store.WriteString("Files At Once", c.Value.String);
    else
      store.WriteInteger("Files At Once", c.Value.Integer);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(LoadFilesAtOnce(), c.Read) << c.Value.Integer << c.Value.String;
  }
  TRegiSettings settings;
  LoadSettings(settings);
  EXPECT_EQ(settings, (TRegiSettings{"/other", 0, false, 27, 0}));
}

// Two windows of the program read the same store; the one that saves last writes the values it
// changed and those no other window saved since it read them, so it does not take back what the
// other one saved.
TEST(RegiMain, AWindowSavesWhatItChangedOverWhatAnotherSaved) {
  const TKeptSettings read{{"/read", 3, false, 30, 0}, "/add", 2};
  const struct {
    const char* What;
    TKeptSettings Other;  // what the other window saved after both read
    TKeptSettings Mine;   // this window's values when it saves
    TKeptSettings Stored;
  } cases[] = {
      {"nothing changed here: the other's values stay",
       {{"/theirs", 5, true, 40, 1}, "/their add", 4},
       read,
       {{"/theirs", 5, true, 40, 1}, "/their add", 4}},
      {"the folder changed here, the format there",
       {{"/read", 7, false, 30, 0}, "/add", 2},
       {{"/mine", 3, false, 30, 0}, "/add", 2},
       {{"/mine", 7, false, 30, 0}, "/add", 2}},
      {"both changed the folder: the later save wins",
       {{"/theirs", 3, false, 30, 0}, "/add", 2},
       {{"/mine", 3, true, 30, 0}, "/my add", 5},
       {{"/mine", 3, true, 30, 0}, "/my add", 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTempConfigFolder config;
    TSettingsRead first = SettingsRead(read);  // an empty store: everything is written
    SaveChangedSettings(read, first);
    TSettingsRead mine = SettingsRead(read);
    TSettingsRead theirs = SettingsRead(read);
    SaveChangedSettings(c.Other, theirs);
    SaveChangedSettings(c.Mine, mine);
    ExpectStored(c.Stored.Settings);
    EXPECT_EQ(LoadAddFilesFolder(), c.Stored.AddFilesFolder);
    EXPECT_EQ(LoadFilesAtOnce(), c.Stored.FilesAtOnce);
    // What this window saved is the base of its next save: the same values again write nothing.
    SaveChangedSettings(c.Mine, mine);
    ExpectStored(c.Stored.Settings);
    EXPECT_EQ(LoadAddFilesFolder(), c.Stored.AddFilesFolder);
  }
}

// A window that changed nothing still writes what the store lacks, holds with the other type, or
// holds as no control can (a count of 100, shown as 47), when no other window saved it since.
TEST(RegiMain, AWindowsSaveMakesTheKeyWhole) {
  TTempConfigFolder config;
  Store({S("/out"), I(3), I(1), I(100), I(0)});
  TRegiSettings settings;
  LoadSettings(settings);
  TSettingsRead read = SettingsRead({settings, "", 1});
  {
    TSettingsStore store(cRegiKey);
    store.WriteString("Overwrite", "yes");
    ASSERT_TRUE(store.Flush());
  }
  SaveChangedSettings({settings, "", 1}, read);
  ExpectStored({"/out", 3, true, 47, 0});
  EXPECT_EQ(TSettingsStore(cRegiKey).ReadInteger("Files At Once"), 1);
}

TEST(uVista, SegoeUIRule) {
  EXPECT_FALSE(IsWindowsVistaOrLater());
  struct TCase {
    TFormFont Font;
    bool Installed;
    TFormFont Result;
  };
  const TCase cases[] = {
      {{"MS Sans Serif", 8}, true, {"Segoe UI", 9}},
      {{"MS Sans Serif", 8}, false, {"MS Sans Serif", 8}},
      {{"segoe ui", 9}, true, {"segoe ui", 9}},
      {{"Segoe UI", 9}, false, {"Segoe UI", 9}},
      {{"Segoe", 9}, true, {"Segoe UI", 10}},
  };
  for (const TCase& c : cases) {
    const TFormFont font = SegoeUIFontFor(c.Font, c.Installed);
    EXPECT_EQ(font.Name, c.Result.Name) << c.Font.Name;
    EXPECT_EQ(font.Size, c.Result.Size) << c.Font.Name;
  }
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The typed settings store: file place, round trip, types, damaged files and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "SettingsStore.h"
#include "TempConfigFolder.h"
#include "TestFiles.h"

namespace {

constexpr const char* cKey = "Software\\Ombrix\\Vorandel";

// Creates missing parent folders first, so a test can put a file where the store looks before any
// store has made the folder. Binary mode keeps bytes such as the NULs and "\r\n" in the
// damaged-file test unchanged.
void WriteFile(const std::string& AName, const std::string& AText) {
  std::filesystem::create_directories(std::filesystem::path(AName).parent_path());
  std::ofstream(AName, std::ios::binary) << AText;
}

// Per the cases, a leading "Software" segment is dropped whatever its case, empty segments from
// leading, trailing or doubled backslashes are skipped, and the last segment gains ".conf". A key
// with nothing left after "Software", an empty key, a ".." segment or a "/" inside a segment maps
// to the empty name.
TEST(SettingsFileName, MapsTheKeyBelowTheConfigFolder) {
  TTempConfigFolder config;
  const std::string root = config.Root();
  const std::pair<const char*, std::string> cases[] = {
      {"Software\\Ombrix\\Vorandel", root + "/Ombrix/Vorandel.conf"},
      {"\\Software\\Ombrix\\Vorandel\\", root + "/Ombrix/Vorandel.conf"},
      {"software\\Ombrix", root + "/Ombrix.conf"},
      {"Ombrix\\\\Vorandel", root + "/Ombrix/Vorandel.conf"},
      {"Software", ""},
      {"", ""},
      {"Ombrix\\..\\Vorandel", ""},
      {"Ombrix\\a/b", ""},
  };
  for (const auto& [key, file] : cases) EXPECT_EQ(SettingsFileName(key), file) << key;
}

TEST(SettingsFileName, FallsBackToHomeConfig) {
  TTempConfigFolder config;
  // The value is copied at once because a later setenv may overwrite the text that getenv's
  // pointer refers to.
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  // A relative XDG_CONFIG_HOME gives the same name as an unset one, so it falls back to
  // $HOME/.config.
  EXPECT_EQ(SettingsFileName(cKey), "/home/someone/.config/Ombrix/Vorandel.conf");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFileName(cKey), "/home/someone/.config/Ombrix/Vorandel.conf");
  ::unsetenv("HOME");
  EXPECT_EQ(SettingsFileName(cKey), "");
  TSettingsStore store(cKey);
  store.WriteInteger("A", 1);
  // With no file name at all, the value stays in memory and Flush reports failure instead of
  // writing anywhere.
  EXPECT_FALSE(store.Flush());
  // If HOME was unset before the test, it is left unset here, as it was.
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(SettingsStore, ValuesSurviveARoundTrip) {
  TTempConfigFolder config;
  const std::pair<std::string, std::string> texts[] = {
      {"Output Folder", "/home/u/My \"Videos\"\\out"},
      {"Empty", ""},
      {"Lines", "one\ntwo\r\nthree\\n"},
      {"Unicode", "Vid\xC3\xA9os/\xE7\x9B\xAE\xE5\xBD\x95"},
      {"Odd \"name\" = ; [x]", "= ; \"int:5\""},
  };
  // INT32_MIN and INT32_MAX check that the whole signed 32-bit range survives the text form
  // without overflow.
  const std::pair<std::string, std::int32_t> numbers[] = {
      {"Zero", 0}, {"Min", INT32_MIN}, {"Max", INT32_MAX}, {"DropDownItems", 27}};
  {
    TSettingsStore store(cKey);
    for (const auto& [name, value] : texts) store.WriteString(name, value);
    for (const auto& [name, value] : numbers) store.WriteInteger(name, value);
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(store.FileName(), config.VorandelFile());
  }
  TSettingsStore store(cKey);
  for (const auto& [name, value] : texts) {
    EXPECT_EQ(store.TypeOf(name), stString) << name;
    EXPECT_EQ(store.ReadString(name), value) << name;
  }
  for (const auto& [name, value] : numbers) {
    EXPECT_EQ(store.TypeOf(name), stInteger) << name;
    EXPECT_EQ(store.ReadInteger(name), value) << name;
  }
  // A single entry means that no temporary file is left beside the store's file after a flush.
  EXPECT_EQ(FolderEntries(config.Root() + "/Ombrix"), std::vector<std::string>{"Vorandel.conf"});
}

TEST(SettingsStore, StringAndIntegerStayApart) {
  TTempConfigFolder config;
  {
    TSettingsStore store(cKey);
    store.WriteString("Overwrite", "1");
    store.WriteInteger("LetterBox", 1);
    store.WriteInteger("Changed", 4);
    store.WriteString("Changed", "4");  // a later write replaces value and type
    ASSERT_TRUE(store.Flush());
  }
  TSettingsStore store(cKey);
  EXPECT_EQ(store.TypeOf("Overwrite"), stString);
  // Types are strict: digits stored as text never read as an integer, and the reverse holds too.
  EXPECT_EQ(store.ReadInteger("Overwrite"), std::nullopt);
  EXPECT_EQ(store.TypeOf("LetterBox"), stInteger);
  EXPECT_EQ(store.ReadString("LetterBox"), std::nullopt);
  EXPECT_EQ(store.ReadString("Changed"), "4");
  EXPECT_EQ(store.ReadInteger("Changed"), std::nullopt);
  EXPECT_EQ(store.TypeOf("Missing"), stMissing);
  EXPECT_EQ(store.TypeOf("overwrite"), stMissing);  // names are exact
}

// Each damaged line loses only its own value. Comment lines and "\r\n" endings are accepted, and
// bytes inside quotes are read back unchanged. 2147483648 is one above INT32_MAX and -2147483649
// is one below INT32_MIN, so both read as missing. Spaces around "=", the NULs before "Nul" and a
// final line without value or newline also make values missing.
TEST(SettingsStore, DamagedLinesReadAsMissing) {
  TTempConfigFolder config;
  WriteFile(config.VorandelFile(),
            "; comment\n"
            "\"Good\"=int:7\r\n"
            "\"Text\"=\"fine\"\n"
            "\"Open\"=\"no end\n"
            "\"Trail\"=\"x\" y\n"
            "\"Escape\"=\"\\q\"\n"
            "\"Big\"=int:2147483648\n"
            "\"Small\"=int:-2147483649\n"
            "\"Letters\"=int:12x\n"
            "\"Blank\"=int:\n"
            "\"Spaced\" = int:3\n"
            "NoQuotes=int:1\n"
            "\"NoValue\"\n"
            "\"Binary\"=\"\x01\x02\xff\"\n" +
                std::string("\0\0\"Nul\"=int:1\n", 14) + "\"Cut\"=int:");
  TSettingsStore store(cKey);
  EXPECT_EQ(store.ReadInteger("Good"), 7);
  EXPECT_EQ(store.ReadString("Text"), "fine");
  EXPECT_EQ(store.ReadString("Binary"), "\x01\x02\xff");
  for (const char* name : {"Open", "Trail", "Escape", "Big", "Small", "Letters", "Blank", "Spaced",
                           "NoQuotes", "NoValue", "Nul", "Cut"})
    EXPECT_EQ(store.TypeOf(name), stMissing) << name;
}

TEST(SettingsStore, RandomBytesNeverCrash) {
  TTempConfigFolder config;
  std::string noise;
  std::uint32_t seed = 12345;
  // Unsigned 32-bit arithmetic wraps, and the top 8 bits of each state become one byte, so every
  // run produces the same 64 KiB of noise.
  for (int i = 0; i < 64 * 1024; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise += static_cast<char>(seed >> 24);
  }
  WriteFile(config.VorandelFile(), noise);
  TSettingsStore store(cKey);
  EXPECT_EQ(store.TypeOf("Output Folder"), stMissing);
  store.WriteInteger("DropDownItems", 27);
  // The noise holds no readable value, and a write puts a store file in its place.
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(TSettingsStore(cKey).ReadInteger("DropDownItems"), 27);
}

// Reading the store in a child process, which a blocking open or an endless read cannot hold
// for more than two seconds: true when the child read no values and ended in time.
bool ReadsNoValuesInTime() {
  // A forked child keeps a hang from blocking the test. alarm(2) ends the child by SIGALRM's
  // default action, so WIFEXITED is false and the check fails. Exit code 0 means "Good" was not
  // read.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(2);
    TSettingsStore store(cKey);
    ::_exit(store.TypeOf("Good") == stMissing ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that is not a regular file of sane size reads as a key without values, at once. The
// next write puts a regular file in place of what holds no settings (a link is replaced, not its
// target); a regular file too large to be the store's own is left as it is, with the reason.
TEST(SettingsStore, OnlyASmallRegularFileIsRead) {
  // The line is 13 bytes, so "large" exceeds 64 KiB by those 13 bytes while starting with a valid
  // value.
  const std::string line = "\"Good\"=int:7\n";
  const std::string large = line + std::string(64 * 1024, ';');
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Make;
    bool Replaced;
  } cases[] = {
      {"link to /dev/zero",
       [](const std::string& AFile) { std::filesystem::create_symlink("/dev/zero", AFile); }, true},
      {"FIFO without writer", [](const std::string& AFile) { ::mkfifo(AFile.c_str(), 0600); },
       true},
      {"over 64 KiB", [&](const std::string& AFile) { WriteFile(AFile, large); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempConfigFolder config;
    std::filesystem::create_directories(config.Root() + "/Ombrix");
    c.Make(config.VorandelFile());
    EXPECT_TRUE(ReadsNoValuesInTime());
    TSettingsStore store(cKey);
    store.WriteInteger("Good", 8);
    // Only the link and FIFO are replaced. For the oversized regular file, Flush fails and
    // Foreign() holds the reason, prefixed by the file name.
    EXPECT_EQ(store.Flush(), c.Replaced);
    EXPECT_EQ(store.Foreign().empty(), c.Replaced);
    if (c.Replaced) {
      EXPECT_TRUE(
          std::filesystem::is_regular_file(std::filesystem::symlink_status(config.VorandelFile())));
      EXPECT_EQ(TSettingsStore(cKey).ReadInteger("Good"), 8);
    } else {
      EXPECT_EQ(FileBytes(config.VorandelFile()), large) << "nothing of it is lost";
      EXPECT_TRUE(store.Foreign().starts_with(config.VorandelFile() + ": ")) << store.Foreign();
      EXPECT_EQ(FolderEntries(config.Root() + "/Ombrix"),
                std::vector<std::string>{"Vorandel.conf"});
    }
  }
  // The largest file read: 64 KiB.
  TTempConfigFolder config;
  // The padding makes the file exactly 64 * 1024 bytes, so the size limit includes its bound.
  WriteFile(config.VorandelFile(), line + std::string(64 * 1024 - line.size(), ';'));
  EXPECT_EQ(TSettingsStore(cKey).ReadInteger("Good"), 7);
  // Replacing the link to /dev/zero left the device itself untouched.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
}

// Restores the file-size limit and the SIGXFSZ action on leaving the scope.
class TFileSizeLimit {
 public:
  // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
  // process. Only the soft limit is lowered, so the destructor can raise it back.
  explicit TFileSizeLimit(rlim_t ABytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

// A 256 KiB value against a 16 KiB limit makes the write fail part way through, yet the old bytes
// stay and no temporary file remains.
TEST(SettingsStore, FailedWriteLeavesTheOldFileIntact) {
  TTempConfigFolder config;
  {
    TSettingsStore store(cKey);
    store.WriteString("Output Folder", "/old");
    store.WriteInteger("ComboOutputFormat", 3);
    ASSERT_TRUE(store.Flush());
  }
  const std::string before = FileBytes(config.VorandelFile());
  {
    TSettingsStore store(cKey);
    store.WriteString("Output Folder", std::string(256 * 1024, 'n'));
    // Set after the store has read its file and released inside the block, so the later reads and
    // checks run without the limit.
    TFileSizeLimit limit(16 * 1024);  // the disk "fills up" in the middle of the write
    EXPECT_FALSE(store.Flush());
  }
  EXPECT_EQ(FileBytes(config.VorandelFile()), before);
  EXPECT_EQ(FolderEntries(config.Root() + "/Ombrix"), std::vector<std::string>{"Vorandel.conf"});
  TSettingsStore store(cKey);
  EXPECT_EQ(store.ReadString("Output Folder"), "/old");
  EXPECT_EQ(store.ReadInteger("ComboOutputFormat"), 3);
}

TEST(SettingsStore, UnwritablePlacesAreSkipped) {
  TTempConfigFolder config;
  // The folder "Ombrix" is a file.
  WriteFile(config.Root() + "/Ombrix", "not a folder");
  {
    TSettingsStore store(cKey);
    EXPECT_EQ(store.TypeOf("Output Folder"), stMissing);
    store.WriteString("Output Folder", "/x");
    EXPECT_FALSE(store.Flush());
  }
  // The store's file is a folder: the temporary file cannot replace it and is removed again.
  std::filesystem::remove(config.Root() + "/Ombrix");
  // The store's file name is made a folder, so renaming a file onto it must fail.
  std::filesystem::create_directories(config.VorandelFile());
  {
    TSettingsStore store(cKey);
    store.WriteString("Output Folder", "/x");
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(FolderEntries(config.Root() + "/Ombrix"), std::vector<std::string>{"Vorandel.conf"});
  }
  // The configuration folder lies below a file.
  ::setenv("XDG_CONFIG_HOME", (config.Root() + "/Ombrix/Vorandel.conf/x/file").c_str(), 1);
  WriteFile(config.Root() + "/Ombrix/Vorandel.conf/x/file", "");
  TSettingsStore store(cKey);
  store.WriteInteger("LetterBox", 0);
  EXPECT_FALSE(store.Flush());
}

}  // namespace

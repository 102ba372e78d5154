// SPDX-License-Identifier: GPL-3.0-or-later
// vorandel-cli's command-line conventions, through the real program: help and usage errors of
// every command, preset names, --version and the JSON progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CliRun.h"
#include "FFDecode.h"
#include "FFLoad.h"
#include "Fixtures.h"
#include "ProgramVersion.h"
#include "RowRequest.h"
#include "WorkerTestSupport.h"

namespace {

namespace fs = std::filesystem;

// getline splits at '\n', so a trailing newline makes no empty last line and an empty text gives
// no lines; error output is thus compared as exactly its reason and hint.
std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With no newline find gives npos and substr(0, npos) returns the whole text.
std::string FirstLine(const std::string& AText) {
  return AText.substr(0, AText.find('\n'));
}

// The first line expected from the program's own help, from "help" and from "-h".
const char* const cProgramUsage = "Usage: vorandel-cli COMMAND [ARGUMENT]...";
const char* const cConvertUsage =
    "Usage: vorandel-cli convert --preset PRESET [OPTION]... -o FOLDER INPUT...";
// The hint after a usage error of the program as a whole; a command's usage error names that
// command's --help instead.
const char* const cProgramHint = "Try 'vorandel-cli --help'.";

// Help goes to standard output with status 0; a command line that does not fit gives status 2,
// nothing on standard output, and on standard error the reason and the hint to the help.
TEST(CliConventions, HelpAndUsageErrorsOfEveryCommand) {
  // Each case is one command line, the exit status it must give and the two lines that identify
  // its output.
  const struct {
    const char* Arguments;
    int Status;
    const char* First;  // the first line: of the help, or of the error output
    const char* Hint;   // the hint after the reason; empty for help
  } cases[] = {
      {"--help", 0, cProgramUsage, ""},
      {"-h", 0, cProgramUsage, ""},
      {"help", 0, cProgramUsage, ""},
      {"help convert", 0, cConvertUsage, ""},
      {"help probe", 0, "Usage: vorandel-cli probe FILE...", ""},
      {"probe --help", 0, "Usage: vorandel-cli probe FILE...", ""},
      {"probe a.rm -h", 0, "Usage: vorandel-cli probe FILE...", ""},
      {"presets --help", 0, "Usage: vorandel-cli presets [--names]", ""},
      {"convert --help", 0, cConvertUsage, ""},
      {"convert -i a.rm -h b.avi", 0, cConvertUsage, ""},
      {"convert --preset mkv -o out --help", 0, cConvertUsage, ""},
      // Help wins over an argument before it that does not fit.
      {"convert --preset nothing --help", 0, cConvertUsage, ""},
      {"frame --help", 0, "Usage: vorandel-cli frame [OPTION]... INPUT OUTPUT", ""},
      {"frame -h", 0, "Usage: vorandel-cli frame [OPTION]... INPUT OUTPUT", ""},

      {"", 2, "vorandel-cli: A command is missing", cProgramHint},
      {"frobnicate", 2, "vorandel-cli: Unknown command: frobnicate", cProgramHint},
      {"--frobnicate", 2, "vorandel-cli: Unknown command: --frobnicate", cProgramHint},
      {"help frobnicate", 2, "vorandel-cli: Unknown command: frobnicate", cProgramHint},
      {"help probe more", 2, "vorandel-cli: Unknown argument: more", cProgramHint},
      {"--version more", 2, "vorandel-cli: Unknown argument: more", cProgramHint},
      {"probe", 2, "vorandel-cli: At least one file must be given",
       "Try 'vorandel-cli probe --help'."},
      {"probe --bogus a.rm", 2, "vorandel-cli: Unknown argument: --bogus",
       "Try 'vorandel-cli probe --help'."},
      {"presets extra", 2, "vorandel-cli: Unknown argument: extra",
       "Try 'vorandel-cli presets --help'."},
      // Neither form's first option: which is missing, not what of the other form does not fit.
      {"convert", 2, "vorandel-cli: The preset (--preset PRESET) or an input (-i INPUT) is missing",
       "Try 'vorandel-cli convert --help'."},
      {"convert a.rm b.avi", 2,
       "vorandel-cli: The preset (--preset PRESET) or an input (-i INPUT) is missing",
       "Try 'vorandel-cli convert --help'."},
      {"convert -o out a.rm", 2, "vorandel-cli: The preset is missing (--preset PRESET)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --jobs=2 a.rm", 2, "vorandel-cli: The preset is missing (--preset PRESET)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --overwrite -- -i", 2,
       "vorandel-cli: The preset (--preset PRESET) or an input (-i INPUT) is missing",
       "Try 'vorandel-cli convert --help'."},
      // A value is never taken for an option.
      {"convert -i -h", 2, "vorandel-cli: The output file is missing",
       "Try 'vorandel-cli convert --help'."},
      {"convert -i a.rm b.avi c.avi", 2, "vorandel-cli: Only one output file can be given",
       "Try 'vorandel-cli convert --help'."},
      {"convert --log-level loud -i a.rm b.avi", 2, "vorandel-cli: Unknown log level: loud",
       "Try 'vorandel-cli convert --help'."},
      {"convert --progress xml -i a.rm b.avi", 2,
       "vorandel-cli: Unknown progress format: xml (text or json)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --overwrite=yes -i a.rm b.avi", 2, "vorandel-cli: --overwrite takes no value",
       "Try 'vorandel-cli convert --help'."},
      {"convert -i a.rm --options", 2, "vorandel-cli: Missing value of --options",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset", 2, "vorandel-cli: Missing value of --preset",
       "Try 'vorandel-cli convert --help'."},
      // "--preset" as the folder's value names no preset.
      {"convert -o --preset a.rm", 2, "vorandel-cli: The preset is missing (--preset PRESET)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv a.rm", 2,
       "vorandel-cli: The output folder is missing (-o OUTPUT_FOLDER)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv -o out", 2, "vorandel-cli: At least one input file must be given",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv --bogus -o out a.rm", 2, "vorandel-cli: Unknown argument: --bogus",
       "Try 'vorandel-cli convert --help'."},
      // --jobs takes a number from 1 to 64 or "auto".
      {"convert --preset mkv --jobs 0 -o out a.rm", 2,
       "vorandel-cli: Invalid value of --jobs: 0 (a number from 1 to 64, or auto)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv --jobs=65 -o out a.rm", 2,
       "vorandel-cli: Invalid value of --jobs: 65 (a number from 1 to 64, or auto)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv --jobs two -o out a.rm", 2,
       "vorandel-cli: Invalid value of --jobs: two (a number from 1 to 64, or auto)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv --jobs 2x -o out a.rm", 2,
       "vorandel-cli: Invalid value of --jobs: 2x (a number from 1 to 64, or auto)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv --jobs= -o out a.rm", 2,
       "vorandel-cli: Invalid value of --jobs:  (a number from 1 to 64, or auto)",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset mkv -o out a.rm --jobs", 2, "vorandel-cli: Missing value of --jobs",
       "Try 'vorandel-cli convert --help'."},
      {"convert --preset=nothing -o out a.rm", 2,
       "vorandel-cli: Unknown preset: nothing (vorandel-cli presets lists them)",
       "Try 'vorandel-cli convert --help'."},
      {"frame a.avi", 2, "vorandel-cli: An input and an output file must be given",
       "Try 'vorandel-cli frame --help'."},
      {"frame --at soon a.avi b.png", 2, "vorandel-cli: Not a time in seconds: soon",
       "Try 'vorandel-cli frame --help'."},
      {"frame --stream=x a.avi b.png", 2, "vorandel-cli: Not a stream number: x",
       "Try 'vorandel-cli frame --help'."},
      {"frame a.avi b.jpg", 2, "vorandel-cli: Unknown picture file type: b.jpg",
       "Try 'vorandel-cli frame --help'."},
  };
  // For help only the first line of standard output is checked and standard error must be empty;
  // for an error standard output must be empty and standard error must be exactly the reason and
  // the hint.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Arguments);
    const TRun run = RunCli(c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    if (c.Status == 0) {
      EXPECT_EQ(FirstLine(run.Out), c.First);
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Out, "");
      EXPECT_EQ(Lines(run.Err), (std::vector<std::string>{c.First, c.Hint}));
    }
  }
}

// Each command must start an indented line of the program help and have a help of its own that
// starts with its usage.
TEST(CliConventions, TheProgramHelpNamesEveryCommand) {
  const TRun run = RunCli("--help");
  for (const char* command : {"probe", "presets", "convert", "watch", "frame"}) {
    // The newline, two spaces and trailing space anchor the command's name at the start of an
    // indented line, so the word elsewhere in the text does not count.
    EXPECT_NE(run.Out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
    const TRun help = RunCli(std::string(command) + " --help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.starts_with("Usage: vorandel-cli " + std::string(command)));
  }
}

// Each option of the --options vocabulary must start an indented line of the convert help, the
// help must point to the manual page and give the rule for a shared extension, and no line may
// exceed 80 characters.
TEST(CliConventions, ConvertHelpDocumentsTheOptionVocabulary) {
  const TRun run = RunCli("convert --help");
  for (const char* name : {"vcodec=", "acodec=", "b=", "ab=", "r=", "s=", "ar=", "ac=", "vf=", "t=",
                           "ss=", "map=", "target=", "async=", "vsync="})
    EXPECT_NE(run.Out.find("\n  " + std::string(name)), std::string::npos) << name;
  EXPECT_NE(run.Out.find("'man vorandel-cli'"), std::string::npos);
  EXPECT_NE(run.Out.find("\"mp4\" is \"MP4 - MPEG4 Video (*.mp4)\""), std::string::npos)
      << "the rule for an extension several presets share";
  // size() counts bytes, so a line holding multi-byte characters is held to fewer than 80 visible
  // columns.
  for (const std::string& line : Lines(run.Out)) EXPECT_LE(line.size(), 80u) << line;
}

// "MPG" fits several presets, so the reason is followed by each candidate, indented by two spaces,
// and then the hint, with status 2.
TEST(CliConventions, AnAmbiguousPresetListsItsCandidates) {
  const TRun run = RunCli("convert --preset MPG -o out a.rm");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(Lines(run.Err),
            (std::vector<std::string>{"vorandel-cli: Ambiguous preset: MPG is any of",
                                      "  DVD - DVD Mpeg2 Format (*.mpg)", "  MPEG-1 Movie (*.mpg)",
                                      "  MPEG-2 Movie (*.mpg)", "  SVCD (*.mpg)", "  VCD (*.mpg)",
                                      "Try 'vorandel-cli convert --help'."}));
}

// A short name names its preset, a first part of short names lists their presets, and an unknown
// name gets the nearest suggested.
TEST(CliConventions, PresetsByShortNamesAndSuggestions) {
  // A preset that resolves gets status 1, from the missing output folder that is checked
  // afterwards; one that does not resolve is a usage error with status 2.
  const struct {
    const char* Preset;
    int Status;
    std::vector<std::string> Err;
  } cases[] = {
      // Found: the command goes on to the output folder, which is missing.
      {"psp",
       1,
       {"vorandel-cli: The output folder \"/nonexistent\" does not exist or has been deleted!"}},
      {"blackberry-3gp",
       1,
       {"vorandel-cli: The output folder \"/nonexistent\" does not exist or has been deleted!"}},
      {"blackberry",
       2,
       {"vorandel-cli: Ambiguous preset: blackberry is any of", "  BlackBerry MPEG-4 Video (*.mp4)",
        "  BlackBerry 3GP Video (*.3gp)", "Try 'vorandel-cli convert --help'."}},
      {"pps",
       2,
       {"vorandel-cli: Unknown preset: pps", "Did you mean 'psp' (PSP Video (*.mp4))?",
        "Try 'vorandel-cli convert --help'."}},
      {"mp5",
       2,
       {"vorandel-cli: Unknown preset: mp5",
        "Did you mean 'mp4' (MP4 - MPEG4 Video (*.mp4)) or 'mp3' (MP3 - Mpeg Layer3 Audio "
        "(*.mp3))?",
        "Try 'vorandel-cli convert --help'."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Preset);
    // The output folder "/nonexistent" makes a resolved preset fail only after the preset was
    // taken, which tells the two outcomes apart without converting anything.
    const TRun run = RunCli("convert --preset " + Quoted(c.Preset) + " -o /nonexistent a.rm");
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Lines(run.Err), c.Err);
  }
  // The names the completions offer: each short name, a tab and the preset's text.
  const TRun names = RunCli("presets --names");
  EXPECT_EQ(names.Status, 0);
  const std::vector<std::string> lines = Lines(names.Out);
  // The exact count pins the preset table: adding or removing a preset changes it and the index of
  // "psp".
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "avi\tAVI - Audio Video Interleave (*.avi)");
  EXPECT_EQ(lines[28], "psp\tPSP Video (*.mp4)");
}

// Each test gets a folder of its own process under the test temp directory, removed before use so
// leftovers of an interrupted run cannot satisfy the existence checks, and removed again
// afterwards.
class CliPresetNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name ends in '/', so FFolder + a file name is a path; the program, given this
    // folder, joins its own '/' to it, which is why the expected printed paths hold a doubled
    // slash.
    FFolder = ::testing::TempDir() + "cli-names-" + std::to_string(::getpid()) + "/";
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }
  std::string FFolder;
};

// A short name converts with the preset it names.
TEST_F(CliPresetNames, AShortNameConvertsWithItsPreset) {
  const std::string wav = FixturePath(fxWav);
  const std::string stem = fs::path(wav).stem().string();
  // A short name with a space, a name in another case joined with '=', and a quoted longer name in
  // lower case, each with the extension its output must get.
  const std::pair<const char*, const char*> cases[] = {{"--preset mp3", ".mp3"},
                                                       {"--preset=OGG", ".ogg"},
                                                       {"--preset 'wav - waveform audio'", ".wav"}};
  for (const auto& [option, extension] : cases) {
    SCOPED_TRACE(option);
    const TRun run =
        RunCli("convert " + std::string(option) + " -o " + Quoted(FFolder) + " " + Quoted(wav));
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The printed line joins the folder as given and the file name with '/', so the slash doubles,
    // while the existence check below uses one slash for the same file.
    EXPECT_NE(run.Out.find(wav + " -> " + FFolder + "/" + stem + extension + ": Done"),
              std::string::npos)
        << run.Out;
    EXPECT_TRUE(fs::exists(FFolder + stem + extension));
  }
}

// ---- --version -----------------------------------------------------------------------------

TEST(CliConventions, VersionNamesTheProgramAndTheLoadedLibraries) {
  // The libraries are loaded in this process too, so RuntimeVersion gives the versions the program
  // must print.
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  const TRun run = RunCli("--version");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  // The version output is the program line, four fixed notice lines, an empty line, then one line
  // per library in the order of the loop below.
  std::vector<std::string> expected{
      std::string("vorandel-cli ") + ProgramVersion,
      "Copyright (C) 2026 Ombrix",
      "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
      ""};
  for (TLibrary library : {avCodec, avDevice, avFilter, avFormat, avUtil, swScale, swResample}) {
    const unsigned v = FFLoader().RuntimeVersion(library);
    // The version is packed as major << 16 | minor << 8 | micro, e.g. 0x3A0D64 prints as
    // 58.13.100.
    expected.push_back(TFFLoader::LibraryName(library) + " " + std::to_string(v >> 16) + "." +
                       std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF));
  }
  EXPECT_EQ(Lines(run.Out), expected);
}

// The program loads its libraries from its own folder in this setup, so a non-library file under
// libavcodec's name there makes loading fail; standard output still gets the version text, and
// standard error starts with the loader's message for that file and ends with the re-install line,
// with status 1.
TEST(CliConventions, VersionWithBrokenLibrariesGivesTheLoadersMessage) {
  // A copy of the program next to a file that only has the name of libavcodec.
  const fs::path folder =
      fs::path(::testing::TempDir()) / ("cli-version-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path program = folder / "vorandel-cli";
  fs::copy_file(VORANDEL_CLI, program, fs::copy_options::overwrite_existing);
  const std::string library = (folder / TFFLoader::LibraryFileName(avCodec)).string();
  std::ofstream(library) << "not a library\n";
  const TRun run = RunProgram(program.string(), "--version");
  // The folder is removed before the checks, so a failed expectation leaves no copy of the program
  // behind.
  fs::remove_all(folder);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, VersionText("vorandel-cli") + "\n");
  // find returning 0 checks a prefix only; the loader's own detail after "error: " is not
  // compared.
  EXPECT_EQ(run.Err.find("vorandel-cli: Load library " + library + " error: "), 0u) << run.Err;
  EXPECT_TRUE(run.Err.ends_with(
      "\nvorandel-cli: Some files are missing. Please re-install this software\n"))
      << run.Err;
}

// ---- --progress json --------------------------------------------------------------------------

// A value of a flat JSON object: a string, a number or null.
struct TJsonValue {
  // Kind tells which of Text and Number carries the value; the other stays empty or 0.
  enum TKind { jkString, jkNumber, jkNull } Kind;
  std::string Text;  // a string's characters, unescaped
  double Number = 0;
};
using TJsonObject = std::vector<std::pair<std::string, TJsonValue>>;

// A strict reader of one line holding a JSON object whose values are strings, numbers or null;
// nothing when the line is anything else.
class TJsonLineReader {
 public:
  // FText is a reference, so a reader must not outlive its line; each use here reads the object
  // within the expression or loop body that holds the line.
  explicit TJsonLineReader(const std::string& ALine) : FText(ALine) {}

  // The grammar is '{', then either '}' or key-colon-value pairs separated by commas, then '}' and
  // nothing but spaces or tabs; keys keep their order and a duplicate key is kept as a second
  // entry.
  std::optional<TJsonObject> Object() {
    TJsonObject object;
    if (!Take('{')) return std::nullopt;
    // An empty object "{}" gives an empty list; a comma followed by '}' fails because String()
    // then finds no opening quote.
    if (!Take('}')) {
      do {
        std::optional<std::string> key = String();
        if (!key || !Take(':')) return std::nullopt;
        std::optional<TJsonValue> value = Value();
        if (!value) return std::nullopt;
        object.emplace_back(std::move(*key), std::move(*value));
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
    }
    SkipSpaces();
    // Anything after the closing brace, as in "} x", makes the whole line fail.
    if (FPos != FText.size()) return std::nullopt;
    return object;
  }

 private:
  // Only space and tab are skipped: a line from getline has no newline, and any other character, a
  // carriage return included, counts as content and fails the parse.
  void SkipSpaces() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
  }
  bool Take(char AChar) {
    SkipSpaces();
    if (FPos >= FText.size() || FText[FPos] != AChar) return false;
    ++FPos;
    return true;
  }
  // Tries null, then a string, then a number; a value that fits none of them fails.
  std::optional<TJsonValue> Value() {
    SkipSpaces();
    // compare with count 4 stops at the end of the text, so "nul}" or a "nul" at the end compares
    // unequal and goes on to fail as a number.
    if (FText.compare(FPos, 4, "null") == 0) {
      FPos += 4;
      return TJsonValue{TJsonValue::jkNull, "", 0};
    }
    if (FPos < FText.size() && FText[FPos] == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      return TJsonValue{TJsonValue::jkString, *text, 0};
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    const std::size_t start = FPos;
    const auto digits = [&] {
      const std::size_t from = FPos;
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      return FPos - from;
    };
    // An optional minus; "-" alone then finds no digits and fails.
    if (FPos < FText.size() && FText[FPos] == '-') ++FPos;
    const std::size_t first = FPos;
    // A leading zero may only stand alone: "01" has '0' first and two digits, so it fails;
    // FText[first] is in range because at least one digit was read.
    if (digits() == 0 || (FText[first] == '0' && FPos - first > 1)) return std::nullopt;
    // The comma operator steps past '.' before counting, so "1." with no digits after the point
    // fails.
    if (FPos < FText.size() && FText[FPos] == '.' && (++FPos, digits() == 0)) return std::nullopt;
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
      if (digits() == 0) return std::nullopt;
    }
    // strtod reads exactly the validated span, so "-1.5e3" becomes -1500.
    return TJsonValue{TJsonValue::jkNumber, "",
                      std::strtod(FText.substr(start, FPos - start).c_str(), nullptr)};
  }
  // Reads a quoted string from the current position: a raw character below 0x20, such as a tab,
  // fails, and so does an unknown escape.
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string text;
    while (FPos < FText.size()) {
      const unsigned char c = FText[FPos++];
      if (c == '"') return text;
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        text += static_cast<char>(c);
        continue;
      }
      if (FPos >= FText.size()) return std::nullopt;
      const char e = FText[FPos++];
      // The two strings run in parallel: the escape letter at index k stands for meaning[k], e.g.
      // 'n' at index 5 gives '\n'.
      const std::string simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = simple.find(e); k != std::string::npos) {
        text += meaning[k];
      } else if (e == 'u' && FPos + 4 <= FText.size()) {
        const unsigned code = std::stoul(FText.substr(FPos, 4), nullptr, 16);
        FPos += 4;
        if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;  // not written by the program
        // One byte below 0x80, two below 0x800, else three: 0xE9 gives 0xC0 | 0xE9 >> 6 = 0xC3 and
        // 0x80 | 0x29 = 0xA9.
        if (code < 0x80) {
          text += static_cast<char>(code);
        } else if (code < 0x800) {
          text += static_cast<char>(0xC0 | code >> 6);
          text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          text += static_cast<char>(0xE0 | code >> 12);
          text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          text += static_cast<char>(0x80 | (code & 0x3F));
        }
      } else {
        return std::nullopt;
      }
    }
    // Reached when the line ends before the closing quote, as in an unterminated string.
    return std::nullopt;
  }

  const std::string& FText;
  // Advances only forward through FText; each reader parses one line once.
  std::size_t FPos = 0;
};

TEST(CliConventions, TheJsonReaderOfTheseTestsIsStrict) {
  EXPECT_TRUE(TJsonLineReader(R"({"a":"x\"\n\u00e9","b":-1.5e3,"c":null})").Object());
  for (const char* bad : {R"({"a":1)", R"({"a":01})", R"({"a":"x)", "{\"a\":\"\t\"}",
                          R"({"a":nul})", R"({"a":1,})", R"({"a":1} x)", R"({a:1})"})
    EXPECT_FALSE(TJsonLineReader(bad).Object()) << bad;
  const TJsonObject object = *TJsonLineReader(R"({"a":"q\"\\\u00e9"})").Object();
  EXPECT_EQ(object[0].second.Text, "q\"\\\xc3\xa9");
}

// The keys each progress object must have, in this order; the whole key list is compared, so a
// missing, extra or reordered key fails that line.
const std::vector<std::string> cJsonKeys = {"file", "output",    "status", "percent", "frame",
                                            "size", "time_left", "reason", "kind"};

// The records of a JSON progress output: every line an object with the keys in order.
std::vector<TJsonObject> JsonRecords(const std::string& AOut) {
  // A line that is no object is reported and skipped, so the lines after it are still read.
  std::vector<TJsonObject> records;
  for (const std::string& line : Lines(AOut)) {
    const std::optional<TJsonObject> object = TJsonLineReader(line).Object();
    if (!object) {
      ADD_FAILURE() << "not a JSON object: " << line;
      continue;
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : *object) keys.push_back(key);
    EXPECT_EQ(keys, cJsonKeys) << line;
    records.push_back(*object);
  }
  return records;
}

// A missing key records a failure and returns a shared null value, so callers can read Kind and
// Text without a check; its Text is empty.
const TJsonValue& Field(const TJsonObject& AObject, const std::string& AKey) {
  for (const auto& [key, value] : AObject)
    if (key == AKey) return value;
  static const TJsonValue missing{TJsonValue::jkNull, "", 0};
  ADD_FAILURE() << "no " << AKey;
  return missing;
}

bool IsNull(const TJsonObject& AObject, const std::string& AKey) {
  return Field(AObject, AKey).Kind == TJsonValue::jkNull;
}

// The progress steps of one file: its name, "Converting", no output yet, a percentage that does
// not go back, numbers where numbers stand; frames only with video.
void ExpectProgressSteps(const std::vector<TJsonObject>& ASteps, const std::string& AFile,
                         bool AVideo) {
  // The last percentage carries from step to step, so each step must be at least the one before,
  // starting from 0.
  double percent = 0;
  for (const TJsonObject& step : ASteps) {
    EXPECT_EQ(Field(step, "file").Text, AFile);
    EXPECT_EQ(Field(step, "status").Text, "Converting");
    EXPECT_TRUE(IsNull(step, "output"));
    EXPECT_TRUE(IsNull(step, "reason"));
    EXPECT_TRUE(IsNull(step, "kind"));
    // An ASSERT in this void helper returns from the helper only, leaving the remaining steps
    // unchecked.
    ASSERT_EQ(Field(step, "percent").Kind, TJsonValue::jkNumber);
    EXPECT_GE(Field(step, "percent").Number, percent);
    percent = Field(step, "percent").Number;
    EXPECT_LE(percent, 100);
    EXPECT_EQ(Field(step, "frame").Kind, AVideo ? TJsonValue::jkNumber : TJsonValue::jkNull);
    EXPECT_EQ(Field(step, "size").Kind, TJsonValue::jkNumber);
    const TJsonValue& left = Field(step, "time_left");
    // time_left may be null, and a number given for it must not be negative.
    EXPECT_TRUE(left.Kind == TJsonValue::jkNull ||
                (left.Kind == TJsonValue::jkNumber && left.Number >= 0));
  }
}

// Uses the same per-process temporary folder as the preset tests.
class CliJsonProgress : public CliPresetNames {};

TEST_F(CliJsonProgress, OptionTextConversion) {
  const std::string input = FixturePath(fxRealMediaRv10Ac3), output = FFolder + "out.avi";
  // The two options are joined by the literal text <CRLF> inside one single-quoted --options
  // value.
  const TRun run = RunCli("convert --log-level quiet --progress json -i " + Quoted(input) +
                          " --options 'vcodec=mpeg4<CRLF>acodec=libmp3lame' " + Quoted(output));
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::vector<TJsonObject> records = JsonRecords(run.Out);
  ASSERT_GE(records.size(), 2u) << run.Out;
  // Every record but the last is a step; the last is the file's result.
  ExpectProgressSteps({records.begin(), records.end() - 1}, input, true);
  const TJsonObject& result = records.back();
  EXPECT_EQ(Field(result, "file").Text, input);
  EXPECT_EQ(Field(result, "output").Text, output);
  EXPECT_EQ(Field(result, "status").Text, "Done");
  EXPECT_EQ(Field(result, "percent").Number, 100);
  EXPECT_EQ(Field(result, "time_left").Number, 0);
  EXPECT_GT(Field(result, "frame").Number, 0);
  // The result's size must equal the bytes of the output file on disk after the run.
  EXPECT_EQ(Field(result, "size").Number, static_cast<double>(fs::file_size(output)));
  EXPECT_TRUE(IsNull(result, "reason"));
  EXPECT_TRUE(IsNull(result, "kind"));

  // A failure: its result with the reason and the kind of failure.
  const TRun failed = RunCli("convert --log-level quiet --progress=json -i " + Quoted(input) +
                             " --options vcodec=copy " + Quoted(FFolder + "copy.mkv"));
  EXPECT_EQ(failed.Status, 1);
  const std::vector<TJsonObject> end = JsonRecords(failed.Out);
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(Field(end.back(), "status").Text, "Fail");
  EXPECT_NE(Field(end.back(), "reason").Text.find("Could not write header"), std::string::npos);
  EXPECT_EQ(Field(end.back(), "kind").Text, "write");
}

// Each file of a batch: its steps, then its result; a name that needs escaping comes back
// unchanged.
TEST_F(CliJsonProgress, PresetBatch) {
  // The name holds double quotes, a backslash and a tab, which JSON must escape; reading them back
  // unescaped proves the name comes back unchanged.
  const std::string odd = FFolder + "say \"hi\"\\ tab\there.wav";
  fs::copy_file(FixturePath(fxWav), odd);
  // A text file with a media extension that cannot be opened, for the batch's failing second
  // result.
  const std::string text = FixturePath(fxTextAsRm);
  const TRun run = RunCli("convert --preset mp3 --progress json -o " + Quoted(FFolder) + " " +
                          Quoted(odd) + " " + Quoted(text));
  // Status 1 because one file of the batch failed.
  EXPECT_EQ(run.Status, 1);
  const std::vector<TJsonObject> records = JsonRecords(run.Out);
  std::vector<std::pair<std::string, std::string>> results;  // file, status
  std::vector<TJsonObject> steps;
  for (const TJsonObject& record : records) {
    if (Field(record, "status").Text == "Converting") {
      steps.push_back(record);
      continue;
    }
    results.emplace_back(Field(record, "file").Text, Field(record, "status").Text);
    // The first result belongs to the WAV copy, and every step seen before it is that file's.
    if (results.size() == 1) {
      ASSERT_FALSE(steps.empty()) << run.Out;
      ExpectProgressSteps(steps, odd, false);
      EXPECT_EQ(Field(record, "output").Text, FFolder + "/say \"hi\"\\ tab\there.mp3");
      EXPECT_TRUE(IsNull(record, "reason"));
      EXPECT_TRUE(IsNull(record, "kind"));
    } else {
      // The file that failed to open never had a step, so its result has null percent and
      // time_left.
      EXPECT_TRUE(IsNull(record, "percent")) << "no step came";
      EXPECT_TRUE(IsNull(record, "time_left"));
      EXPECT_EQ(Field(record, "reason").Text, text + ": Invalid data found when processing input");
      EXPECT_EQ(Field(record, "kind").Text, "open-input");
    }
  }
  // Results come in the order of the inputs.
  EXPECT_EQ(results,
            (std::vector<std::pair<std::string, std::string>>{{odd, "Done"}, {text, "Fail"}}));
}

// With --jobs 2 the steps of both files come mixed, each object naming its file: each file's steps
// are its own (its percentage never goes back) and come before its result, steps of the second
// file come before the first file's result (both convert at once), and the results follow in the
// order of the inputs.
TEST_F(CliJsonProgress, TwoAtOnceEachObjectNamesItsFile) {
  const std::string first = FFolder + "first.avi", second = FFolder + "second.avi";
  ASSERT_EQ(MakeGeneratedAvi(first, 20).Status, 0);
  ASSERT_EQ(MakeGeneratedAvi(second, 6).Status, 0);
  const std::string out = FFolder + "out";
  fs::create_directories(out);
  const TRun run = RunCli("convert --preset mp4 --progress json --jobs 2 -o " + Quoted(out) + " " +
                          Quoted(first) + " " + Quoted(second));
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::vector<TJsonObject> records = JsonRecords(run.Out);
  std::map<std::string, std::vector<TJsonObject>> steps;     // by file
  std::vector<std::pair<std::string, std::string>> results;  // file, output
  // Set by any step of the second file.
  bool secondBeforeFirstEnded = false;
  for (const TJsonObject& record : records) {
    const std::string file = Field(record, "file").Text;
    if (Field(record, "status").Text == "Converting") {
      // A step of a file whose result has already come fails.
      for (const auto& [ended, output] : results)
        EXPECT_NE(file, ended) << "a step after its result";
      steps[file].push_back(record);
      if (file == second) secondBeforeFirstEnded = true;
      continue;
    }
    EXPECT_EQ(Field(record, "status").Text, "Done");
    EXPECT_EQ(Field(record, "percent").Number, 100);
    results.emplace_back(file, Field(record, "output").Text);
  }
  // Both files reported steps of their own.
  EXPECT_EQ(steps.size(), 2u) << run.Out;
  ExpectProgressSteps(steps[first], first, true);
  ExpectProgressSteps(steps[second], second, true);
  EXPECT_TRUE(secondBeforeFirstEnded) << run.Out;
  EXPECT_EQ(results, (std::vector<std::pair<std::string, std::string>>{
                         {first, out + "/first.mp4"}, {second, out + "/second.mp4"}}));
}

// A batch of --jobs 2 whose workers crash (a signal, an abort) or hang on some inputs: every input
// still gets its status line in input order, the culprits "Fail" with their reasons on standard
// error and in the JSON results (kinds crash and hang), no temporary is left, and the other
// outputs probe as they should.
TEST_F(CliJsonProgress, AWorkerThatDiesCostsOneFileOnly) {
  // The libraries are loaded in this process for probing the outputs at the end.
  ASSERT_TRUE(FFLoader().Load(TLibraries::All())) << FFLoader().LastErrMsg();
  std::vector<std::string> inputs;
  for (const char* name : {"first.avi", "segv.avi", "abort.avi", "hang.avi", "last.avi"}) {
    inputs.push_back(FFolder + "in-" + name);
    fs::copy_file(FixturePath(fxAviMpeg4Mp3), inputs.back());
  }
  std::string arguments;
  for (const std::string& input : inputs) (arguments += " ") += Quoted(input);
  const std::string out = FFolder + "out/";
  fs::create_directories(out);
  // The faults stay set for both runs below until ClearWorkerFaults.
  SetWorkerFaults("segv:in-segv.avi,abort:in-abort.avi,hang:in-hang.avi", 3000);
  const TRun text = RunCli("convert --preset avi --jobs 2 -o " + Quoted(out) + arguments);
  // The folder is emptied between the text run and the JSON run, so the listing at the end shows
  // only the JSON run's outputs.
  fs::remove_all(out);
  fs::create_directories(out);
  const TRun json =
      RunCli("convert --preset avi --jobs 2 --progress json -o " + Quoted(out) + arguments);
  ClearWorkerFaults();

  EXPECT_EQ(text.Status, 1);
  const char* const statuses[] = {"Done", "Fail", "Fail", "Fail", "Done"};
  std::vector<std::string> expected, lines;
  for (std::size_t i = 0; i < inputs.size(); ++i)
    expected.push_back(inputs[i] + " -> " + out + "/" + fs::path(inputs[i]).stem().string() +
                       ".avi: " + statuses[i]);
  std::istringstream printed(text.Out);
  // Only lines holding " -> " are status lines; other text on standard output is ignored.
  for (std::string line; std::getline(printed, line);)
    if (line.find(" -> ") != std::string::npos) lines.push_back(line);
  EXPECT_EQ(lines, expected) << text.Out;
  const std::string segv =
      "The conversion process ended unexpectedly (signal 11, Segmentation fault)";
  const std::string abort = "The conversion process ended unexpectedly (signal 6, Aborted)";
  const std::string hang = "The conversion stopped responding";
  for (const std::string& reason :
       {inputs[1] + ": " + segv, inputs[2] + ": " + abort, inputs[3] + ": " + hang})
    EXPECT_NE(text.Err.find(reason), std::string::npos) << reason << "\n" << text.Err;

  // Keyed by file, so each file keeps its last non-step record.
  std::map<std::string, std::pair<std::string, std::string>> results;  // file: reason, kind
  for (const TJsonObject& record : JsonRecords(json.Out))
    if (Field(record, "status").Text != "Converting")
      results[Field(record, "file").Text] = {Field(record, "reason").Text,
                                             Field(record, "kind").Text};
  EXPECT_EQ(results[inputs[1]], std::pair(segv, std::string("crash")));
  EXPECT_EQ(results[inputs[2]], std::pair(abort, std::string("crash")));
  EXPECT_EQ(results[inputs[3]], std::pair(hang, std::string("hang")));
  // A file that converted has a null kind, read as empty text.
  EXPECT_EQ(results[inputs[0]].second, "");
  // Five entries: every input got a result.
  EXPECT_EQ(results.size(), inputs.size());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the two good outputs remain; the failed conversions left no file, temporary or partial,
  // in the folder.
  EXPECT_EQ(names, (std::vector<std::string>{"in-first.avi", "in-last.avi"}));
  for (const std::string& name : names) {
    TFFDecoder probe(nullptr);
    const TProbeFacts facts = ProbeFactsOf(probe, out + name);
    EXPECT_TRUE(facts.HasVideo && facts.HasAudio) << name;
  }
}

// ---- GNU conventions of both programs ---------------------------------------------------------

// Runs a command line in the shell, with its standard error collected; no standard output.
TRun RunShell(const std::string& ACommand) {
  // Standard error goes to a file of this process, removed after reading; standard output is not
  // collected, so each command redirects it itself.
  const std::string err = ::testing::TempDir() + "gnu-" + std::to_string(::getpid()) + ".err";
  // std::system returns a wait status; a program ended by a signal is not WIFEXITED and gets -1.
  const int raw = std::system((ACommand + " 2>" + Quoted(err)).c_str());
  TRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ReadFile(err)};
  std::remove(err.c_str());
  return run;
}

// Standard output that cannot be written fails the program with a message; every error message
// starts with the program's name; the window program answers an option it does not know without
// a display, before Qt would need one.
TEST(CliConventions, GnuConventionsOfBothPrograms) {
#ifndef VORANDEL_WINDOW
  GTEST_SKIP() << "the window program is not built (VORANDEL_APP=OFF)";
#else
  const std::string cli = Quoted(VORANDEL_CLI);
  const std::string window = Quoted(VORANDEL_WINDOW);
  // No display of any kind, and no platform chosen for Qt.
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  // The reason is known when the failed write is the last flush's (the output fits in the
  // buffer); a failure of an earlier flush leaves "write error" alone, as GNU programs say it.
  const std::string full = "vorandel-cli: write error: No space left on device";
  const std::string fullEarlier = "vorandel-cli: write error";
  const std::vector<std::string> badOption{"vorandel: unknown option '--bogus'",
                                           "Usage: vorandel [OPTION]... [FILE]...",
                                           "Try 'vorandel --help' for more information."};
  // /dev/full fails every write with "No space left on device" and /dev/null accepts it, so each
  // case shows how the program answers a failing or a working standard output.
  const struct {
    std::string Command;
    int Status;
    std::vector<std::string> Err;
  } cases[] = {
      {cli + " presets >/dev/full", 1, {full}},
      {cli + " presets --names >/dev/full", 1, {full}},
      {cli + " --help >/dev/full", 1, {full}},
      {cli + " convert --help >/dev/full", 1, {fullEarlier}},
      {cli + " --version >/dev/full", 1, {fullEarlier}},
      {cli + " presets >/dev/null", 0, {}},
      // A usage error writes nothing on standard output, so its status stays.
      {cli + " presets extra >/dev/full",
       2,
       {"vorandel-cli: Unknown argument: extra", "Try 'vorandel-cli presets --help'."}},
      {cli + " probe /nonexistent/a.rm >/dev/null",
       1,
       {"vorandel-cli: /nonexistent/a.rm: No such file or directory"}},
      {noDisplay + window + " --help >/dev/full",
       1,
       {"vorandel: write error: No space left on device"}},
      {noDisplay + window + " --version >/dev/full",
       1,
       {"vorandel: write error: No space left on device"}},
      {noDisplay + window + " --bogus >/dev/null", 2, badOption},
      {noDisplay + window + " -platform xcb -style fusion --bogus a.rm >/dev/null", 2, badOption},
      {noDisplay + window + " --version >/dev/null", 0, {}},
  };
  // The whole of standard error, split into lines, must match; an empty list means nothing was
  // written there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const TRun run = RunShell(c.Command);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(Lines(run.Err), c.Err);
  }
#endif
}

// The help of both programs ends with where to report bugs.
TEST(CliConventions, HelpEndsWithWhereToReportBugs) {
  // An empty line precedes the bug line, and the help ends with its newline.
  const std::string bugs =
      "\n\nReport bugs to the issue tracker that \"Reporting bugs\" in Vorandel's README names.\n";
  EXPECT_TRUE(RunCli("--help").Out.ends_with(bugs));
#ifdef VORANDEL_WINDOW
  EXPECT_TRUE(RunProgram(VORANDEL_WINDOW, "--help").Out.ends_with(bugs));
#endif
}

}  // namespace

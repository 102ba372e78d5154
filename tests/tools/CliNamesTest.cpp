// SPDX-License-Identifier: GPL-3.0-or-later
// File names on vorandel-cli's text lines: a name with a newline or a terminal's control code is
// shown escaped, on its one status line and in its reason, and never reaches the terminal as it
// is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CliFacts.h"
#include "CliRun.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

using CliNames = CliPresetConvert;

TEST_F(CliNames, ControlCharactersInNamesAreEscaped) {
  const std::string in = FFolder + "in/";
  fs::create_directories(in);
  // A name with a newline and the code that turns a terminal's text red, one with a byte that is
  // no UTF-8, and a file that cannot be read whose name clears the screen.
  const std::string tone = in + "two\nlines\x1b[31m.wav";
  const std::string latin = in + "caf\xe9.wav";
  const std::string bad = in + "bad\x1b[2J.rm";
  fs::copy_file(FixturePath(fxWav), tone);
  fs::copy_file(FixturePath(fxWav), latin);
  fs::copy_file(FixturePath(fxTextAsRm), bad);
  const TRun run = Convert("mp3", Quoted(tone) + " " + Quoted(latin) + " " + Quoted(bad));
  EXPECT_EQ(run.Status, 1);
  const std::string shownIn = FFolder + "in/";
  const std::string shownOut = FFolder + "/";
  EXPECT_EQ(StatusLines(run.Out),
            (std::vector<std::string>{
                "$'" + shownIn + "two\\nlines\\e[31m.wav' -> $'" + shownOut +
                    "two\\nlines\\e[31m.mp3': Done",
                "$'" + shownIn + "caf\\xE9.wav' -> $'" + shownOut + "caf\\xE9.mp3': Done",
                "$'" + shownIn + "bad\\e[2J.rm' -> $'" + shownOut + "bad\\e[2J.mp3': Fail"}))
      << run.Out;
  EXPECT_EQ(run.Err.find('\x1b'), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("bad\\e[2J.rm"), std::string::npos) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  EXPECT_EQ(ProbeOutput(Out("two\nlines\x1b[31m.mp3")).Audio, "mp3");
  EXPECT_EQ(ProbeOutput(Out("caf\xe9.mp3")).Audio, "mp3");
}

}  // namespace

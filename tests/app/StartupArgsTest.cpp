// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: files, help, version and errors.
#include <gtest/gtest.h>

#include "AppTexts.h"
#include "ProgramVersion.h"
#include "StartupArgs.h"

namespace {

using TArgs = std::vector<std::string>;

TEST(ParseStartupArgs, FilesHelpVersionAndErrors) {
  const struct {
    TArgs Args;
    TStartupAction Action;
    std::vector<TPathFileName> Files;
    std::string Error;
  } cases[] = {
      {{}, saRun, {}, ""},
      // Files keep their order; relative names are taken below the current folder.
      {{"/media/a.rm", "b.avi", "sub/../c d.mp4", "./e.mkv"},
       saRun,
       {"/media/a.rm", "/home/me/b.avi", "/home/me/c d.mp4", "/home/me/e.mkv"},
       ""},
      {{"-"}, saRun, {"/home/me/-"}, ""},
      // After "--" everything is a file, also names with dashes and a second "--".
      {{"--", "-h", "--version", "--"},
       saRun,
       {"/home/me/-h", "/home/me/--version", "/home/me/--"},
       ""},
      // Help wins over everything before "--"; version over errors.
      {{"a.rm", "--help"}, saHelp, {}, ""},
      {{"--bogus", "-h"}, saHelp, {}, ""},
      {{"--version", "--help"}, saHelp, {}, ""},
      {{"--version", "a.rm"}, saVersion, {}, ""},
      {{"-x", "--version"}, saVersion, {}, ""},
      {{"--", "--help"}, saRun, {"/home/me/--help"}, ""},
      // The first option not understood is reported; no file is added then.
      {{"a.rm", "--bogus", "-q"}, saError, {}, "--bogus"},
      {{"-help"}, saError, {}, "-help"},
      // Qt's own options go to Qt with their values, with one dash or two, their values also
      // after "="; the X11 ones too, whatever the platform.
      {{"-platform", "offscreen", "a.rm", "--style", "fusion", "-reverse", "b.avi"},
       saRun,
       {"/home/me/a.rm", "/home/me/b.avi"},
       ""},
      {{"-style=fusion", "--stylesheet=s.qss", "-display", ":1", "-name", "v", "c.mkv"},
       saRun,
       {"/home/me/c.mkv"},
       ""},
      {{"-qwindowtitle", "--bogus", "-platform"}, saError, {}, "-platform"},
      {{"-styles", "fusion"}, saError, {}, "-styles"},
      {{"-style:fusion"}, saError, {}, "-style:fusion"},
      {{"--", "-platform", "x"}, saRun, {"/home/me/-platform", "/home/me/x"}, ""},
  };
  for (const auto& c : cases) {
    const TStartupArgs args = ParseStartupArgs(c.Args, "/home/me");
    std::string shown;
    for (const std::string& arg : c.Args) shown += "[" + arg + "]";
    EXPECT_EQ(args.Action, c.Action) << shown;
    EXPECT_EQ(args.Files, c.Files) << shown;
    EXPECT_EQ(args.Error, c.Error) << shown;
  }
}

TEST(StartupTexts, NameTheHelpTheVersionAndTheWayToHelp) {
  const std::string usage = StartupUsage("/usr/share/vorandel/help/index.html");
  EXPECT_TRUE(usage.starts_with("Usage: vorandel [OPTION]... [FILE]...\n")) << usage;
  EXPECT_NE(usage.find("The help: /usr/share/vorandel/help/index.html\n"), std::string::npos);
  EXPECT_TRUE(
      usage.ends_with("\n\nReport bugs to the issue tracker that \"Reporting bugs\" in "
                      "Vorandel's README names.\n"))
      << usage;
  EXPECT_EQ(StartupVersion(),
            std::string("vorandel ") + ProgramVersion +
                "\nCopyright (C) 2026 Ombrix\n"
                "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
  TStartupArgs error;
  error.Action = saError;
  error.Error = "--bogus";
  EXPECT_EQ(StartupError(error),
            "vorandel: unknown option '--bogus'\nUsage: vorandel [OPTION]... [FILE]...\n"
            "Try 'vorandel --help' for more information.\n");
}

}  // namespace

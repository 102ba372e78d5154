// SPDX-License-Identifier: GPL-3.0-or-later
// The help file's place: installed programs keep it in their data folder, others next to them.
#include <gtest/gtest.h>

#include "HelpFile.h"

namespace {

TEST(HelpFileLocation, MapsTheNamedFileToTheHelpOfTheProgramsLayout) {
  const struct {
    const char* ProgramFolder;
    const char* HelpFileName;
    const char* Location;
  } cases[] = {
      // Installed: the data folder beside "bin".
      {"/usr/bin/", "help.chm", "/usr/share/vorandel/help/index.html"},
      {"/usr/local/bin", "help.chm", "/usr/local/share/vorandel/help/index.html"},
      {"/tmp/stage/usr/bin/", "help.chm", "/tmp/stage/usr/share/vorandel/help/index.html"},
      {"/bin/", "help.chm", "/share/vorandel/help/index.html"},
      // Not installed: next to the program, also in folders whose name merely ends in "bin".
      {"/home/me/build/src/app/", "help.chm", "/home/me/build/src/app/help/index.html"},
      {"/usr/sbin/", "help.chm", "/usr/sbin/help/index.html"},
      {"/opt/bin/x/", "help.chm", "/opt/bin/x/help/index.html"},
      // The folder is named after the file without its last extension.
      {"/usr/bin/", "manual.chm", "/usr/share/vorandel/manual/index.html"},
      {"/usr/bin/", "help", "/usr/share/vorandel/help/index.html"},
      {"/usr/bin/", "my.help.chm", "/usr/share/vorandel/my.help/index.html"},
      {"/usr/bin/", "", "/usr/share/vorandel/help/index.html"},
      // No program folder: relative to the current folder.
      {"", "help.chm", "help/index.html"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HelpFileLocation(c.ProgramFolder, c.HelpFileName), c.Location)
        << c.ProgramFolder << " " << c.HelpFileName;
}

}  // namespace

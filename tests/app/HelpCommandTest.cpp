// SPDX-License-Identifier: GPL-3.0-or-later
// Help > Open Help File without the window: the desktop opens the help, or a message names it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "HelpCommand.h"
#include "ScriptedDialogs.h"

namespace {

class THelpCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "vorandel-help-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
    FHelp = FFolder + "/index.html";
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  std::string FFolder;
  TPathFileName FHelp;
  // The scripted dialogs record what is handed to the desktop and which messages are shown;
  // ShellOpenAnswer decides whether that hand-over reports success.
  TScriptedDialogs FDialogs;
};

TEST_F(THelpCommandTest, AnExistingHelpIsOpenedByTheDesktopWithoutAWord) {
  std::ofstream(FHelp) << "<html></html>";
  OpenHelpFile(FHelp);
  EXPECT_EQ(FDialogs.ShellOpened, std::vector<std::string>{FHelp});
  EXPECT_TRUE(FDialogs.Informations.empty());
}

TEST_F(THelpCommandTest, WhenNothingOpensItTheMessageNamesTheFile) {
  std::ofstream(FHelp) << "<html></html>";
  FDialogs.ShellOpenAnswer = false;
  OpenHelpFile(FHelp);
  EXPECT_EQ(FDialogs.Informations,
            std::vector<std::string>{"No program could open the help file:\n" + FHelp});
}

// The file is checked before the desktop is asked: a missing path, and then a folder of that name,
// each give the not-found message with no hand-over, so two messages pile up.
TEST_F(THelpCommandTest, AMissingHelpIsNotHandedToTheDesktopAndTheMessageNamesIt) {
  OpenHelpFile(FHelp);
  EXPECT_TRUE(FDialogs.ShellOpened.empty());
  EXPECT_EQ(FDialogs.Informations,
            std::vector<std::string>{"The help file could not be found:\n" + FHelp});
  // A folder of that name is no help file either.
  std::filesystem::create_directory(FHelp);
  OpenHelpFile(FHelp);
  EXPECT_TRUE(FDialogs.ShellOpened.empty());
  EXPECT_EQ(FDialogs.Informations.size(), 2u);
}

}  // namespace

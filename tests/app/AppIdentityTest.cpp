// SPDX-License-Identifier: GPL-3.0-or-later
// The window program and its desktop entry: launchers tie the windows to the entry by the
// application id (Wayland) and the windows' class (X11).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AppIdentity.h"
#include "AppTexts.h"
#include "TestApplication.h"

namespace {

// The "Key=value" lines of the desktop entry's main group.
std::map<std::string, std::string> DesktopEntry(const std::string& AFileName) {
  std::map<std::string, std::string> keys;
  std::ifstream in(AFileName);
  for (std::string line; std::getline(in, line);)
    if (const std::size_t equals = line.find('='); equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  return keys;
}

TEST(AppIdentity, TheWindowsAreTiedToTheDesktopEntry) {
  TestApplication();
  SetApplicationIdentity();
  const std::filesystem::path file = VORANDEL_DESKTOP_ENTRY;
  // The entry's name (without .desktop) is the application id.
  EXPECT_EQ(file.stem().string(), DesktopEntryName);
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), DesktopEntryName);
  std::map<std::string, std::string> entry = DesktopEntry(file.string());
  // On X11 Qt gives each window the class of the application name (and the program's file name
  // as its instance).
  EXPECT_EQ(entry["StartupWMClass"], QApplication::applicationName().toStdString());
  EXPECT_EQ(entry["Icon"], DesktopEntryName);
  EXPECT_EQ(entry["Name"], ApplicationTitle);
}

}  // namespace

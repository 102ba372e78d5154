// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the screenshot programs show it: sample files copied under the names a
// user's files might have, the iPod preset chosen, an output folder beside them. The settings
// are kept in a temporary folder, so the user's own stay untouched.
#pragma once

#include <QWidget>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "../platform/TempConfigFolder.h"
#include "Fixtures.h"
#include "Unit1.h"

class TSampleWindow {
 public:
  using TSample = std::pair<TFixture, const char*>;

  // Copies ASamples into a fresh folder named AFolderName in the temporary folder (removed
  // again by the destructor).
  TSampleWindow(const char* AFolderName, std::initializer_list<TSample> ASamples);
  ~TSampleWindow();
  TSampleWindow(const TSampleWindow&) = delete;
  TSampleWindow& operator=(const TSampleWindow&) = delete;

  // Shows AForm with the samples in its list, the preset chosen and the output folder set.
  void Show(TForm1& AForm) const;

 private:
  TTempConfigFolder FConfig;
  std::filesystem::path FFolder;
  std::vector<TPathFileName> FFiles;
};

// Writes what AWidget shows to the PNG file AFile; false with a message when it cannot.
bool SaveWidgetPicture(QWidget& AWidget, const std::filesystem::path& AFile);

// SPDX-License-Identifier: GPL-3.0-or-later
// TQtDialogs: the desktop's dialogs and shell on Qt Widgets and xdg-open. File names go to Qt
// decoded and come back as their bytes (PathText.h).
#pragma once

#include <sys/types.h>

#include <QTimer>
#include <functional>
#include <vector>

#include "Dialogs.h"

class TQtDialogs : public TDialogs {
 public:
  TQtDialogs();

  void ShowInformation(const std::string& AText) override;
  bool AskConfirmation(const std::string& AText) override;
  bool OpenFiles(TOpenDialogRequest& ARequest, std::vector<TPathFileName>& AFiles) override;
  bool SaveFile(const TSaveDialogRequest& ARequest, TPathFileName& AFileName) override;
  bool BrowseForFolder(const TBrowseFolderRequest& ARequest, TPathFileName& AFolder) override;
  // Runs xdg-open and watches it while the window goes on; the failure of an opener still
  // running when this object goes is not told.
  void ShellOpen(const std::string& AFileOrURL, std::function<void()> AOnFailure) override;

 private:
  // An opener that has not ended yet, with what to do if it fails.
  struct TOpener {
    pid_t Child;
    std::function<void()> OnFailure;
  };
  void WatchOpeners();

  std::vector<TOpener> FOpeners;
  QTimer FOpenersTimer;
};

// A Qt name filter of an entry: its description, then its patterns in parentheses.
std::string QtNameFilter(const TFileFilter& AFilter);

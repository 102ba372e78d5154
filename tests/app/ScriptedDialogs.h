// SPDX-License-Identifier: GPL-3.0-or-later
// TScriptedDialogs: a TDialogs that answers from a script and records every request.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Dialogs.h"

class TScriptedDialogs : public TDialogs {
 public:
  TScriptedDialogs() { SetDialogs(this); }
  ~TScriptedDialogs() override { SetDialogs(nullptr); }
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  void ShowInformation(const std::string& AText) override;
  bool AskConfirmation(const std::string& AText) override;
  bool OpenFiles(TOpenDialogRequest& ARequest, std::vector<TPathFileName>& AFiles) override;
  bool SaveFile(const TSaveDialogRequest& ARequest, TPathFileName& AFileName) override;
  bool BrowseForFolder(const TBrowseFolderRequest& ARequest, TPathFileName& AFolder) override;
  void ShellOpen(const std::string& AFileOrURL, std::function<void()> AOnFailure) override;

  // Script: the answers. OpenFiles chooses FilesToOpen (cancelled when empty) after running
  // OnOpenFiles, and is left in FolderLeftIn when that is set; SaveFile chooses FileToSave
  // (cancelled when empty); BrowseForFolder chooses FolderToChoose (cancelled when empty).
  std::vector<TPathFileName> FilesToOpen;
  std::function<void()> OnOpenFiles;
  TPathFileName FolderLeftIn;
  TPathFileName FileToSave;
  TPathFileName FolderToChoose;
  bool ConfirmAnswer = false;
  bool ShellOpenAnswer = true;  // the desktop opens what it is asked to; false: the failure at once

  // Record.
  std::vector<std::string> Informations;
  std::vector<std::string> Confirmations;
  std::vector<TOpenDialogRequest> OpenRequests;  // as the dialogs were opened
  std::vector<TSaveDialogRequest> SaveRequests;
  std::vector<TBrowseFolderRequest> BrowseRequests;
  std::vector<std::string> ShellOpened;
};

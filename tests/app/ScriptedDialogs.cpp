// SPDX-License-Identifier: GPL-3.0-or-later
// TScriptedDialogs: a TDialogs that answers from a script and records every request.
#include "ScriptedDialogs.h"

void TScriptedDialogs::ShowInformation(const std::string& AText) {
  Informations.push_back(AText);
}

bool TScriptedDialogs::AskConfirmation(const std::string& AText) {
  Confirmations.push_back(AText);
  return ConfirmAnswer;
}

// The request is copied into OpenRequests before the folder is written back, so the record keeps
// the folder the caller asked for; OnOpenFiles runs before any answer is read.
bool TScriptedDialogs::OpenFiles(TOpenDialogRequest& ARequest, std::vector<TPathFileName>& AFiles) {
  OpenRequests.push_back(ARequest);
  if (OnOpenFiles) OnOpenFiles();
  // The folder is written back even when the dialog is cancelled below, as when the user browses
  // somewhere and then cancels.
  if (!FolderLeftIn.empty()) ARequest.Folder = FolderLeftIn;
  if (FilesToOpen.empty()) return false;
  AFiles = FilesToOpen;
  return true;
}

bool TScriptedDialogs::SaveFile(const TSaveDialogRequest& ARequest, TPathFileName& AFileName) {
  SaveRequests.push_back(ARequest);
  if (FileToSave.empty()) return false;
  AFileName = FileToSave;
  return true;
}

bool TScriptedDialogs::BrowseForFolder(const TBrowseFolderRequest& ARequest,
                                       TPathFileName& AFolder) {
  BrowseRequests.push_back(ARequest);
  if (FolderToChoose.empty()) return false;
  AFolder = FolderToChoose;
  return true;
}

// The failure callback runs at once and only when ShellOpenAnswer is false; an empty callback is
// skipped.
void TScriptedDialogs::ShellOpen(const std::string& AFileOrURL, std::function<void()> AOnFailure) {
  ShellOpened.push_back(AFileOrURL);
  if (!ShellOpenAnswer && AOnFailure) AOnFailure();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// TQtDialogs: the desktop's dialogs and shell on Qt Widgets and xdg-open.
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>

#include "AppTexts.h"
#include "OpenDialogFilter.h"

namespace {

QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

}  // namespace

std::string QtNameFilter(const TFileFilter& AFilter) {
  std::string filter = AFilter.Description + " (";
  const std::vector<std::string> patterns = SplitFilterPatterns(AFilter.Patterns);
  for (std::size_t i = 0; i < patterns.size(); ++i) filter += (i ? " " : "") + patterns[i];
  return filter + ")";
}

void TQtDialogs::ShowInformation(const std::string& AText) {
  QMessageBox box(QMessageBox::Information, CaptionInformation, ToQ(AText), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

bool TQtDialogs::AskConfirmation(const std::string& AText) {
  QMessageBox box(QMessageBox::Question, CaptionConfirmation, ToQ(AText),
                  QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
  return box.exec() == QMessageBox::Yes;
}

namespace {

QStringList QtNameFilters(const std::vector<TFileFilter>& AFilters) {
  QStringList filters;
  for (const TFileFilter& filter : AFilters) filters << ToQ(QtNameFilter(filter));
  return filters;
}

}  // namespace

bool TQtDialogs::OpenFiles(TOpenDialogRequest& ARequest, std::vector<TPathFileName>& AFiles) {
  QFileDialog dialog(QApplication::activeWindow());
  if (!ARequest.Folder.empty()) dialog.setDirectory(ToQ(ARequest.Folder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (!ARequest.FileMustExist)
    dialog.setFileMode(QFileDialog::AnyFile);
  else
    dialog.setFileMode(ARequest.AllowMultiSelect ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
  // The descriptions already name their patterns; the appended pattern lists stay hidden.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const QStringList filters = QtNameFilters(ARequest.Filters);
  dialog.setNameFilters(filters);
  if (ARequest.FilterIndex >= 0 && ARequest.FilterIndex < filters.size())
    dialog.selectNameFilter(filters[ARequest.FilterIndex]);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  ARequest.Folder = dialog.directory().absolutePath().toStdString();
  if (!accepted) return false;
  AFiles.clear();
  for (const QString& file : dialog.selectedFiles()) AFiles.push_back(file.toStdString());
  return !AFiles.empty();
}

bool TQtDialogs::SaveFile(const TSaveDialogRequest& ARequest, TPathFileName& AFileName) {
  QFileDialog dialog(QApplication::activeWindow(), ToQ(ARequest.Caption));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(QtNameFilters(ARequest.Filters));
  if (!ARequest.FileName.empty()) dialog.selectFile(ToQ(ARequest.FileName));
  // The dialog asks before an existing file is replaced.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  AFileName = dialog.selectedFiles().first().toStdString();
  return true;
}

bool TQtDialogs::BrowseForFolder(const TBrowseFolderRequest& ARequest, TPathFileName& AFolder) {
  const QString folder =
      QFileDialog::getExistingDirectory(QApplication::activeWindow(), ToQ(ARequest.Headline),
                                        ToQ(ARequest.FolderName), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return false;
  AFolder = folder.toStdString();
  return true;
}

bool TQtDialogs::ShellOpen(const std::string& AFileOrURL) {
  return QProcess::startDetached(QStringLiteral("xdg-open"), {ToQ(AFileOrURL)});
}

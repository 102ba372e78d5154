// SPDX-License-Identifier: GPL-3.0-or-later
// TQtDialogs: the desktop's dialogs and shell on Qt Widgets and xdg-open.
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>

#include "AppTexts.h"
#include "ChildProcess.h"
#include "OpenDialogFilter.h"
#include "PathText.h"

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

TQtDialogs::TQtDialogs() {
  FOpenersTimer.setInterval(200);
  QObject::connect(&FOpenersTimer, &QTimer::timeout, [this] { WatchOpeners(); });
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

// The open dialog for files that must exist. Qt shows a name whose bytes are not UTF-8 with
// U+FFFD and then finds no such file; such a name is taken when it stands for one file on disk
// (PathFromQ).
class TOpenFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const QStringList files = selectedFiles();
    const auto undecodable = [](const QString& AFile) {
      return AFile.contains(QChar::ReplacementCharacter);
    };
    const auto onDisk = [](const QString& AFile) { return FileExists(PathFromQ(AFile)); };
    if (fileMode() != AnyFile && std::any_of(files.begin(), files.end(), undecodable) &&
        std::all_of(files.begin(), files.end(), onDisk)) {
      QDialog::accept();
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

bool TQtDialogs::OpenFiles(TOpenDialogRequest& ARequest, std::vector<TPathFileName>& AFiles) {
  TOpenFileDialog dialog(QApplication::activeWindow());
  if (!ARequest.Folder.empty()) dialog.setDirectory(PathToQ(ARequest.Folder));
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
  ARequest.Folder = PathFromQ(dialog.directory().absolutePath());
  if (!accepted) return false;
  AFiles.clear();
  for (const QString& file : dialog.selectedFiles()) AFiles.push_back(PathFromQ(file));
  return !AFiles.empty();
}

bool TQtDialogs::SaveFile(const TSaveDialogRequest& ARequest, TPathFileName& AFileName) {
  QFileDialog dialog(QApplication::activeWindow(), ToQ(ARequest.Caption));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setNameFilters(QtNameFilters(ARequest.Filters));
  if (!ARequest.FileName.empty()) dialog.selectFile(PathToQ(ARequest.FileName));
  // The dialog asks before an existing file is replaced.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  AFileName = PathFromQ(dialog.selectedFiles().first());
  return true;
}

bool TQtDialogs::BrowseForFolder(const TBrowseFolderRequest& ARequest, TPathFileName& AFolder) {
  // A name that is no folder (the text it has before the first choice) preselects nothing; given
  // to the dialog it would be typed into its name field.
  const QString start =
      DirectoryExists(ARequest.FolderName) ? PathToQ(ARequest.FolderName) : QString();
  const QString folder = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), ToQ(ARequest.Headline), start, QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return false;
  AFolder = PathFromQ(folder);
  return true;
}

void TQtDialogs::ShellOpen(const std::string& AFileOrURL, std::function<void()> AOnFailure) {
  const pid_t child = StartChild("xdg-open", {AFileOrURL});
  if (child < 0) {
    if (AOnFailure) AOnFailure();
    return;
  }
  FOpeners.push_back({child, std::move(AOnFailure)});
  FOpenersTimer.start();
}

void TQtDialogs::WatchOpeners() {
  // The failures are told after the list is brought up to date: a message box runs the event
  // loop, in which this may run again.
  std::vector<std::function<void()>> failures;
  std::erase_if(FOpeners, [&](TOpener& AOpener) {
    const TChildState state = PollChild(AOpener.Child);
    if (state == csFailed && AOpener.OnFailure) failures.push_back(std::move(AOpener.OnFailure));
    return state != csRunning;
  });
  if (FOpeners.empty()) FOpenersTimer.stop();
  for (const std::function<void()>& failure : failures) failure();
}

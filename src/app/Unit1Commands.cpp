// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's added commands: files and folders dropped onto the list, the keys Esc and Delete,
// File > Open Output Folder, Options > Show Log and the log's lines, and the status bar's
// batch panel.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QToolButton>

#include "BatchRules.h"
#include "Dialogs.h"
#include "FFLog.h"
#include "FileDropFilter.h"
#include "LogWindow.h"
#include "PathText.h"
#include "SafeOutput.h"
#include "Unit1.h"
#include "options/FFmpegValues.h"

namespace {

constexpr const char* MsgOutputFolderNotOpened = "The output folder could not be opened:\n";

}  // namespace

void TForm1::ConnectCommands() {
  // The batch's progress and, after it, its summary, in the room the three panels leave.
  FStatusPanels[3] = new QLabel(StatusBar1);
  FStatusPanels[3]->setMinimumWidth(0);
  FStatusPanels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  StatusBar1->addWidget(FStatusPanels[3], 1);

  // Owned by the list's viewport, which it watches.
  new TFileDropFilter(
      ListView1->viewport(), [this] { return !FBatch.ConversionRunning() && !AddFileInProgress; },
      [this](const std::vector<TPathFileName>& APaths) {
        if (FBatch.ConversionRunning() || AddFileInProgress) return false;
        // The add flow probes file after file; the drop itself ends at once.
        QTimer::singleShot(0, this, [this, APaths] { DropFiles(APaths); });
        return true;
      });

  StopKey = new QAction("Stop", this);
  StopKey->setShortcut(QKeySequence(Qt::Key_Escape));
  StopKey->setShortcutContext(Qt::WindowShortcut);
  connect(StopKey, &QAction::triggered, this, &TForm1::ButtonStopSmallClick);
  addAction(StopKey);
  RemoveKey = new QAction("Remove", ListView1);
  RemoveKey->setShortcut(QKeySequence(Qt::Key_Delete));
  RemoveKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // The key acts as the Remove button, which a batch locks.
  connect(RemoveKey, &QAction::triggered, this, [this] {
    if (ButtonRemove->isEnabled()) DeleteSelectedItem1Click();
  });
  ListView1->addAction(RemoveKey);

  GetLogger().SetOnLog([this](TObject*, TThreadID, TLogLevel ALevel, const std::string& AText) {
    AddLogLine(ALevel, AText);
  });
}

bool TForm1::DropFiles(const std::vector<TPathFileName>& APaths) {
  if (FBatch.ConversionRunning() || AddFileInProgress) return false;
  const std::vector<TAddedFile> files = AddedMediaFiles(APaths);
  if (files.empty()) return false;
  AddFoundFiles(files);
  return true;
}

void TForm1::OpenOutputFolder1Click() {
  const std::string folder = PathText(*EditOutputFolder);
  const std::string trimmed = TrimText(folder);
  if (trimmed.empty()) {
    Dialogs().ShowInformation(MsgNoOutputFolder);
  } else if (!DirectoryExists(trimmed)) {
    Dialogs().ShowInformation(MissingOutputFolderMessage(folder));
  } else {
    Dialogs().ShellOpen(
        trimmed, [trimmed] { Dialogs().ShowInformation(MsgOutputFolderNotOpened + trimmed); });
  }
}

void TForm1::ShowLog1Click() {
  if (LogWindow == nullptr)
    LogWindow = new TLogWindow(
        LogBook,
        [this](const TPathFileName& AFileName) {
          for (const TRowRecord& row : FBatch.Rows())
            if (SameFileOnDisk(AFileName, InputOf(row))) return true;
          return false;
        },
        this);
  LogWindow->show();
  LogWindow->raise();
  LogWindow->activateWindow();
}

void TForm1::AddLogLine(TLogLevel ALevel, const std::string& AText) {
  LogBook.Add(QTime::currentTime().toString("hh:mm:ss").toStdString(), ALevel, AText);
}

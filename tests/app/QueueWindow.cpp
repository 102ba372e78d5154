// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in a process of its own, driven as a user would, for a test that kills it and
// starts it again. Dialogs are scripted; the state and settings folders are the environment's.
//   vorandel_queue_window convert OUTFOLDER FILE...
//     restores the last session if asked (No), adds the files, converts them into OUTFOLDER with
//     the AVI preset and ends with the batch.
//   vorandel_queue_window restore OUTFOLDER
//     answers Yes to the restore question, prints "question: TEXT" for each question asked and
//     "restored: STATUS|REASON" for each row, converts, then prints "ended: STATUS" for each row.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "MainThread.h"
#include "QtMainThread.h"
#include "ScriptedDialogs.h"
#include "Unit1.h"
#include "WindowDriver.h"

namespace {

// Serves the window until the batch's completion message or the limit.
bool RunUntilCompleted(const TScriptedDialogs& ADialogs) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (ADialogs.Informations.empty()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ProcessMainThreadCalls();
    QThread::msleep(2);
  }
  return true;
}

void PrintRows(TForm1Driver& ADriver, const char* AWhat, bool AReasons) {
  for (int row = 0; row < ADriver.RowCount(); ++row) {
    std::cout << AWhat << ": " << ADriver.CellText(row, lcStatus);
    if (AReasons) std::cout << "|" << ADriver.StatusReason(row);
    std::cout << "\n";
  }
  std::cout << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] != "convert" && args[0] != "restore")) {
    std::cerr << "Usage: vorandel_queue_window convert|restore OUTFOLDER [FILE...]\n";
    return 2;
  }
  QApplication application(argc, argv);
  SetMainThread();
  TQtMainThreadWaker waker;
  TScriptedDialogs dialogs;
  TForm1 form;
  if (!form.LibrariesLoaded()) return EXIT_FAILURE;
  TForm1Driver drive(form);
  form.show();
  const int avi = drive.ComboOutputFormat->findText("AVI - Audio Video Interleave (*.avi)");
  drive.ComboOutputFormat->setCurrentIndex(avi);
  emit drive.ComboOutputFormat->activated(avi);
  drive.EditOutputFolder->setText(QString::fromStdString(args[1]));

  dialogs.ConfirmAnswer = args[0] == "restore";
  form.RestoreLastSession();
  for (const std::string& question : dialogs.Confirmations)
    std::cout << "question: " << question << "\n";
  if (args[0] == "restore") {
    PrintRows(drive, "restored", true);
  } else {
    form.AddStartupFiles({args.begin() + 2, args.end()});
  }
  drive.ButtonConvertClick();
  if (!RunUntilCompleted(dialogs)) return EXIT_FAILURE;
  PrintRows(drive, "ended", false);
  return EXIT_SUCCESS;
}

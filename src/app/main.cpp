// SPDX-License-Identifier: GPL-3.0-or-later
// The program: the command line, the application object, the main-thread waker, the dialogs, the
// desktop notifications and the main window, which adds the files named on the command line
// once it is shown.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "AppIdentity.h"
#include "AppTexts.h"
#include "DBusNotifications.h"
#include "FloatingPoint.h"
#include "HelpFile.h"
#include "QtDialogs.h"
#include "QtMainThread.h"
#include "QtPreviewWindow.h"
#include "StandardOutput.h"
#include "StartupArgs.h"
#include "StopSignals.h"
#include "Unit1.h"

namespace {

TPathFileName CurrentFolder() {
  std::error_code error;
  return std::filesystem::current_path(error).string();
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a stop signal from now on stops the batch cleanly instead of killing it.
  InstallStopSignals();
  TFloatingPointScope floatingPoint;
  const TPathFileName currentFolder = CurrentFolder();
  // Help, version and errors need no display, so they are answered before Qt starts.
  const TStartupArgs args = ParseStartupArgs({argv + 1, argv + argc}, currentFolder);
  switch (args.Action) {
    case saHelp:
      std::cout << StartupUsage(HelpFileLocation(ProgramFolder(), HelpFileName));
      return CloseStandardOutput("vorandel", EXIT_SUCCESS);
    case saVersion:
      std::cout << StartupVersion();
      return CloseStandardOutput("vorandel", EXIT_SUCCESS);
    case saError:
      std::cerr << StartupError(args);
      return cExitUsage;
    case saRun:
      break;
  }

  QApplication application(argc, argv);  // takes Qt's own options out of argv
  SetApplicationIdentity();
  TQtMainThreadWaker waker;
  TQtDialogs dialogs;
  SetDialogs(&dialogs);
  TDBusNotifications notifications;
  SetNotifications(&notifications);
  TQtPreviewWindows previewWindows;
  SetPreviewWindows(&previewWindows);
  int result = EXIT_FAILURE;
  {
    TForm1 form;
    if (form.LibrariesLoaded()) {
      form.show();
      QTimer::singleShot(0, &form, [&form, &args] {
        form.RestoreLastSession();
        if (!args.Files.empty()) form.AddStartupFiles(args.Files);
      });
      result = QApplication::exec();
    }
  }
  SetPreviewWindows(nullptr);
  SetNotifications(nullptr);
  SetDialogs(nullptr);
  return result;
}

// The program: the application object, the main-thread waker, the dialogs and the main window.
#include <QApplication>
#include <cstdlib>

#include "AppTexts.h"
#include "FloatingPoint.h"
#include "QtDialogs.h"
#include "QtMainThread.h"
#include "QtPreviewWindow.h"
#include "StopSignals.h"
#include "Unit1.h"

int main(int argc, char** argv) {
  // First of all: a stop signal from now on stops the batch cleanly instead of killing it.
  InstallStopSignals();
  TFloatingPointScope floatingPoint;
  QApplication application(argc, argv);
  QApplication::setApplicationName(ApplicationTitle);
  TQtMainThreadWaker waker;
  TQtDialogs dialogs;
  SetDialogs(&dialogs);
  TQtPreviewWindows previewWindows;
  SetPreviewWindows(&previewWindows);
  int result = EXIT_FAILURE;
  {
    TForm1 form;
    if (form.LibrariesLoaded()) {
      form.show();
      result = QApplication::exec();
    }
  }
  SetPreviewWindows(nullptr);
  SetDialogs(nullptr);
  return result;
}

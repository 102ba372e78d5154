// SPDX-License-Identifier: GPL-3.0-or-later
// Renders what the window shows about a batch into PNG files, to look at under a real X server
// at several scales (scripts/screenshot-feedback):
//   vorandel_feedback_screenshots FOLDER
// FOLDER/during.png: the window while the first file converts; paused.png: the batch paused;
// after.png: the window after the batch, with its summary and failed rows; log.png: the log window
// with the failed rows' reasons; tooltip.png: the tooltip of a row's file name with its picture;
// nearend.png: a longer batch two thirds done or more, with its time left in the status bar;
// log-during.png: the log window opened while that batch converts.
// The settings are kept in a temporary folder, so the user's own stay untouched.
#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "LogWindow.h"
#include "QtMainThread.h"
#include "SampleWindow.h"
#include "Unit1.h"
#include "WindowDriver.h"

namespace {

namespace fs = std::filesystem;

template <class TCondition>
bool RunUntil(TCondition ACondition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: vorandel_feedback_screenshots FOLDER\n";
    return 2;
  }
  const fs::path output = fs::absolute(argv[1]);
  fs::create_directories(output);
  const TSampleWindow samples("Vorandel feedback samples",
                              {
                                  {fxRealMediaRv10Ac3, "Holiday 2009.rm"},
                                  {fxTextAsRm, "Notes from the trip.rm"},
                                  {fxAviMpeg4Mp3, "Concert.avi"},
                                  {fxUnknownDuration, "Camera clip without sound.h264"},
                              });
  QApplication application(argc, argv);
  TQtMainThreadWaker waker;
  TForm1 form;
  if (!form.LibrariesLoaded()) return EXIT_FAILURE;
  samples.Show(form);
  TForm1Driver window(form);
  // Without dialogs installed the completion message is not shown.
  window.ButtonConvertClick();
  // The first row's first progress, if it comes before the row ends.
  bool ok = RunUntil([&] {
              const std::string status = window.CellText(0, lcStatus);
              return status.ends_with("%") || status == "Done";
            }) &&
            SaveWidgetPicture(form, output / "during.png");
  // Paused a moment, long enough to be drawn, then resumed.
  window.PauseResume1Click();
  ok = ok && RunUntil([&] { return form.windowTitle().startsWith("Paused"); }) &&
       SaveWidgetPicture(form, output / "paused.png");
  window.PauseResume1Click();
  ok = ok && RunUntil([&] {
         return !window.ConversionRunning() && !window.TimerConvertAgain->isActive();
       });
  ok = ok && SaveWidgetPicture(form, output / "after.png");
  window.ShowLog1Click();
  ok =
      ok && window.LogWindow != nullptr && SaveWidgetPicture(*window.LogWindow, output / "log.png");
  window.LogWindow->hide();
  // The first row's file name hovered once its picture is made.
  ok = ok && RunUntil([&] { return window.RowPicturesReady(0); });
  const QPoint place =
      window.ListView1->visualRect(window.ListView1->model()->index(0, lcFileName)).center();
  QHelpEvent hover(QEvent::ToolTip, place, window.ListView1->viewport()->mapToGlobal(place));
  QApplication::sendEvent(window.ListView1->viewport(), &hover);
  QWidget* tip = nullptr;
  ok = ok && RunUntil([&] {
         for (QWidget* widget : QApplication::topLevelWidgets())
           if (widget->objectName() == "qtooltip_label" && widget->isVisible()) tip = widget;
         return tip != nullptr;
       });
  ok = ok && SaveWidgetPicture(*tip, output / "tooltip.png");
  tip->hide();
  form.hide();
  // A batch long enough for its time left: a dozen files of 1 to 3 s with sound. The status bar's
  // fourth panel, "Batch 75% · 0:01 left", is taken once two thirds are done.
  const TSampleWindow longer("Vorandel feedback near the end",
                             {
                                 {fxMkvSubtitles, "Beach 01.mkv"},
                                 {fxMp4H264Aac640x360, "Beach 02.mp4"},
                                 {fxAviMpeg4Mp3, "Beach 03.avi"},
                                 {fxMkvSubtitles, "Beach 04.mkv"},
                                 {fxMp4H264Aac640x360, "Beach 05.mp4"},
                                 {fxAviMpeg4Mp3, "Beach 06.avi"},
                                 {fxMkvSubtitles, "Beach 07.mkv"},
                                 {fxMp4H264Aac640x360, "Beach 08.mp4"},
                                 {fxAviMpeg4Mp3, "Beach 09.avi"},
                                 {fxMkvSubtitles, "Beach 10.mkv"},
                                 {fxMp4H264Aac640x360, "Beach 11.mp4"},
                                 {fxAviMpeg4Mp3, "Beach 12.avi"},
                             });
  TForm1 second;
  longer.Show(second);
  TForm1Driver secondWindow(second);
  secondWindow.ButtonConvertClick();
  // The log opens while the batch converts; only the commands that change the batch are locked.
  const auto batchRuns = [&] {
    return secondWindow.ConversionRunning() || secondWindow.TimerConvertAgain->isActive();
  };
  bool logDuring = false;
  if (batchRuns()) {
    secondWindow.ShowLog1Click();
    logDuring = secondWindow.LogWindow != nullptr && secondWindow.LogWindow->isVisible() &&
                batchRuns() &&
                SaveWidgetPicture(*secondWindow.LogWindow, output / "log-during.png");
    if (secondWindow.LogWindow != nullptr) secondWindow.LogWindow->hide();
  }
  ok = ok && logDuring;
  constexpr int cBatchPanel = 3;
  bool nearEnd = false;
  ok = ok && RunUntil([&] {
         const std::string panel = secondWindow.StatusPanelText(cBatchPanel);
         const std::size_t share = panel.find("Batch ");
         if (!nearEnd && share != std::string::npos && panel.find(" left") != std::string::npos &&
             std::atoi(panel.c_str() + share + 6) >= 67)
           nearEnd = SaveWidgetPicture(second, output / "nearend.png");
         return !batchRuns();
       });
  // A machine fast enough to convert the dozen files before the time left shows (after 2 s) leaves
  // nothing to take, which is no fault of the window.
  if (!nearEnd)
    std::cerr << "nearend.png not taken: the batch ended before it showed its time left from two "
                 "thirds on\n";
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Renders what the window shows about a batch into PNG files, to look at under a real X server
// at several scales (scripts/screenshot-feedback):
//   vorandel_feedback_screenshots FOLDER
// FOLDER/during.png: the window while the first file converts; after.png: the window after the
// batch, with its summary and failed rows; log.png: the log window with the failed rows' reasons.
// The settings are kept in a temporary folder, so the user's own stay untouched.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "../platform/TempConfigFolder.h"
#include "Fixtures.h"
#include "LogWindow.h"
#include "QtMainThread.h"
#include "Unit1.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* ShownPreset = "iPod (*.mp4)";

std::vector<TPathFileName> SampleFiles(const fs::path& AFolder) {
  const std::pair<TFixture, const char*> samples[] = {
      {fxRealMediaRv10Ac3, "Holiday 2009.rm"},
      {fxTextAsRm, "Notes from the trip.rm"},
      {fxAviMpeg4Mp3, "Concert.avi"},
      {fxUnknownDuration, "Camera clip without sound.h264"},
  };
  std::vector<TPathFileName> files;
  for (const auto& [fixture, name] : samples) {
    fs::copy_file(FixturePath(fixture), AFolder / name, fs::copy_options::overwrite_existing);
    files.push_back(AFolder / name);
  }
  return files;
}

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

bool Save(QWidget& AWidget, const fs::path& AFile) {
  QApplication::processEvents();
  if (!AWidget.grab().save(QString::fromStdString(AFile.string()), "PNG")) {
    std::cerr << "Cannot write " << AFile << "\n";
    return false;
  }
  std::cout << "Wrote " << AFile.string() << "\n";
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
  TTempConfigFolder config;
  const fs::path samples = fs::temp_directory_path() / "Vorandel feedback samples";
  std::error_code ignored;
  fs::remove_all(samples, ignored);
  fs::create_directories(samples / "Converted");

  int result = EXIT_FAILURE;
  {
    QApplication application(argc, argv);
    TQtMainThreadWaker waker;
    TForm1 form;
    if (form.LibrariesLoaded()) {
      form.show();
      QApplication::processEvents();
      const int preset = form.ComboOutputFormat->findText(ShownPreset);
      form.ComboOutputFormat->setCurrentIndex(preset);
      emit form.ComboOutputFormat->activated(preset);
      form.EditOutputFolder->setText(QString::fromStdString((samples / "Converted").string()));
      form.AddStartupFiles(SampleFiles(samples));
      form.ListView1->clearSelection();
      // Without dialogs installed the completion message is not shown.
      form.ButtonConvertClick();
      // The first row's first progress, if it comes before the row ends.
      bool ok = RunUntil([&] {
                  const std::string status = form.CellText(0, lcStatus);
                  return status.ends_with("%") || status == "Done";
                }) &&
                Save(form, output / "during.png");
      ok =
          ok && RunUntil([&] { return !ConversionRunning && !form.TimerConvertAgain->isActive(); });
      ok = ok && Save(form, output / "after.png");
      form.ShowLog1Click();
      ok = ok && form.LogWindow != nullptr && Save(*form.LogWindow, output / "log.png");
      if (ok) result = EXIT_SUCCESS;
    }
  }
  fs::remove_all(samples, ignored);
  return result;
}
